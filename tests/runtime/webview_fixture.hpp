#pragma once
// Helpers for webview scenarios: a window with one real WebKitGTK webview,
// script evaluation that waits for its result, a loopback HTTP server and a
// custom scheme serving fixed pages. Used inside run_scenario children.
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>
#include <memory>

#include "loop_driver.hpp"
#include "runtime/webview/webview_builder.hpp"
#include "runtime/webview/webview_dispatcher.hpp"
#include "support/page_driver.hpp"

namespace veloro::test {

struct WebviewIds {
  runtime::WindowId window = 0;
  runtime::WebviewId webview = 0;
};

// A window titled `label` holding one webview built from `attributes`.
inline WebviewIds create_webview_window(runtime::RuntimeHandle& handle, std::string label,
                                        runtime::WebviewAttributes attributes,
                                        runtime::WindowAttributes window = {}) {
  if (window.title.empty()) window.title = label;
  if (!window.inner_size) window.inner_size = runtime::LogicalSize{640, 480};
  if (attributes.label.empty()) attributes.label = label;
  runtime::WebviewId webview = handle.allocate_webview_id();
  runtime::PendingWindow pending{std::move(label), std::move(window), {}};
  pending.webviews.push_back(runtime::PendingWebview{webview, runtime::webview_build(webview, std::move(attributes))});
  auto id = handle.create_window(std::move(pending));
  if (!id) {
    say("create_window failed: %s", id.error().message.c_str());
    std::_Exit(3);
  }
  return {*id, webview};
}

// Evaluates `script` and waits for its JSON value. Call from a worker thread.
inline std::optional<std::string> eval(const runtime::WebviewDispatcher& webview, std::string script,
                                       std::chrono::milliseconds timeout = 5s) {
  return LivePage(webview).evaluate(std::move(script), timeout);
}

// Polls `script` until its JSON value is `expected`.
inline bool eval_until(const runtime::WebviewDispatcher& webview, const std::string& script,
                       const std::string& expected, std::chrono::milliseconds timeout = 10s) {
  return LivePage(webview).wait_until_reads(script, expected, timeout);
}

// A fresh directory under /tmp, removed with its contents at the end of the scope.
struct TemporaryDirectory {
  TemporaryDirectory() {
    char pattern[] = "/tmp/veloro-webview-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TemporaryDirectory() { std::filesystem::remove_all(path); }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  std::string path;
};

// A port on 127.0.0.1 with nothing listening (bound once, then released).
inline int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// One fixed answer of a test server.
struct Page {
  int status = 200;
  std::string content_type = "text/html";
  std::string body;
  runtime::Headers headers;
};

// An HTTP server on 127.0.0.1 serving fixed pages by path, attached to the
// thread-default main context: create it on the loop's (main) thread.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::map<std::string, Page> pages, int port = 0) : pages_(std::move(pages)) {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, &LoopbackServer::handle, this, nullptr);
    GError* error = nullptr;
    if (port) {
      GSocketAddress* address = g_inet_socket_address_new_from_string("127.0.0.1", static_cast<guint>(port));
      soup_server_listen(server_, address, SoupServerListenOptions(0), &error);
      g_object_unref(address);
    } else {
      soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    }
    if (error) {
      say("server failed: %s", error->message);
      g_error_free(error);
      std::_Exit(4);
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LoopbackServer() { g_object_unref(server_); }

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The "Cookie" header of the last request for `path`.
  std::string cookie_header(const std::string& path) const {
    auto it = cookies_.find(path);
    return it == cookies_.end() ? "" : it->second;
  }

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<LoopbackServer*>(data);
    const char* cookie =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Cookie");
    self->cookies_[path] = cookie ? cookie : "";
    auto it = self->pages_.find(path);
    if (it == self->pages_.end()) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    const Page& page = it->second;
    soup_server_message_set_status(message, page.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : page.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    soup_server_message_set_response(message, page.content_type.c_str(), SOUP_MEMORY_COPY, page.body.data(),
                                     page.body.size());
  }

  std::map<std::string, Page> pages_;
  std::map<std::string, std::string> cookies_;
  SoupServer* server_ = nullptr;
  int port_ = 0;
};

// A custom-scheme handler serving fixed pages by URI path.
inline runtime::SchemeHandler page_scheme(std::map<std::string, Page> pages) {
  return [pages = std::move(pages)](const std::string&, runtime::SchemeRequest request,
                                    runtime::SchemeResponder responder) {
    std::string path = request.uri.substr(request.uri.find("://") + 3);
    path = path.substr(std::min(path.find('/'), path.size()));
    if (path.empty()) path = "/";
    auto it = pages.find(path);
    runtime::SchemeResponse response;
    if (it == pages.end()) {
      response.status = 404;
    } else {
      response.status = static_cast<uint16_t>(it->second.status);
      response.headers = it->second.headers;
      response.headers.emplace_back("Content-Type", it->second.content_type);
      response.body.assign(it->second.body.begin(), it->second.body.end());
    }
    responder.respond(std::move(response));
  };
}

}  // namespace veloro::test
