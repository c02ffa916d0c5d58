// The asset scheme through a real WebKitGTK webview: a window at the
// application URL gets its page from the asset store, and the page's fetches
// of "/app.js" and "/logo.svg" (absent from the store, so both answered with
// the holding page) arrive with their content types and
// "Access-Control-Allow-Origin". A page on another origin (a loopback HTTP
// server) can read the scheme's answers too: the browser lets it because the
// answer allows its origin.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/assets/asset_response.hpp"
#include "plugins/builtins.hpp"
#include "runtime/tasks/task_runtime.hpp"
#include "runtime/webview/webview_dispatcher.hpp"
#include "support/page_driver.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"
#include "test_asset_store.hpp"

namespace veloro {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Fetches each path and keeps what the page could read of the answer.
const std::string kFetchScript = R"(<script>
(async () => {
  const results = {};
  for (const url of __URLS__) {
    try {
      const response = await fetch(url);
      const body = await response.text();
      results[url] = {
        status: response.status,
        type: response.headers.get('Content-Type'),
        origin: response.headers.get('Access-Control-Allow-Origin'),
        holdingPage: body.startsWith('<!DOCTYPE html>'),
      };
    } catch (error) {
      results[url] = { error: String(error) };
    }
  }
  window.__assetResults = { page: document.contentType, href: location.href, results };
})();
</script>)";

std::string page_fetching(const std::string& urls) {
  std::string script = kFetchScript;
  script.replace(script.find("__URLS__"), 8, urls);
  return "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Orbilo</title></head><body>" +
         script + "</body></html>\n";
}

// Polls the page of window `main` from a worker until it has its results,
// prints them and ends the process.
void report_results_when_ready(const AppHandle& app) {
  runtime::spawn([app] {
    std::string results;
    test::wait_for_condition(
        [&] {
          auto webview = app.manager().get_webview("main");
          if (!webview) return false;
          test::LivePage page(app.runtime().webview(webview->window_id(), webview->id()));
          results = page.evaluate("window.__assetResults ?? null", 2s).value_or("");
          return !results.empty() && results != "null";
        },
        40s);
    if (results.empty() || results == "null") {
      std::fprintf(stderr, "the page gave no results\n");
      std::_Exit(5);
    }
    std::printf("results=%s\n", results.c_str());
    std::fflush(stdout);
    std::_Exit(0);
  });
}

std::shared_ptr<test::TestAssetStore> holding_page_store(const std::string& page) {
  return std::make_shared<test::TestAssetStore>(std::map<std::string, std::string>{{"/index.html", page}});
}

json results_of(const test::ScenarioResult& result) {
  for (const auto& line : test::lines(result.out)) {
    if (line.starts_with("results=")) return json::parse(line.substr(8), nullptr, false);
  }
  return nullptr;
}

TEST(AssetSchemeWebview, TheApplicationUrlAndItsFetchesAreServedFromTheStore) {
  auto result = test::run_scenario(
      [] {
        Context context = test::make_context({test::window_config("main", "Assets")});
        context.assets = holding_page_store(page_fetching("['/app.js', '/logo.svg']"));
        auto app = app_builder().build(std::move(context));
        if (!app) std::_Exit(2);
        app->run([](const AppHandle& handle, const RunEvent& event) {
          if (std::holds_alternative<run_event::Ready>(event)) report_results_when_ready(handle);
        });
      },
      60s);
  ASSERT_FALSE(result.timed_out) << result.err;
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  json results = results_of(result);
  ASSERT_TRUE(results.is_object()) << result.out;
  EXPECT_EQ(results["page"], "text/html");
  EXPECT_EQ(results["href"], "veloro://localhost");
  json expected_script = {{"status", 200}, {"type", "text/html"}, {"origin", "veloro://localhost"}, {"holdingPage", true}};
  json expected_svg = {{"status", 200}, {"type", "image/svg+xml"}, {"origin", "veloro://localhost"}, {"holdingPage", true}};
  EXPECT_EQ(results["results"]["/app.js"], expected_script);
  EXPECT_EQ(results["results"]["/logo.svg"], expected_svg);
}

// A loopback HTTP server serving one page, attached to the main context.
class LoopbackPage {
 public:
  explicit LoopbackPage(std::string body, guint port = 0) : body_(std::move(body)) {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, "/", &LoopbackPage::handle, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      std::fprintf(stderr, "server failed: %s\n", error ? error->message : "");
      std::_Exit(4);
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LoopbackPage() { g_object_unref(server_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int port() const { return port_; }

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    auto* self = static_cast<LoopbackPage*>(data);
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, self->body_.data(), self->body_.size());
  }
  std::string body_;
  SoupServer* server_ = nullptr;
  int port_ = 0;
};

// Runs the window on a loopback page that fetches two assets from the
// scheme; `strip_allow_origin` serves the scheme with the header removed.
test::ScenarioResult run_cross_origin_page(bool strip_allow_origin) {
  return test::run_scenario(
      [strip_allow_origin] {
        // Lives until the process ends with the loop.
        auto* server = new LoopbackPage(page_fetching("['veloro://localhost/app.js', 'veloro://localhost/logo.svg']"));
        auto window = test::window_config("main", "Remote");
        window.url = config::WebviewUrl{config::WebviewUrl::Kind::External, server->url()};
        Context context = test::make_context({window});
        context.assets = holding_page_store(page_fetching("[]"));
        // A cross-origin page sees only safelisted headers unless told more.
        context.config.security.headers = {
            {"Access-Control-Expose-Headers", std::vector<std::string>{"Access-Control-Allow-Origin"}}};
        std::string origin = server->url().substr(0, server->url().size() - 1);
        std::printf("origin=%s\n", origin.c_str());
        std::fflush(stdout);
        AppBuilder builder = app_builder();
        if (strip_allow_origin) {
          // A protocol registered under "veloro" takes the place of the asset scheme.
          builder.register_uri_scheme_protocol(
              "veloro", [origin](const AppHandle& app, const std::string&, runtime::SchemeRequest request,
                                 runtime::SchemeResponder responder) {
                auto response = build_asset_response(request, app.context(), origin);
                if (!response) std::_Exit(6);
                std::erase_if(response->headers,
                              [](const auto& header) { return header.first == "Access-Control-Allow-Origin"; });
                responder.respond(std::move(*response));
              });
        }
        auto app = builder.build(std::move(context));
        if (!app) std::_Exit(2);
        app->run([](const AppHandle& handle, const RunEvent& event) {
          if (std::holds_alternative<run_event::Ready>(event)) report_results_when_ready(handle);
        });
      },
      60s);
}

std::string origin_line(const test::ScenarioResult& result) {
  for (const auto& line : test::lines(result.out)) {
    if (line.starts_with("origin=")) return line.substr(7);
  }
  return {};
}

TEST(AssetSchemeWebview, APageOnAnotherOriginCanReadTheAnswers) {
  auto result = run_cross_origin_page(false);
  ASSERT_FALSE(result.timed_out) << result.err;
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  std::string origin = origin_line(result);
  json results = results_of(result);
  ASSERT_TRUE(results.is_object()) << result.out;
  json expected_script = {{"status", 200}, {"type", "text/html"}, {"origin", origin}, {"holdingPage", true}};
  json expected_svg = {{"status", 200}, {"type", "image/svg+xml"}, {"origin", origin}, {"holdingPage", true}};
  EXPECT_EQ(results["results"]["veloro://localhost/app.js"], expected_script);
  EXPECT_EQ(results["results"]["veloro://localhost/logo.svg"], expected_svg);
}

// The reason the header is always sent: without it WebKit hides the answer
// from a page on another origin.
TEST(AssetSchemeWebview, WithoutTheAllowOriginHeaderAPageOnAnotherOriginCannotRead) {
  auto result = run_cross_origin_page(true);
  ASSERT_FALSE(result.timed_out) << result.err;
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  json results = results_of(result);
  ASSERT_TRUE(results.is_object()) << result.out;
  for (const char* url : {"veloro://localhost/app.js", "veloro://localhost/logo.svg"}) {
    EXPECT_TRUE(results["results"][url].contains("error")) << results.dump();
  }
}

// How the window's address is written; the answers must allow the origin the
// browser gives the page, which is not always the address as written.
enum class Spelling { UpperCaseHost, ExplicitDefaultPort, NoHost };

struct SpelledPage {
  std::string url;
  std::string origin;  // as the browser serialises it
};

SpelledPage spelled_page(Spelling spelling, const std::string& body) {
  switch (spelling) {
    case Spelling::UpperCaseHost: {
      auto* server = new LoopbackPage(body);  // lives until the process ends with the loop
      std::string port = std::to_string(server->port());
      return {"http://LOCALHOST:" + port + "/", "http://localhost:" + port};
    }
    case Spelling::ExplicitDefaultPort: {
      auto* server = new LoopbackPage(body, 80);  // the tests run as root
      (void)server;
      return {"http://127.0.0.1:80/", "http://127.0.0.1"};
    }
    case Spelling::NoHost: {
      char path[] = "/tmp/veloro-asset-page-XXXXXX.html";
      int fd = ::mkstemps(path, 5);
      if (fd < 0 || ::write(fd, body.data(), body.size()) != static_cast<ssize_t>(body.size())) std::_Exit(7);
      ::close(fd);
      return {std::string("file://") + path, "null"};
    }
  }
  std::_Exit(8);
}

TEST(AssetSchemeWebview, PagesReadTheAnswersWhateverTheSpellingOfTheirAddress) {
  const std::pair<Spelling, const char*> cases[] = {{Spelling::UpperCaseHost, "upper-case host"},
                                                    {Spelling::ExplicitDefaultPort, "explicit default port"},
                                                    {Spelling::NoHost, "address without a host"}};
  for (const auto& [spelling, name] : cases) {
    SCOPED_TRACE(name);
    auto result = test::run_scenario(
        [spelling] {
          auto page = spelled_page(spelling, page_fetching("['veloro://localhost/app.js']"));
          auto window = test::window_config("main", "Spelled");
          window.url = config::WebviewUrl{config::WebviewUrl::Kind::External, page.url};
          Context context = test::make_context({window});
          context.assets = holding_page_store(page_fetching("[]"));
          context.config.security.headers = {
              {"Access-Control-Expose-Headers", std::vector<std::string>{"Access-Control-Allow-Origin"}}};
          std::printf("origin=%s\n", page.origin.c_str());
          std::fflush(stdout);
          auto app = app_builder().build(std::move(context));
          if (!app) std::_Exit(2);
          app->run([](const AppHandle& handle, const RunEvent& event) {
            if (std::holds_alternative<run_event::Ready>(event)) report_results_when_ready(handle);
          });
        },
        60s);
    ASSERT_FALSE(result.timed_out) << result.err;
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    json results = results_of(result);
    ASSERT_TRUE(results.is_object()) << result.out;
    json expected = {{"status", 200}, {"type", "text/html"}, {"origin", origin_line(result)}, {"holdingPage", true}};
    EXPECT_EQ(results["results"]["veloro://localhost/app.js"], expected) << results.dump();
  }
}

}  // namespace
}  // namespace veloro
