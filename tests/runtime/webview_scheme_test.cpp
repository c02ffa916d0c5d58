// Custom schemes on a real WebKitGTK webview: what the handler receives, and
// what the page sees of the response, including answers from other threads
// and responders dropped unanswered.
#include <gtest/gtest.h>

#include "support/scenario.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// The script runs in the scenario's child with a limit of 60 seconds, so what it finds out reaches
// the test only as printed lines. The expectations are non-fatal: after a timeout or a non-zero
// exit the lines printed so far are still returned, and the failure message carries both output
// streams.
std::vector<std::string> run(LoopScript script) {
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

// Compares whole lines, so an expected line must match to its last character, JSON quotes
// included; a line that merely contains the text does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

SchemeResponse plain(uint16_t status, Headers headers, std::string body) {
  SchemeResponse response;
  response.status = status;
  response.headers = std::move(headers);
  response.body.assign(body.begin(), body.end());
  return response;
}

// The test scheme: "/" is the page; the other paths answer the page's fetches.
void serve(const std::string& webview_id, SchemeRequest request, SchemeResponder responder) {
  std::string path = request.uri.substr(std::string("vtest://localhost").size());
  if (path == "/") {
    return responder.respond(plain(200, {{"Content-Type", "text/html"}}, "<title>scheme page</title>"));
  }
  if (path == "/echo") {
    // The lookup gives a null pointer for a missing header, printed as "-". The page sends the
    // name as X-Request while the lookup is in lower case, so the round trip also depends on names
    // matching regardless of case.
    const std::string* header = request.header("x-request");
    say("request %s %s id=%s x-request=%s body=%s", request.method.c_str(), request.uri.c_str(), webview_id.c_str(),
        header ? header->c_str() : "-", text(request.body).c_str());
    // 201 and X-Answer are values the page could not see by default, and the "echo:" prefix shows
    // that the body came back through this handler.
    return responder.respond(plain(201, {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Answer", "42"}},
                                   "echo:" + text(request.body)));
  }
  if (path == "/size") {
    // The length is taken from the bytes the handler received and sent back as text, so the page
    // reports the handler's count and not its own.
    say("body size %zu", request.body.size());
    return responder.respond(plain(200, {{"Content-Type", "text/plain"}}, std::to_string(request.body.size())));
  }
  if (path == "/non-ascii-type") {
    // The two escapes are the UTF-8 bytes of one accented letter. The "i" after them is no
    // hexadecimal digit, so the second escape ends where it should.
    return responder.respond(plain(200, {{"Content-Type", "text/pl\xC3\xA9in"}, {"X-Other", "kept"}}, "body"));
  }
  if (path == "/unsafe-header") {
    // Copied as it stands into a header block, the value of X-Split would end its line at the CR
    // LF and turn the rest into a header of its own. X-Fine comes after it to show that one
    // rejected value does not cost the headers that follow.
    return responder.respond(
        plain(200, {{"Content-Type", "text/plain"}, {"X-Split", "a\r\nX-Injected: 1"}, {"X-Fine", "yes"}}, "ok"));
  }
  if (path == "/thread") {
    // The responder is moved into the thread because the parameter dies when serve returns, well
    // before the answer is given. The lambda is mutable so that respond is called on a non-const
    // responder.
    std::thread([responder = std::move(responder)]() mutable {
      std::this_thread::sleep_for(50ms);
      responder.respond(plain(200, {{"Content-Type", "text/plain"}}, "from a worker"));
    }).detach();
    return;
  }
  if (path == "/dropped") return;  // the responder goes unanswered
  responder.respond(plain(404, {}, ""));
}

WebviewAttributes scheme_page() {
  WebviewAttributes attributes;
  attributes.url = "vtest://localhost/";
  // The key is the bare scheme name and must agree with the scheme in the URL above, or the page
  // itself would not be answered by serve.
  attributes.schemes["vtest"] = serve;
  return attributes;
}

// Fetches `path` from the page; window.out gets "status|content-type|x-header|body".
std::string fetch_script(const std::string& path, const std::string& header, const std::string& init = "{}") {
  // The assignment to null wipes the previous answer, so a later fetch cannot be mistaken for an
  // earlier one. The closing 0 makes the evaluation yield a number instead of a promise; the
  // answer lands in window.out later. A header the page cannot see is joined in as "null". The
  // arguments are pasted in unescaped, so a single quote in the path or header would break the
  // script.
  return "window.out = null; fetch('vtest://localhost" + path + "', " + init +
         ").then(async r => { window.out = r.status + '|' + r.headers.get('content-type') + '|' + r.headers.get('" +
         header + "') + '|' + await r.text(); }, e => { window.out = 'failed ' + e; }); 0";
}

std::optional<std::string> fetched(const WebviewDispatcher& webview, const std::string& script) {
  if (!eval(webview, script)) return std::nullopt;
  std::string last;
  // The values are JSON text: an unanswered fetch reads as null without quotes, while a finished
  // one is a quoted string. The result of the wait is ignored, so after a timeout the caller gets
  // the last value read, such as "null", and its expectation fails showing it.
  wait_until([&] {
    last = eval(webview, "window.out").value_or("");
    return last != "null" && !last.empty();
  });
  return last;
}

TEST(WebviewScheme, RoundTripCarriesMethodHeadersBodyAndStatus) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", scheme_page()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    // The expected title carries its own quotes because results are compared as
                    // JSON. The fetch has to wait for this, as it must run in the page that serve
                    // delivered.
                    if (!eval_until(webview, "document.title", "\"scheme page\"")) say("page never loaded");
                    auto answer = fetched(webview, fetch_script("/echo", "x-answer",
                                                                "{method: 'POST', body: 'hello', headers: "
                                                                "{'X-Request': 'abc'}}"));
                    say("page saw %s", answer.value_or("nothing").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "request POST vtest://localhost/echo id=main x-request=abc body=hello"));
  EXPECT_TRUE(contains(out, "page saw \"201|text/plain; charset=utf-8|42|echo:hello\""));
}

TEST(WebviewScheme, BodyIsReadPastOneChunk) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", scheme_page()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"scheme page\"");
                    // The sizes sit just below, at and just above 1024, where a reader working in
                    // blocks of that size would go wrong. 5000 takes several such blocks, four
                    // full ones and 904 bytes, and 0 covers a body with nothing to read.
                    for (int size : {0, 1023, 1024, 1025, 5000}) {
                      auto answer = fetched(webview, fetch_script("/size", "x-none",
                                                                  "{method: 'POST', body: 'x'.repeat(" +
                                                                      std::to_string(size) + ")}"));
                      say("size %d -> %s", size, answer.value_or("nothing").c_str());
                    }
                    (void)handle.request_exit(0);
                  }});
  for (const char* line : {"size 0 -> \"200|text/plain|null|0\"", "size 1023 -> \"200|text/plain|null|1023\"",
                           "size 1024 -> \"200|text/plain|null|1024\"", "size 1025 -> \"200|text/plain|null|1025\"",
                           "size 5000 -> \"200|text/plain|null|5000\""}) {
    EXPECT_TRUE(contains(out, line)) << line;
  }
}

TEST(WebviewScheme, NonAsciiContentTypeIsLeftOutButOtherHeadersArrive) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", scheme_page()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"scheme page\"");
                    auto answer = fetched(webview, fetch_script("/non-ascii-type", "x-other"));
                    say("page saw %s", answer.value_or("nothing").c_str());
                    (void)handle.request_exit(0);
                  }});
  // The type is missing altogether, not repaired, while the status, the other header and the body
  // are unaffected.
  EXPECT_TRUE(contains(out, "page saw \"200|null|kept|body\"")) << testing::PrintToString(out);
}

TEST(WebviewScheme, HeaderValuesThatWouldSplitTheHeaderBlockAreDropped) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", scheme_page()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"scheme page\"");
                    // fetch_script reports one named header, so each name needs its own request to
                    // the same path.
                    for (const char* header : {"x-split", "x-injected", "x-fine"}) {
                      auto answer = fetched(webview, fetch_script("/unsafe-header", header));
                      say("%s: %s", header, answer.value_or("nothing").c_str());
                    }
                    (void)handle.request_exit(0);
                  }});
  // The value is expected to vanish whole, not to be cut at the line break, which would give "a"
  // here.
  EXPECT_TRUE(contains(out, "x-split: \"200|text/plain|null|ok\""));
  EXPECT_TRUE(contains(out, "x-injected: \"200|text/plain|null|ok\""));
  EXPECT_TRUE(contains(out, "x-fine: \"200|text/plain|yes|ok\""));
}

TEST(WebviewScheme, ResponderAnswersFromAnotherThread) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", scheme_page()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"scheme page\"");
                    // The worker answers after 50 ms, when serve has long returned; the polling in
                    // fetched covers the gap.
                    auto answer = fetched(webview, fetch_script("/thread", "x-none"));
                    say("page saw %s", answer.value_or("nothing").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "page saw \"200|text/plain|null|from a worker\""));
}

TEST(WebviewScheme, DroppedResponderStillFinishesTheRequest) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", scheme_page()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"scheme page\"");
                    auto answer = fetched(webview, fetch_script("/dropped", "x-none"));
                    say("page saw %s", answer.value_or("nothing").c_str());
                    (void)handle.request_exit(0);
                  }});
  // Dropping the responder must reach the page as a completed response with status 500. Both
  // headers are absent, and nothing follows the last bar because the body is empty. A request left
  // open would show as "null" instead.
  EXPECT_TRUE(contains(out, "page saw \"500|null|null|\"")) << testing::PrintToString(out);
}

}  // namespace
}  // namespace veloro::test
