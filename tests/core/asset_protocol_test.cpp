// The asset scheme veloro://localhost, driven through its handler as the
// webview layer calls it: request path and fallbacks, content types, the
// origin, configured headers, the content security policy with nonces and
// hashes, the error response, and the answer coming from a worker thread.
// No webview is needed: a responder records what the handler answers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "core/app/app_handle.hpp"
#include "core/app/app_manager.hpp"
#include "core/assets/asset_protocol.hpp"
#include "core/assets/asset_response.hpp"
#include "runtime/runtime_context.hpp"
#include "runtime/tasks/task_runtime.hpp"
#include "support/test_context.hpp"
#include "test_asset_store.hpp"

namespace veloro {
namespace {

using namespace std::chrono_literals;
using runtime::Headers;
using runtime::SchemeRequest;
using runtime::SchemeResponder;
using runtime::SchemeResponse;

// The origin `serve` hands to the handler unless a test passes another one. `request_for` puts no
// origin in the request, so finding this value in an answer shows that it came from the handler's
// construction.
constexpr std::string_view kOrigin = "https://app.orbilo.example";

// The leading doctype is what content sniffing goes by in the tests below. The accented letter and
// the ellipsis take several bytes each in UTF-8, so comparing whole bodies also shows that the
// bytes arrive unchanged.
const std::string kHoldingPage =
    "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Orbilo</title></head>"
    "<body><h1>Orbilo</h1><p>Connexion à Orbilo en cours…</p></body></html>\n";

// What a handler answered, and where.
struct Answer {
  SchemeResponse response;
  std::thread::id thread;
  // Has to be filled in by the responder callback: the question is about the calling thread, so
  // asking it from the test would describe the test's own thread.
  bool on_worker = false;
  // Zero means that nothing has arrived yet, which is the condition `Recorder::wait` sleeps on.
  // Tests compare it with 1 to notice a request answered twice.
  int answers = 0;

  // Built from the iterator range, so NUL bytes inside a body are kept; the PNG case depends on
  // that.
  std::string body() const { return {response.body.begin(), response.body.end()}; }
  // Compares names exactly, case included, and returns the first match. An absent header gives
  // `nullopt`, which stays distinct from a header sent with an empty value.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : response.headers) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
  // Keeps the order of the response and any repeated names, so a test can check the order of
  // headers without fixing their values.
  std::vector<std::string> header_names() const {
    std::vector<std::string> names;
    for (const auto& [key, value] : response.headers) names.push_back(key);
    return names;
  }
};

// A responder that records the one answer; the test waits for it with a bound.
class Recorder {
 public:
  // The callback holds its own reference to the state, not to the Recorder. If `call` gives up
  // after the timeout and its Recorder is destroyed, a late answer still writes to live memory.
  SchemeResponder responder() {
    return SchemeResponder([state = state_](SchemeResponse response) {
      {
        // Response, thread details and counter change under one lock, so `wait` can't see the
        // counter raised with the other fields still old.
        std::lock_guard lock(state->mutex);
        state->answer.response = std::move(response);
        state->answer.thread = std::this_thread::get_id();
        state->answer.on_worker = runtime::on_worker_thread();
        ++state->answer.answers;
      }
      // Notifies after the lock is released, so the woken test thread doesn't run straight into a
      // mutex that is still held.
      state->ready.notify_all();
    });
  }
  std::optional<Answer> wait(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(state_->mutex);
    // The predicate is checked before sleeping, so an answer that arrived before `wait` was called
    // is returned at once, and a spurious wakeup just sleeps again. `nullopt` means the time ran
    // out.
    if (!state_->ready.wait_for(lock, timeout, [&] { return state_->answer.answers > 0; })) return std::nullopt;
    return state_->answer;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    Answer answer;
  };
  // A mutex and a condition variable can be neither copied nor moved. Keeping them behind a
  // pointer lets the callback share them and lets Recorders be stored in a vector, where each
  // default-constructed element makes its own state.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Starts from the common test context and replaces just the assets and the security settings. Each
// call builds its own manager and runtime context, so a test can hold two apps with different
// settings side by side. `assets` may be null, for an application without a store.
AppHandle make_app(std::shared_ptr<const AssetStore> assets, config::SecurityConfig security = {}) {
  Context context = test::make_context();
  context.assets = std::move(assets);
  context.config.security = std::move(security);
  auto manager = std::make_shared<AppManager>(std::move(context), ManagerParts{});
  return AppHandle(runtime::RuntimeHandle(std::make_shared<runtime::RuntimeContext>()), std::move(manager),
                   std::make_shared<EventLoopRecord>());
}

SchemeRequest request_for(std::string uri, std::string method = "GET", std::string body = {}) {
  SchemeRequest request;
  request.method = std::move(method);
  request.uri = std::move(uri);
  request.body.assign(body.begin(), body.end());
  return request;
}

// The handler may return before the answer exists, so this blocks on the recorder. On a timeout it
// records a failure and returns an empty Answer, with status and body that the caller's checks
// will then also compare. `ADD_FAILURE` is used because the fatal `ASSERT_` macros need a function
// that returns void.
Answer call(const runtime::SchemeHandler& handler, SchemeRequest request) {
  Recorder recorder;
  handler("main", std::move(request), recorder.responder());
  auto answer = recorder.wait();
  if (!answer) {
    ADD_FAILURE() << "no answer within the timeout";
    return {};
  }
  return *answer;
}

// Makes a new handler for each request, since the origin is fixed when the handler is made. Tests
// that need several requests through one handler use `call` directly.
Answer serve(const AppHandle& app, std::string uri, std::string origin = std::string(kOrigin)) {
  return call(asset_scheme_handler(app, std::move(origin)), request_for(std::move(uri)));
}

// Returns the concrete test store rather than the `AssetStore` interface, so that a test can keep
// the pointer and read `asked()` after the request.
std::shared_ptr<test::TestAssetStore> holding_page_store() {
  return std::make_shared<test::TestAssetStore>(std::map<std::string, std::string>{{"/index.html", kHoldingPage}});
}

// --- Request path, fallbacks and content types -------------------------------------------

TEST(AssetProtocol, EveryPathOfAStoreWithOnlyTheHoldingPageGetsThatPage) {
  // The rows vary just in URI and content type: status, body and the allowed origin must be the
  // same for all of them, whichever fallback led to the page.
  struct Case {
    std::string uri;
    std::string content_type;
  } cases[] = {
      {"veloro://localhost", "text/html"},
      {"veloro://localhost/", "text/html"},
      {"veloro://localhost/index.html?x=1#top", "text/html"},
      // No such asset: the holding page, recognised by its doctype, not by ".js".
      {"veloro://localhost/app.js", "text/html"},
      // SVG paths are never sniffed.
      {"veloro://localhost/logo.svg", "image/svg+xml"},
      // Another host serves the default page.
      {"veloro://example/x", "text/html"},
      {"veloro://localhostile/app.js", "text/html"},
      {"veloro://localhost:8080/logo.svg", "text/html"},
  };
  AppHandle app = make_app(holding_page_store());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    Answer answer = serve(app, c.uri);
    EXPECT_EQ(answer.response.status, 200);
    EXPECT_EQ(answer.body(), kHoldingPage);
    // Compares the whole list, so an extra header, a missing one or a changed order fails as well
    // as a wrong value.
    EXPECT_EQ(answer.response.headers,
              (Headers{{"Access-Control-Allow-Origin", std::string(kOrigin)}, {"Content-Type", c.content_type}}));
  }
}

TEST(AssetProtocol, TriesThePathThenHtmlThenIndexThenTheDefaultPage) {
  auto store = holding_page_store();
  AppHandle app = make_app(store);
  Answer answer = serve(app, "veloro://localhost/docs/");
  EXPECT_EQ(answer.body(), kHoldingPage);
  // The store logs each key it is asked for. The trailing slash is dropped first, so "/docs/"
  // gives "/docs", then "/docs.html", then "/docs/index.html", and the default page comes last.
  // Swapping two steps would change which asset wins when several exist.
  EXPECT_EQ(store->asked(), (std::vector<std::string>{"/docs", "/docs.html", "/docs/index.html", "/index.html"}));
}

TEST(AssetProtocol, ServesEachAssetWithItsContentType) {
  // The length is passed because the data contains NUL bytes: 8 signature bytes, 4 length bytes
  // and the 4 letters of IHDR make 16. Without it the string would end at the first NUL, after 8
  // bytes.
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  // Opens with an XML declaration just like "/feed.rss" below, yet the two must get different
  // types: the ".svg" path decides here, while the feed is reported as "text/xml".
  const std::string svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  auto store = std::make_shared<test::TestAssetStore>(
      std::map<std::string, std::string>{
          {"/index.html", kHoldingPage},
          {"/app.js", "console.log('app');"},
          {"/module.mjs", "export const a = 1;"},
          {"/style.css", "body { margin: 0 }"},
          {"/about.html", "<p>About</p>"},
          {"/docs/index.html", "<div>Docs</div>"},
          {"/café.html", "Café"},
          {"/\xEF\xBF\xBD.txt", "replacement"},
          {"/image.png", png},
          {"/icon.svg", svg},
          {"/feed.rss", "<?xml version=\"1.0\"?><rss/>"},
          {"/data.json", "{\"a\": 1}"},
          {"/notes.txt", "just words"},
          {"/blob.bin", std::string("\x01\x02\x03", 3)},
          {"/broken.js", "this data is cut short after compression"},
      },
      std::vector<test::TestHash>{}, std::set<std::string>{"/broken.js"});
  // The URIs reach their keys in different ways. "/about" matches with ".html" added, and "/docs"
  // and "/docs/" both end at "/docs/index.html". "%C3%A9" is percent-decoded to "é". "%FF" decodes
  // to a byte that is not valid UTF-8 and becomes the replacement character, whose bytes EF BF BD
  // are the key given to the store.
  struct Case {
    std::string uri;
    std::string body;
    std::string content_type;
  } cases[] = {
      {"veloro://localhost/app.js", "console.log('app');", "text/javascript"},
      {"veloro://localhost/module.mjs", "export const a = 1;", "text/javascript"},
      {"veloro://localhost/style.css", "body { margin: 0 }", "text/css"},
      {"veloro://localhost/about", "<p>About</p>", "text/html"},
      {"veloro://localhost/docs/", "<div>Docs</div>", "text/html"},
      {"veloro://localhost/docs", "<div>Docs</div>", "text/html"},
      {"veloro://localhost/caf%C3%A9.html", "Café", "text/html"},
      {"veloro://localhost/%FF.txt", "replacement", "text/plain"},
      {"veloro://localhost/image.png", png, "image/png"},
      {"veloro://localhost/icon.svg", svg, "image/svg+xml"},
      {"veloro://localhost/feed.rss", "<?xml version=\"1.0\"?><rss/>", "text/xml"},
      {"veloro://localhost/data.json", "{\"a\": 1}", "application/json"},
      {"veloro://localhost/notes.txt", "just words", "text/plain"},
      {"veloro://localhost/blob.bin", std::string("\x01\x02\x03", 3), "application/octet-stream"},
      // Data that does not decompress counts as absent.
      {"veloro://localhost/broken.js", kHoldingPage, "text/html"},
  };
  AppHandle app = make_app(store);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    Answer answer = serve(app, c.uri);
    EXPECT_EQ(answer.response.status, 200);
    EXPECT_EQ(answer.body(), c.body);
    EXPECT_EQ(answer.header("Content-Type"), c.content_type);
  }
}

TEST(AssetProtocol, AStoreWithoutTheDefaultPageAnswersMissingAssetsWithAnError) {
  auto store = std::make_shared<test::TestAssetStore>(std::map<std::string, std::string>{{"/app.js", "1;"}});
  AppHandle app = make_app(store);
  // The store has no "/index.html", so the chain of fallbacks runs out. The message names the
  // decoded path without its leading slash, not the last key tried; an empty path is reported as
  // "index.html". "/app.js" exists, which makes the ".." row meaningful: resolving the segments
  // would have found it.
  struct Case {
    std::string uri;
    std::string message;
  } cases[] = {
      {"veloro://localhost/missing", "asset not found: missing"},
      {"veloro://localhost", "asset not found: index.html"},
      // "." and ".." segments are not resolved: they simply match nothing.
      {"veloro://localhost/dir/../app.js", "asset not found: dir/../app.js"},
      {"veloro://localhost/%FF", "asset not found: \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    Answer answer = serve(app, c.uri);
    EXPECT_EQ(answer.response.status, 500);
    // The order is the reverse of a successful answer without configured headers, where the origin
    // comes before the content type. The origin is sent here too, so a page on another origin can
    // read the message.
    EXPECT_EQ(answer.response.headers,
              (Headers{{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(kOrigin)}}));
    EXPECT_EQ(answer.body(), c.message);
  }
}

// An application that embeds no assets (one that shows only remote pages)
// still answers a page that asks the scheme for one.
TEST(AssetProtocol, AContextWithoutAStoreAnswersEveryPathWithTheError) {
  // A null store has to lead to the ordinary error answer, both for the bare origin and for a
  // named file.
  AppHandle app = make_app(nullptr);
  for (const char* uri : {"veloro://localhost", "veloro://localhost/app.js"}) {
    SCOPED_TRACE(uri);
    Answer answer = serve(app, uri);
    EXPECT_EQ(answer.response.status, 500);
    EXPECT_TRUE(answer.body().starts_with("asset not found: ")) << answer.body();
  }
}

TEST(AssetProtocol, MethodAndRequestBodyDoNotChangeTheAnswer) {
  AppHandle app = make_app(holding_page_store());
  // Both requests go through one handler, so the method, headers and body of the request are the
  // differences between them.
  auto handler = asset_scheme_handler(app, std::string(kOrigin));
  Answer get = call(handler, request_for("veloro://localhost/logo.svg"));
  SchemeRequest post = request_for("veloro://localhost/logo.svg", "POST", "{\"x\":1}");
  post.headers = {{"Content-Type", "application/json"}};
  Answer posted = call(handler, std::move(post));
  EXPECT_EQ(posted.response.status, get.response.status);
  EXPECT_EQ(posted.response.headers, get.response.headers);
  EXPECT_EQ(posted.response.body, get.response.body);
}

TEST(AssetProtocol, TheOriginIsTheOneTheHandlerWasMadeFor) {
  AppHandle app = make_app(holding_page_store());
  // "null" here is text, the form in which browsers serialise an opaque origin, not an absent
  // value. The handler must pass it on as it is.
  EXPECT_EQ(serve(app, "veloro://localhost", "null").header("Access-Control-Allow-Origin"), "null");
  EXPECT_EQ(serve(app, "veloro://localhost", "veloro://localhost").header("Access-Control-Allow-Origin"),
            "veloro://localhost");
}

// --- Threads ------------------------------------------------------------------------------

TEST(AssetProtocol, TheResponseIsBuiltAndGivenOnAWorkerThread) {
  AppHandle app = make_app(holding_page_store());
  Answer answer = serve(app, "veloro://localhost/");
  EXPECT_EQ(answer.answers, 1);
  EXPECT_TRUE(answer.on_worker);
  // The answer must come from a worker, and that worker must not be the thread that called the
  // handler, so a slow asset lookup doesn't hold up the caller.
  EXPECT_NE(answer.thread, std::this_thread::get_id());
}

TEST(AssetProtocol, ManyRequestsInProgressAtOnceEachGetTheirOwnAnswer) {
  // Each file's content carries its number: "/file7.txt" holds "content 7". An answer delivered to
  // the wrong responder therefore shows up as a wrong body.
  std::map<std::string, std::string> files{{"/index.html", kHoldingPage}};
  for (int i = 0; i < 40; ++i) files["/file" + std::to_string(i) + ".txt"] = "content " + std::to_string(i);
  AppHandle app = make_app(std::make_shared<test::TestAssetStore>(files));
  auto handler = asset_scheme_handler(app, std::string(kOrigin));
  std::vector<Recorder> recorders(40);
  // Sends all 40 requests before waiting for the first answer. Waiting inside this loop would let
  // just one request be in progress at a time.
  for (int i = 0; i < 40; ++i) {
    handler("main", request_for("veloro://localhost/file" + std::to_string(i) + ".txt"), recorders[i].responder());
  }
  for (int i = 0; i < 40; ++i) {
    auto answer = recorders[i].wait();
    // Fatal, because the next lines dereference the optional.
    ASSERT_TRUE(answer) << "request " << i << " was not answered";
    EXPECT_EQ(answer->body(), "content " + std::to_string(i));
    EXPECT_EQ(answer->answers, 1);
  }
}

// --- Configured headers -------------------------------------------------------------------

TEST(AssetProtocol, ConfiguredHeadersComeFirstInTheirFixedOrderWithTheirValueForms) {
  // The values cover the configurable forms: plain text is sent as it is, a list is joined with ",
  // ", and name and value pairs become "name value" joined with "; ". An empty list still sends
  // the header, with an empty value. The configured headers go before the origin and the content
  // type.
  config::SecurityConfig security;
  // Given out of order: the response still uses the fixed order of names.
  security.headers = {
      {"Veloro-Custom-Header", std::string("custom")},
      {"X-Content-Type-Options", std::string("nosniff")},
      {"Permissions-Policy",
       std::vector<std::pair<std::string, std::string>>{{"camera", "()"}, {"geolocation", "(self)"}}},
      {"Access-Control-Allow-Methods", std::vector<std::string>{"GET", "POST", "OPTIONS"}},
      {"Cross-Origin-Opener-Policy", std::string("same-origin")},
      {"Access-Control-Max-Age", std::vector<std::string>{}},
  };
  AppHandle app = make_app(holding_page_store(), security);
  Answer answer = serve(app, "veloro://localhost/");
  EXPECT_EQ(answer.response.headers, (Headers{
                                         {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                                         {"Access-Control-Max-Age", ""},
                                         {"Cross-Origin-Opener-Policy", "same-origin"},
                                         {"Permissions-Policy", "camera (); geolocation (self)"},
                                         {"X-Content-Type-Options", "nosniff"},
                                         {"Veloro-Custom-Header", "custom"},
                                         {"Access-Control-Allow-Origin", std::string(kOrigin)},
                                         {"Content-Type", "text/html"},
                                     }));

  // The error response carries only its own two headers.
  AppHandle empty = make_app(std::make_shared<test::TestAssetStore>(std::map<std::string, std::string>{}), security);
  EXPECT_EQ(serve(empty, "veloro://localhost/").header_names(),
            (std::vector<std::string>{"Content-Type", "Access-Control-Allow-Origin"}));
}

TEST(AssetProtocol, AValueHttpCannotCarryGivesTheErrorResponse) {
  config::SecurityConfig header;
  // A header line ends at CR LF, so sent as it stands this value would be read as two headers. The
  // expected result is an error naming the configured header in place of the page, not a shortened
  // value.
  header.headers = {{"X-Content-Type-Options", std::string("nosniff\r\nSet-Cookie: stolen=1")}};
  Answer answer = serve(make_app(holding_page_store(), header), "veloro://localhost/");
  EXPECT_EQ(answer.response.status, 500);
  EXPECT_EQ(answer.body(), "invalid value for the response header `X-Content-Type-Options`");

  config::SecurityConfig policy;
  // The policy takes a different route from configuration to header than the plain headers do, so
  // it gets its own case, with a control character.
  policy.csp = config::Csp(std::string("default-src 'self'\x01"));
  answer = serve(make_app(holding_page_store(), policy), "veloro://localhost/");
  EXPECT_EQ(answer.response.status, 500);
  EXPECT_EQ(answer.body(), "invalid value for the response header `Content-Security-Policy`");
}

// --- Content security policy --------------------------------------------------------------

const std::regex kDecimal("[0-9]{1,20}");

// Collects the text between each `before` and the next `after`, from left to right. With `<script
// nonce="` and `"`, a page holding nonce="12" and then nonce="34" on its scripts gives {"12",
// "34"}.
std::vector<std::string> numbers_in_place_of(const std::string& page, const std::string& before,
                                             const std::string& after) {
  std::vector<std::string> found;
  size_t at = 0;
  while ((at = page.find(before, at)) != std::string::npos) {
    at += before.size();
    // If `after` is missing, `end` is `npos`: `substr` takes the rest of the page, and the next
    // search starts past the end, which finishes the loop.
    size_t end = page.find(after, at);
    found.push_back(page.substr(at, end - at));
    at = end;
  }
  return found;
}

TEST(AssetProtocol, EachScriptPlaceholderGetsItsOwnNonceInThePageAndThePolicy) {
  const std::string page =
      "<!DOCTYPE html><script nonce=\"__VELORO_SCRIPT_NONCE__\">one()</script>"
      "<script nonce=\"__VELORO_SCRIPT_NONCE__\">two()</script>";
  config::SecurityConfig security;
  // The configured script-src has no 'self', so it is added after the existing source, followed by
  // the nonces in page order. Where 'self' is already configured it is not repeated, as the hash
  // test below shows.
  security.csp = config::Csp(std::string("default-src 'self'; script-src https://cdn.example.com"));
  AppHandle app = make_app(
      std::make_shared<test::TestAssetStore>(std::map<std::string, std::string>{{"/index.html", page}}), security);

  Answer answer = serve(app, "veloro://localhost/");
  auto nonces = numbers_in_place_of(answer.body(), "<script nonce=\"", "\"");
  // Fatal, because both elements are read by index below.
  ASSERT_EQ(nonces.size(), 2u) << answer.body();
  for (const auto& nonce : nonces) EXPECT_TRUE(std::regex_match(nonce, kDecimal)) << nonce;
  EXPECT_NE(nonces[0], nonces[1]);
  EXPECT_EQ(answer.body().find("__VELORO"), std::string::npos);
  // No style placeholder and no style hash: no "style-src" appears.
  EXPECT_EQ(answer.header("Content-Security-Policy"),
            "default-src 'self'; script-src https://cdn.example.com 'self' 'nonce-" + nonces[0] + "' 'nonce-" +
                nonces[1] + "'");
  EXPECT_EQ(answer.header_names(),
            (std::vector<std::string>{"Access-Control-Allow-Origin", "Content-Type", "Content-Security-Policy"}));
  EXPECT_EQ(answer.header("Content-Type"), "text/html");

  // Every response has fresh nonces.
  auto again = numbers_in_place_of(serve(app, "veloro://localhost/").body(), "<script nonce=\"", "\"");
  // Checks the count first, so that the inequality below can't be met merely by a different number
  // of nonces.
  ASSERT_EQ(again.size(), 2u);
  EXPECT_NE(again, nonces);
}

// With one placeholder of each kind, a test can tell which directive was processed: the
// placeholder of a directive left alone stays in the body word for word.
const std::string kPageWithBothPlaceholders =
    "<!DOCTYPE html><style nonce=\"__VELORO_STYLE_NONCE__\"></style>"
    "<script nonce=\"__VELORO_SCRIPT_NONCE__\"></script>";

TEST(AssetProtocol, WithModificationDisabledThePolicyIsSentAsConfigured) {
  config::SecurityConfig security;
  // Disabling modification keeps nonces and hashes out, but the policy is still parsed and written
  // anew: runs of spaces shrink to one and empty directives vanish. The store also offers a script
  // hash, which must not reach the header.
  security.csp = config::Csp(std::string("  default-src   'self' ;script-src  https://a.example  ;; "));
  security.csp_modification_disabled = true;
  AppHandle app = make_app(std::make_shared<test::TestAssetStore>(
                               std::map<std::string, std::string>{{"/index.html", kPageWithBothPlaceholders}},
                               std::vector<test::TestHash>{{"", CspHash::Kind::Script, "'sha256-global'"}}),
                           security);
  Answer answer = serve(app, "veloro://localhost/");
  EXPECT_EQ(answer.body(), kPageWithBothPlaceholders);
  EXPECT_EQ(answer.header("Content-Security-Policy"), "default-src 'self'; script-src https://a.example");
}

TEST(AssetProtocol, ADirectiveNamedInTheDisabledListIsLeftAlone) {
  config::SecurityConfig security;
  security.csp = config::Csp(std::string("default-src 'none'"));
  // Naming script-src leaves style-src open to change. The policy has no style-src, so one is
  // created with 'self' and the nonce, although default-src is 'none'. For scripts, neither the
  // page nor the policy changes.
  security.csp_modification_disabled = std::vector<std::string>{"script-src"};
  AppHandle app = make_app(std::make_shared<test::TestAssetStore>(
                               std::map<std::string, std::string>{{"/index.html", kPageWithBothPlaceholders}}),
                           security);
  Answer answer = serve(app, "veloro://localhost/index.html");
  auto style = numbers_in_place_of(answer.body(), "<style nonce=\"", "\"");
  ASSERT_EQ(style.size(), 1u);
  EXPECT_TRUE(std::regex_match(style[0], kDecimal));
  EXPECT_NE(answer.body().find("<script nonce=\"__VELORO_SCRIPT_NONCE__\">"), std::string::npos);
  EXPECT_EQ(answer.header("Content-Security-Policy"), "default-src 'none'; style-src 'self' 'nonce-" + style[0] + "'");
}

TEST(AssetProtocol, HashesFromTheStoreJoinTheirDirectives) {
  config::SecurityConfig security;
  // Gives the policy as directives with source lists, the other form besides a single string.
  // Additions go after the configured sources in the same way.
  security.csp = config::Csp(std::vector<std::pair<std::string, std::vector<std::string>>>{
      {"default-src", {"'self'"}}, {"script-src", {"'self'", "'wasm-unsafe-eval'"}}});
  auto store = std::make_shared<test::TestAssetStore>(
      std::map<std::string, std::string>{{"/index.html", "<!DOCTYPE html>"}, {"/other.html", "<!DOCTYPE html>"}},
      std::vector<test::TestHash>{
          {"", CspHash::Kind::Script, "'sha256-global-script'"},
          {"/index.html", CspHash::Kind::Style, "'sha256-index-style'"},
          {"/other.html", CspHash::Kind::Script, "'sha256-other-script'"},
          {"/index.html", CspHash::Kind::Script, "'sha256-index-script'"},
      });
  AppHandle app = make_app(store, security);
  // The global script hash appears in both policies, while a hash tied to a page appears just in
  // that page's. The index page has a style hash, so a style-src is appended for it; the other
  // page has none and gets no such directive.
  EXPECT_EQ(serve(app, "veloro://localhost/").header("Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-global-script' 'sha256-index-script'; "
            "style-src 'self' 'sha256-index-style'");
  // The fallback to "/other.html" is an HTML page too: its own hashes apply.
  EXPECT_EQ(serve(app, "veloro://localhost/other").header("Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-global-script' 'sha256-other-script'");
}

TEST(AssetProtocol, ThePolicyAppliesOnlyToAssetsUnderHtmlKeys) {
  config::SecurityConfig security;
  security.csp = config::Csp(std::string("script-src 'self'"));
  const std::string script = "const marker = '__VELORO_SCRIPT_NONCE__';";
  // Its content is sniffed as HTML, but its key "/page" doesn't end in ".html". The key decides
  // about the policy, so the placeholder stays and no policy header is sent, even though the
  // content type is "text/html".
  const std::string html_without_extension = "<html><script nonce=\"__VELORO_SCRIPT_NONCE__\"></script></html>";
  AppHandle app = make_app(std::make_shared<test::TestAssetStore>(
                               std::map<std::string, std::string>{{"/index.html", kHoldingPage},
                                                                  {"/app.js", script},
                                                                  {"/page", html_without_extension}}),
                           security);
  for (const auto& [uri, body] : {std::pair{"veloro://localhost/app.js", script},
                                  std::pair{"veloro://localhost/page", html_without_extension}}) {
    SCOPED_TRACE(uri);
    Answer answer = serve(app, uri);
    EXPECT_EQ(answer.body(), body);
    EXPECT_FALSE(answer.header("Content-Security-Policy").has_value());
  }
  EXPECT_EQ(serve(app, "veloro://localhost/page").header("Content-Type"), "text/html");
}

TEST(AssetProtocol, ASecuredPageIsDecodedAsUtf8WhileOtherPagesKeepTheirBytes) {
  const std::string page = "<!DOCTYPE html><p>caf\xE9</p>";  // Latin-1, not UTF-8
  auto store = std::make_shared<test::TestAssetStore>(std::map<std::string, std::string>{{"/index.html", page}});
  // Without a policy the page needs no text processing, so the lone E9 byte passes through.
  EXPECT_EQ(serve(make_app(store), "veloro://localhost/").body(), page);
  config::SecurityConfig security;
  security.csp = config::Csp(std::string("default-src 'self'"));
  // Placing nonces treats the page as text. E9 followed by "<" is not a valid UTF-8 sequence, so
  // that one byte becomes the three bytes of the replacement character.
  Answer answer = serve(make_app(store, security), "veloro://localhost/");
  EXPECT_EQ(answer.body(), "<!DOCTYPE html><p>caf\xEF\xBF\xBD</p>");
  EXPECT_EQ(answer.header("Content-Security-Policy"), "default-src 'self'");
}

TEST(AssetProtocol, ReadsItsSettingsFromTheConfigurationDocument) {
  auto config = config::read_config_text(R"({
    "identifier": "dev.veloro.assets",
    "app": { "security": {
      "csp": { "default-src": "'self' https://api.example.com", "style-src": ["'self'"] },
      "cspModificationDisabled": ["style-src"],
      "headers": { "Timing-Allow-Origin": ["https://a.example", "https://b.example"],
                   "Cross-Origin-Resource-Policy": "same-site" }
    } }
  })");
  // Fatal, because `config` is dereferenced below; on failure the reader's own message is printed.
  ASSERT_TRUE(config.has_value()) << config.error();
  AppHandle app = make_app(std::make_shared<test::TestAssetStore>(
                               std::map<std::string, std::string>{{"/index.html", kPageWithBothPlaceholders}}),
                           config->security);
  Answer answer = serve(app, "veloro://localhost/");
  auto script = numbers_in_place_of(answer.body(), "<script nonce=\"", "\"");
  ASSERT_EQ(script.size(), 1u);
  // The document's list names style-src, so its placeholder stays and its sources are sent as
  // configured. script-src is missing from the document and is created from 'self' and the nonce;
  // the extra host in default-src is not copied into it.
  EXPECT_NE(answer.body().find("__VELORO_STYLE_NONCE__"), std::string::npos);
  EXPECT_EQ(answer.response.headers,
            (Headers{
                {"Cross-Origin-Resource-Policy", "same-site"},
                {"Timing-Allow-Origin", "https://a.example, https://b.example"},
                {"Access-Control-Allow-Origin", std::string(kOrigin)},
                {"Content-Type", "text/html"},
                {"Content-Security-Policy",
                 "default-src 'self' https://api.example.com; style-src 'self'; script-src 'self' 'nonce-" + script[0] +
                     "'"},
            }));
}

// --- The web-resource hook ----------------------------------------------------------------

TEST(AssetProtocol, TheWebResourceHookMayChangeFinishedResponsesButNotErrors) {
  std::vector<std::string> seen;
  std::mutex seen_mutex;
  // Runs on a worker thread, so the list it shares with the test is guarded by a mutex. It changes
  // both headers and body, to show that both changes reach the page.
  WebResourceHook hook = [&](const SchemeRequest& request, SchemeResponse& response) {
    std::lock_guard lock(seen_mutex);
    seen.push_back(request.uri);
    response.headers.emplace_back("X-Hooked", "yes");
    response.body.push_back('!');
  };
  AppHandle app = make_app(std::make_shared<test::TestAssetStore>(std::map<std::string, std::string>{{"/a.txt", "a"}}));
  auto handler = make_asset_scheme_handler(app.shared_manager(), std::string(kOrigin), hook);
  Answer answer = call(handler, request_for("veloro://localhost/a.txt"));
  EXPECT_EQ(answer.body(), "a!");
  EXPECT_EQ(answer.header("X-Hooked"), "yes");
  // The hook must not even be called for an error: the header is absent here, and the list checked
  // below holds just the first URI.
  Answer missing = call(handler, request_for("veloro://localhost/b.txt"));
  EXPECT_EQ(missing.response.status, 500);
  EXPECT_FALSE(missing.header("X-Hooked").has_value());
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(seen, std::vector<std::string>{"veloro://localhost/a.txt"});
}

TEST(AssetProtocol, AThrowingHookStillGetsThePageAnAnswer) {
  AppHandle app = make_app(holding_page_store());
  auto handler = make_asset_scheme_handler(app.shared_manager(), std::string(kOrigin),
                                           [](const SchemeRequest&, SchemeResponse&) {
                                             // The exception must end up as an error answer with
                                             // its text as the body. If it kept the responder from
                                             // being called, the page would wait for an answer
                                             // that never comes. The count of 1 shows that the
                                             // finished page is not sent as well.
                                             throw std::runtime_error("hook failed");
                                           });
  Answer answer = call(handler, request_for("veloro://localhost/"));
  EXPECT_EQ(answer.response.status, 500);
  EXPECT_EQ(answer.body(), "hook failed");
  EXPECT_EQ(answer.answers, 1);
}

}  // namespace
}  // namespace veloro
