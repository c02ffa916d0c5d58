#include "runtime/webview/scheme_registration.hpp"

#include <strings.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/webview/request_body.hpp"

namespace veloro::runtime {

namespace {

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(c); });
}

void finish_with_error(WebKitURISchemeRequest* request, GQuark domain, const char* message) {
  glib::GErrorPtr error(g_error_new_literal(domain, 0, message));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// A scheme's handler and the gate in front of its bodies. Shared with the
// reads of bodies still on their way, which may outlive the web context.
struct Registration {
  SchemeHandler handler;
  BodyGate gate;
};
using SharedRegistration = std::shared_ptr<const Registration>;

// The method and headers WebKit gave, or nothing when it does not make a
// request. The body comes later.
std::optional<SchemeRequest> read_head(WebKitURISchemeRequest* request, const char* uri) {
  SchemeRequest result;
  result.uri = uri;
  if (const char* method = webkit_uri_scheme_request_get_http_method(request)) result.method = method;
  if (!is_valid_method(result.method)) return std::nullopt;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      if (!is_valid_header(name, value)) return std::nullopt;
      result.headers.emplace_back(name, value);
    }
  }
  return result;
}

// A response on its way to the main context. Owning the request keeps it
// alive across the asynchronous answer.
struct PendingResponse {
  glib::GObjectPtr<WebKitURISchemeRequest> request;
  SchemeResponse response;
};

gboolean finish_response(gpointer data) {
  auto& pending = *static_cast<PendingResponse*>(data);
  SchemeResponse& response = pending.response;
  std::vector<uint8_t>& body = response.body;
  gsize length = body.size();
  auto* heap = new std::vector<uint8_t>(std::move(body));
  glib::GBytesPtr bytes(g_bytes_new_with_free_func(
      heap->data(), length, [](gpointer v) { delete static_cast<std::vector<uint8_t>*>(v); }, heap));
  auto stream = glib::adopt_gobject(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto answer = glib::adopt_gobject(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(answer.get(), response.status, nullptr);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    bool content_type = ::strcasecmp(name.c_str(), "content-type") == 0;
    if (content_type) {
      // A content type WebKit cannot take is left out altogether: kept in
      // the header map it would still reach the page.
      if (!is_valid_content_type(value)) continue;
      webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
    // libsoup refuses (with a warning) what would corrupt the header block.
    if (is_valid_header(name, value)) soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // WebKitGTK 2.50 takes the content type from the header map once there is
  // one, so "Content-Type" stays in it.
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
  webkit_uri_scheme_request_finish_with_response(pending.request.get(), answer.get());
  return G_SOURCE_REMOVE;
}

// A response that cannot be built (a throw while building it) finishes the
// request with an error instead, so WebKit does not wait for ever.
gboolean finish_on_main(gpointer data) {
  return glib::guard("scheme response", [&] { return finish_response(data); }, [&] {
    auto& pending = *static_cast<PendingResponse*>(data);
    finish_with_error(pending.request.get(), G_IO_ERROR, "Internal server error: the response could not be built.");
    return gboolean(G_SOURCE_REMOVE);
  });
}

void free_pending(gpointer data) { delete static_cast<PendingResponse*>(data); }

void finish_unreadable(WebKitURISchemeRequest* request) {
  finish_with_error(request, G_URI_ERROR, "Internal server error: could not create request.");
}

// Gives a whole request to its scheme's handler with a responder that owns
// it; `handed_on` is set once the responder does.
void hand_on(WebKitURISchemeRequest* request, const Registration& registration, SchemeRequest parsed,
             bool& handed_on) {
  std::string webview_id;
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    if (auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "webview_id"))) webview_id = id;
  }
  auto owned = glib::retain_gobject(request);
  SchemeResponder responder([owned = std::move(owned)](SchemeResponse response) mutable {
    // Any thread: the answer is finished on the main context.
    auto* pending = new PendingResponse{std::move(owned), std::move(response)};
    g_main_context_invoke_full(nullptr, 200, finish_on_main, pending, free_pending);
  });
  handed_on = true;
  if (registration.handler) registration.handler(webview_id, std::move(parsed), std::move(responder));
}

// The wall around one step of a request (its arrival, or its hand-on once
// the body is read, which may be in a later turn of the loop): a throw
// before something else owned the request finishes it with an error. The
// step sets `handed_on` once a responder or the body's read owns it.
template <class Step>
void guard_request(WebKitURISchemeRequest* request, Step&& step) {
  bool handed_on = false;
  glib::guard("scheme request", [&] { step(handed_on); },
              [&] {
                if (!handed_on) finish_with_error(request, G_IO_ERROR, "Internal server error: the request failed.");
              });
}

// `handed_on` is set once something else owns the request: a responder, or
// the read of its body, which hands it on (or finishes it) when it ends.
void handle_request(WebKitURISchemeRequest* request, const SharedRegistration& registration, bool& handed_on) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri) {
    finish_with_error(request, G_FILE_ERROR, "Could not get uri.");
    return;
  }
  auto parsed = read_head(request, uri);
  if (!parsed) {
    finish_unreadable(request);
    return;
  }
  if (registration->gate && !registration->gate(*parsed)) {
    hand_on(request, *registration, std::move(*parsed), handed_on);
    return;
  }
  auto stream = glib::adopt_gobject(webkit_uri_scheme_request_get_http_body(request));
  read_request_body(stream.get(), [owned = glib::retain_gobject(request), registration,
                                   head = std::move(*parsed)](std::optional<std::vector<uint8_t>> body) mutable {
    // A body that cannot be read to its end is answered with an error, never handed on short.
    if (!body) return finish_unreadable(owned.get());
    head.body = std::move(*body);
    guard_request(owned.get(), [&](bool& handed) { hand_on(owned.get(), *registration, std::move(head), handed); });
  });
  handed_on = true;
}

// The wall at WebKit's request callback. A handler that throws has taken
// the responder with it, and a responder dropped unanswered finishes the
// request (with a 500, or with the answer its handler set for that case).
void on_request(WebKitURISchemeRequest* request, gpointer data) {
  guard_request(request, [&](bool& handed_on) {
    handle_request(request, *static_cast<const SharedRegistration*>(data), handed_on);
  });
}

}  // namespace

bool is_valid_content_type(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte < 0x7f);
  });
}

bool is_valid_header(std::string_view name, std::string_view value) {
  return is_token(name) && value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool is_valid_method(std::string_view method) { return is_token(method); }

void register_scheme(WebKitWebContext* context, const std::string& scheme, SchemeHandler handler, BodyGate gate) {
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_request,
      new SharedRegistration(std::make_shared<const Registration>(Registration{std::move(handler), std::move(gate)})),
      [](gpointer data) { delete static_cast<SharedRegistration*>(data); });
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        scheme.c_str());
}

}  // namespace veloro::runtime
