// Scripts in a real webview: document-start scripts in order and by frame,
// the window.ipc bridge reaching the IPC handler, and scripts evaluated
// before the first commit waiting for it.
#include <gtest/gtest.h>

#include "support/scenario.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// The child's printed lines are the only result handed back, so each fact a test checks has to be
// printed by its handlers. A timeout or a bad exit status is recorded as a failure without
// stopping the test, which then goes on to check the lines it has.
std::vector<std::string> run(LoopScript script) {
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The keys are paths. One of them must be "/", since that is the address the webview opens first.
WebviewAttributes page(std::map<std::string, Page> pages) {
  WebviewAttributes attributes;
  attributes.url = "vtest://localhost/";
  attributes.schemes["vtest"] = page_scheme(std::move(pages));
  return attributes;
}

TEST(WebviewScripts, ScriptsEvaluatedBeforeTheFirstCommitRunOnceAtItInOrder) {
  auto out = run({.on_ready =
                      [](RuntimeHandle& handle) {
                        WebviewAttributes attributes;
                        attributes.url = "vtest://localhost/";
                        // The page answers late, so the scripts below are sent long before the commit
                        // (the delay is the subject here, nothing waits on it).
                        attributes.schemes["vtest"] = [](const std::string&, SchemeRequest, SchemeResponder responder) {
                          // The handler returns at once and the thread keeps the responder, so the
                          // loop stays free to take the scripts below while the page is
                          // outstanding.
                          std::thread([responder = std::move(responder)]() mutable {
                            std::this_thread::sleep_for(700ms);
                            SchemeResponse response;
                            std::string body = "<title>late</title>";
                            response.headers = {{"Content-Type", "text/html"}};
                            response.body.assign(body.begin(), body.end());
                            responder.respond(std::move(response));
                          }).detach();
                        };
                        // The ids come from the creation itself, so the scripts can be sent from
                        // within this callback, with the response still 700 ms away.
                        auto ids = create_webview_window(handle, "main", std::move(attributes));
                        auto webview = handle.webview(ids.window, ids.webview);
                        // Each script appends its letter, creating the list if it is missing, so
                        // both order and repetition stay visible: running "a" twice would leave a,
                        // a, b, c. A script run too early, in the document that the commit
                        // replaces, would lose its letter.
                        for (const char* name : {"a", "b", "c"}) {
                          (void)webview.evaluate_script(std::string("window.order = (window.order || []).concat('") +
                                                        name + "')");
                        }
                        (void)webview.evaluate_script_with_callback(
                            // The address, not the title: at the commit the body may not be parsed yet.
                            "location.pathname + ' ' + window.order.join('')",
                            [](std::string json) { say("pending callback got %s", json.c_str()); });
                      },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    // Waiting for the finished document puts the evaluations below after the
                    // commit, which the last one needs to test the direct route.
                    if (!eval_until(webview, "document.readyState", "\"complete\"")) say("never loaded");
                    say("order %s", eval(webview, "window.order").value_or("?").c_str());
                    // After the commit evaluation is direct.
                    say("direct %s", eval(webview, "window.order.length + 1").value_or("?").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "order [\"a\",\"b\",\"c\"]")) << testing::PrintToString(out);
  // The callback script was sent last, so it must see all three letters: the path "/", a space and
  // the joined "abc". It also proves that a callback survives the wait for the commit.
  EXPECT_TRUE(contains(out, "pending callback got \"/ abc\""));
  // Three entries plus one. A script that ran a second time would raise the number.
  EXPECT_TRUE(contains(out, "direct 4"));
}

TEST(WebviewScripts, EvaluationResultsArriveAsJson) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", page({{"/", {.body = "<p>x</p>"}}})); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.readyState", "\"complete\"");
                    // The object is wrapped in parentheses because a leading brace would be parsed
                    // as a block. The last two entries have no value to convert.
                    for (const char* script : {"1 + 1", "'text'", "({a: [1, true, null]})", "undefined",
                                               "throw new Error('boom')"}) {
                      // The brackets make an empty result visible and keep it apart from "no
                      // answer", which means that the evaluation gave nothing back at all.
                      say("%s => [%s]", script, eval(webview, script).value_or("no answer").c_str());
                    }
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "1 + 1 => [2]"));
  EXPECT_TRUE(contains(out, "'text' => [\"text\"]"));
  EXPECT_TRUE(contains(out, "({a: [1, true, null]}) => [{\"a\":[1,true,null]}]"));
  // An undefined result and a thrown error both arrive as an empty string, not as null, so a
  // caller cannot tell the two apart from the result.
  EXPECT_TRUE(contains(out, "undefined => []"));
  EXPECT_TRUE(contains(out, "throw new Error('boom') => []"));
}

TEST(WebviewScripts, IpcMessagesReachTheHandlerWithThePageUrl) {
  auto out = run({.on_ready =
                      [](RuntimeHandle& handle) {
                        auto attributes = page({{"/", {.body = "<title>ipc</title>"}}});
                        // A message takes the form of a request: the posted text is the body and
                        // the URI is the address of the page that sent it.
                        attributes.ipc_handler = [](SchemeRequest request) {
                          say("ipc %s %s [%s]", request.method.c_str(), request.uri.c_str(),
                              std::string(request.body.begin(), request.body.end()).c_str());
                        };
                        create_webview_window(handle, "main", std::move(attributes));
                      },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"ipc\"");
                    // The number shows that a message which is not a string is delivered as its
                    // text, "42". The final 0 gives the evaluation a plain result.
                    eval(webview, "window.ipc.postMessage('hello'); window.ipc.postMessage(42); 0");
                    // The bridge cannot be replaced by the page.
                    say("bridge %s", eval(webview, "window.ipc = null; Object.isFrozen(window.ipc) && typeof "
                                                   "window.ipc.postMessage").value_or("?").c_str());
                    // The condition is never true, so this is a pause of 500 ms. Messages reach
                    // the handler separately from the evaluation's result, and an exit requested
                    // at once could end the loop before they are printed.
                    wait_until([] { return false; }, 500ms);
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "ipc GET vtest://localhost/ [hello]")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "ipc GET vtest://localhost/ [42]"));
  // The && passes on the type only if the object is frozen; otherwise the line would read false.
  // Had the assignment of null taken effect, reading postMessage would throw and the result would
  // be empty.
  EXPECT_TRUE(contains(out, "bridge \"function\""));
}

TEST(WebviewScripts, InitializationScriptsRunAtDocumentStartInOrderAndByFrame) {
  auto out = run({.on_ready =
                      [](RuntimeHandle& handle) {
                        // The inline script takes a copy while the page is being parsed, so
                        // window.seen holds just what ran before the page's own first script;
                        // anything later would be missing from it.
                        auto attributes = page({{"/", {.body = "<script>window.seen = window.trace.slice()</script>"
                                                               "<iframe src='vtest://localhost/frame'></iframe>"}},
                                                {"/frame", {.body = "<p>frame</p>"}}});
                        // The flag limits a script to the top frame. The second script therefore
                        // has to create the list itself, since in the iframe the first one has not
                        // run. The third records whether the bridge already exists at document
                        // start.
                        attributes.scripts = {
                            {"window.trace = ['top only']", true},
                            {"window.trace = (window.trace || []).concat('every frame')", false},
                            {"window.trace.push(typeof window.ipc)", true},
                        };
                        create_webview_window(handle, "main", std::move(attributes));
                      },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.readyState", "\"complete\"");
                    say("top %s", eval(webview, "window.seen").value_or("?").c_str());
                    // The iframe is waited for by its own list, and the double negation turns
                    // whatever is found into true or false for the JSON comparison. The page can
                    // read into the frame because both share scheme and host.
                    eval_until(webview, "!!(frames[0] && frames[0].trace)", "true");
                    say("frame %s", eval(webview, "frames[0].trace").value_or("?").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "top [\"top only\",\"every frame\",\"object\"]")) << testing::PrintToString(out);
  // Only the unrestricted script left a trace here; a top-only script running in the frame would
  // add an entry.
  EXPECT_TRUE(contains(out, "frame [\"every frame\"]"));
}

}  // namespace
}  // namespace veloro::test
