// Web contexts: one per data directory, schemes registered once per
// context, incognito webviews on contexts of their own, and WebDriver
// automation allowed only on the first context, only for exactly "true".
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/webview/web_context_store.hpp"
#include "support/scenario.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// `before_loop` runs in the child before the runtime exists: the place to
// change the environment, which no thread may do once others read it.
std::vector<std::string> run(LoopScript script, std::function<void()> before_loop = nullptr) {
  // The script and the hook are captured by reference, which works because run_scenario has
  // finished with them when it returns. Everything the child says comes back as text in
  // result.out; a variable changed in the child would not show here.
  auto result = run_scenario(
      [&] {
        if (before_loop) before_loop();
        run_loop_script(std::move(script));
      },
      60s);
  // EXPECT and not ASSERT, since an ASSERT needs a function returning void. After a timeout or a
  // bad exit the lines said so far are still returned, so the caller's own checks run and report
  // as well.
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

// Matches a whole line, not a part of one, so an expected line must be exact down to a trailing
// space.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A scheme handler that names itself in the page it serves.
SchemeHandler named_handler(std::string name) {
  // The name is captured by value because the handler is called long after named_handler has
  // returned. The line it says pairs the handler with the webview it served, which is how a test
  // tells whose registration answered.
  return [name](const std::string& webview_id, SchemeRequest, SchemeResponder responder) {
    say("handler %s called for webview %s", name.c_str(), webview_id.c_str());
    SchemeResponse response;
    // Served as HTML so that the title element becomes document.title, which the drivers poll for.
    response.headers = {{"Content-Type", "text/html"}};
    std::string body = "<title>" + name + "</title>";
    response.body.assign(body.begin(), body.end());
    responder.respond(std::move(response));
  };
}

// Every webview built here asks for the same URL under the same scheme, so the title it ends up
// with depends only on which handler its context has registered.
WebviewAttributes scheme_webview(std::optional<std::string> data_directory, std::string handler_name,
                                 bool incognito = false) {
  WebviewAttributes attributes;
  attributes.url = "vtest://localhost/";
  attributes.data_directory = std::move(data_directory);
  attributes.schemes["vtest"] = named_handler(std::move(handler_name));
  attributes.incognito = incognito;
  return attributes;
}

// Called from the driver. The pointer is borrowed from the webview, with no reference taken, so
// use it only while that webview is open.
WebKitWebContext* context_of(RuntimeHandle& handle, WindowId window, WebviewId webview) {
  std::promise<WebKitWebContext*> promise;
  (void)handle.webview(window, webview).with_webview([&](WebKitWebView* view) {
    promise.set_value(webkit_web_view_get_context(view));
  });
  // Blocks until the callback has set the value, which is why the callback may refer to the local
  // promise.
  return promise.get_future().get();
}

TEST(WebviewContext, SameDataDirectorySharesOneContextAndOneSchemeRegistration) {
  TemporaryDirectory temporary;
  std::string directory = temporary.path;
  auto out = run({.on_ready =
                      [&](RuntimeHandle& handle) {
                        // The order matters: "one" is created first, so its handler "first" is the
                        // one the shared context keeps, and the ids follow creation, window 0 with
                        // webview 0, then window 1 with webview 1.
                        create_webview_window(handle, "one", scheme_webview(directory, "first"));
                        create_webview_window(handle, "two", scheme_webview(directory, "second"));
                      },
                  .driver = [&](RuntimeHandle& handle) {
                    auto one = handle.webview(0, 0), two = handle.webview(1, 1);
                    // The expected value carries its own quotes because the result of the
                    // evaluation is compared in JSON form: the title first arrives as "first".
                    if (eval_until(one, "document.title", "\"first\"")) say("one shows first");
                    // The second webview brought the handler "second", yet its page must be titled
                    // by "first".
                    if (eval_until(two, "document.title", "\"first\"")) say("two shows first");
                    if (context_of(handle, 0, 0) == context_of(handle, 1, 1)) say("one context");
                    auto store = handle.query<std::string>([&](ReplySender<std::string> reply) {
                      auto& contexts = *handle.context().web_contexts;
                      std::string labels;
                      // Each label is followed by a space, so labels one and two give "one two "
                      // and the expected lines below end in a space.
                      for (const auto& label : contexts.labels(directory)) labels += label + " ";
                      reply.send(std::to_string(contexts.size()) + " entry, labels " + labels);
                    });
                    say("store: %s", store.value_or("?").c_str());
                    // A closed webview's label leaves the entry; the context stays.
                    (void)two.close();
                    // Asked only after close(), so the answer shows the entry without the label
                    // "two" while the count is still 1.
                    auto after = handle.query<std::string>([&](ReplySender<std::string> reply) {
                      auto& contexts = *handle.context().web_contexts;
                      std::string labels;
                      for (const auto& label : contexts.labels(directory)) labels += label + " ";
                      reply.send(std::to_string(contexts.size()) + " entry, labels " + labels);
                    });
                    say("after close: %s", after.value_or("?").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "handler first called for webview one"));
  EXPECT_TRUE(contains(out, "handler first called for webview two"));
  // The absence matters as much as the lines above: a second registration taking over would show
  // up here.
  EXPECT_FALSE(contains(out, "handler second called for webview two"));
  EXPECT_TRUE(contains(out, "one shows first"));
  EXPECT_TRUE(contains(out, "two shows first"));
  EXPECT_TRUE(contains(out, "one context"));
  EXPECT_TRUE(contains(out, "store: 1 entry, labels one two "));
  EXPECT_TRUE(contains(out, "after close: 1 entry, labels one "));
}

TEST(WebviewContext, DifferentDataDirectoriesAndIncognitoGetContextsOfTheirOwn) {
  TemporaryDirectory temporary;
  std::string directory = temporary.path;
  auto out = run({.on_ready =
                      [&](RuntimeHandle& handle) {
                        create_webview_window(handle, "stored", scheme_webview(directory, "stored"));
                        // Same directory as "stored" but incognito, so a lookup by directory alone
                        // would wrongly give both the same context.
                        create_webview_window(handle, "private", scheme_webview(directory, "private", true));
                        create_webview_window(handle, "plain", scheme_webview(std::nullopt, "plain"));
                      },
                  .driver = [&](RuntimeHandle& handle) {
                    // One number serves as both window and webview id, since each window was
                    // created with exactly one webview.
                    for (auto [window, name] : {std::pair{0u, "stored"}, {1u, "private"}, {2u, "plain"}}) {
                      if (eval_until(handle.webview(window, window), "document.title", "\"" + std::string(name) + "\"")) {
                        say("%s served by its own handler", name);
                      }
                    }
                    WebKitWebContext* stored = context_of(handle, 0, 0);
                    WebKitWebContext* incognito = context_of(handle, 1, 1);
                    WebKitWebContext* plain = context_of(handle, 2, 2);
                    // All three pairs are compared, as two differing pairs would still allow the
                    // third to be equal.
                    if (stored != incognito && stored != plain && incognito != plain) say("three contexts");
                    if (webkit_web_context_is_ephemeral(incognito)) say("incognito is ephemeral");
                    auto size = handle.query<size_t>(
                        [&](ReplySender<size_t> reply) { reply.send(handle.context().web_contexts->size()); });
                    // A query that fails prints 0, which cannot match the expected 2.
                    say("store holds %zu", size.value_or(0));
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "stored served by its own handler"));
  EXPECT_TRUE(contains(out, "private served by its own handler"));
  EXPECT_TRUE(contains(out, "plain served by its own handler"));
  EXPECT_TRUE(contains(out, "three contexts"));
  EXPECT_TRUE(contains(out, "incognito is ephemeral"));
  EXPECT_TRUE(contains(out, "store holds 2"));  // the incognito context is not in the store
}

// Two contexts; prints whether each allows automation and whether its webview is automated.
std::vector<std::string> automation_with(const char* value) {
  TemporaryDirectory temporary;
  std::string second = temporary.path;
  // Passed as the hook that runs in the child, so the change stays there and the next call starts
  // from the test process's own environment. Null removes the variable, so an inherited value
  // cannot decide the result.
  auto set_automation = [value] {
    if (value) ::setenv("VELORO_WEBVIEW_AUTOMATION", value, 1);
    else ::unsetenv("VELORO_WEBVIEW_AUTOMATION");
  };
  return run({.on_ready =
                  [&](RuntimeHandle& handle) {
                    // Created first and without a data directory, so its context is the first one;
                    // "second" has a directory of its own and so needs another context.
                    create_webview_window(handle, "first", scheme_webview(std::nullopt, "first"));
                    create_webview_window(handle, "second", scheme_webview(second, "second"));
                  },
              .driver = [&](RuntimeHandle& handle) {
                for (WindowId id : {0u, 1u}) {
                  std::promise<std::string> promise;
                  (void)handle.webview(id, id).with_webview([&](WebKitWebView* view) {
                    // Allowed is a property of the context, controlled one of the webview. Both go
                    // into one line, so a single expectation pins the pair, such as "context 0:
                    // allowed controlled".
                    bool allowed = webkit_web_context_is_automation_allowed(webkit_web_view_get_context(view));
                    bool controlled = webkit_web_view_is_controlled_by_automation(view);
                    promise.set_value(std::string(allowed ? "allowed" : "not allowed") +
                                      (controlled ? " controlled" : " not controlled"));
                  });
                  // Waits for this webview's answer before the next turn, since the promise lives
                  // for one turn only.
                  say("context %u: %s", id, promise.get_future().get().c_str());
                }
                (void)handle.request_exit(0);
              }},
             set_automation);
}

TEST(WebviewContext, AutomationOnlyOnTheFirstContextAndOnlyForExactlyTrue) {
  auto on = automation_with("true");
  EXPECT_TRUE(contains(on, "context 0: allowed controlled")) << testing::PrintToString(on);
  EXPECT_TRUE(contains(on, "context 1: not allowed not controlled"));
  // Near misses: another case, other common words for yes, and no variable at all. The cast gives
  // the null the same type as the strings, without which the list's element type could not be
  // deduced.
  for (const char* value : {"TRUE", "1", "yes", static_cast<const char*>(nullptr)}) {
    auto off = automation_with(value);
    EXPECT_TRUE(contains(off, "context 0: not allowed not controlled")) << (value ? value : "unset");
    EXPECT_TRUE(contains(off, "context 1: not allowed not controlled")) << (value ? value : "unset");
  }
}

}  // namespace
}  // namespace veloro::test
