// The loop's close and exit sequences with real windows: what the core sees
// and in which order, who may prevent what, and the order in which messages
// from one thread are carried out.
#include <gtest/gtest.h>

#include "loop_driver.hpp"
#include "support/scenario.hpp"
#include "support/x11_client.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Checks only the time limit and leaves exit status and signal to the caller, so a test that
// expects the process to abort can use it as well; run() adds the check for a clean exit.
ScenarioResult run_raw(LoopScript script) {
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  // Passes the scenario's stderr on to the test's own, so its diagnostics can be read even when
  // the test passes.
  std::fprintf(stderr, "%s", result.err.c_str());
  return result;
}

// Returns the scenario's stdout as lines, which the tests compare as a whole, so an extra, missing
// or reordered line fails. The exit check is an EXPECT, not an ASSERT, so after a bad exit the
// caller still gets the lines to compare.
std::vector<std::string> run(LoopScript script) {
  auto result = run_raw(std::move(script));
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

// Prints the run events that matter to the close and exit sequences.
void print_sequence_events(RuntimeHandle&, const RunEvent& event) {
  // Window events carry the label in front, as in "main CloseRequested", so they are matched
  // anywhere in the text. "ExitRequested" is followed by its code or "none" and is matched as a
  // prefix, while "Exit" must match exactly, since as a prefix it would also match
  // "ExitRequested".
  std::string name = describe(event);
  bool relevant = name.find("CloseRequested") != std::string::npos || name.find("Destroyed") != std::string::npos ||
                  name.rfind("ExitRequested", 0) == 0 || name == "Exit";
  if (relevant) say("%s", name.c_str());
}

// With nobody preventing anything, close() runs the full sequence: the window is asked, then
// destroyed, and the loss of the last window raises an exit request without a code, printed as
// "none".
TEST(LoopLifecycle, ClosingTheOnlyWindowEndsTheLoop) {
  auto out = run({.driver =
                      [](RuntimeHandle& handle) {
                        auto window = handle.window(*handle.create_window(PendingWindow{"main", {.title = "main"}, {}}));
                        settle(window);
                        (void)window.close();
                      },
                  .on_event = print_sequence_events});
  EXPECT_EQ(out, (std::vector<std::string>{"main CloseRequested", "main Destroyed", "ExitRequested none", "Exit",
                                           "loop returned 0"}));
}

TEST(LoopLifecycle, AWindowManagerCloseThatAListenerPreventsIsOfferedAgain) {
  // Counted in the listener and polled from the driver, hence atomic.
  std::atomic<int> offers{0};
  auto out = run({.driver =
                      [&](RuntimeHandle& handle) {
                        // The distinctive name is also what the X11 client searches for below.
                        auto window = handle.window(
                            *handle.create_window(PendingWindow{"wl-prevent-close", {.title = "wl-prevent-close"}, {}}));
                        // The first close request is held back by a listener, as a page that listens for it would.
                        (void)window.add_event_listener([&offers](const WindowEvent& event) {
                          if (auto* close = std::get_if<window_event::CloseRequested>(&event)) {
                            // Only the first offer is refused. The second raises the count to 2,
                            // passes, and the window is destroyed.
                            if (++offers == 1) close->signal.prevent();
                          }
                        });
                        X11Client x11;
                        std::optional<X11Window> found;
                        // The window may show up on the X server only some time after creation, so
                        // the search is repeated and its last result kept in found.
                        wait_until([&] { return (found = x11.find("wl-prevent-close")).has_value(); });
                        // Ends the loop instead of waiting for a close that cannot be sent; the
                        // expected lines are then missing and the test fails.
                        if (!found) return (void)handle.request_exit(1);
                        x11.request_close(found->id);  // WM_DELETE_WINDOW, like a title bar's close button
                        // The second request must not be sent before the first has reached the
                        // listener, or the two offers could not be told apart.
                        wait_until([&] { return offers.load() == 1; });
                        settle(window);
                        say("still there after the prevented close: %s", window.title() ? "yes" : "no");
                        x11.request_close(found->id);
                      },
                  .on_event = print_sequence_events});
  // A prevented close still appears as CloseRequested in the run events; what it lacks is the
  // Destroyed after it.
  EXPECT_EQ(out, (std::vector<std::string>{"wl-prevent-close CloseRequested",
                                           "still there after the prevented close: yes",
                                           "wl-prevent-close CloseRequested", "wl-prevent-close Destroyed",
                                           "ExitRequested none", "Exit", "loop returned 0"}));
}

TEST(LoopLifecycle, PreventingTheLastWindowExitKeepsTheLoopUntilAnExitRequest) {
  // Set in the event callback and polled by the driver.
  std::atomic<bool> exit_prevented{false};
  auto out = run({.driver =
                      [&](RuntimeHandle& handle) {
                        auto window = handle.window(*handle.create_window(PendingWindow{"main", {.title = "main"}, {}}));
                        settle(window);
                        (void)window.close();
                        // The title getter yields no value once the window is gone, which tells
                        // the driver that the close has been carried out.
                        wait_until([&] { return !window.title().has_value(); });
                        // The query is queued behind the prevented exit request: a
                        // loop that ended anyway could not answer it.
                        wait_until([&] { return exit_prevented.load(); });
                        // The reply comes from a closure that the loop has to run. A failed query
                        // has no value and is printed as "no".
                        auto alive = handle.query<bool>([](ReplySender<bool> reply) { reply.send(true); });
                        say("loop alive with no window: %s", alive.value_or(false) ? "yes" : "no");
                        (void)handle.request_exit(0);
                      },
                  .on_event =
                      [&](RuntimeHandle& handle, const RunEvent& event) {
                        print_sequence_events(handle, event);
                        auto* exit = std::get_if<run_event::ExitRequested>(&event);
                        // This tests whether a code is present, not whether it is zero: the later
                        // request_exit(0) carries a code, so it is not prevented and ends the
                        // loop.
                        if (exit && !exit->code) {
                          exit->signal.prevent();  // only the last-window case
                          exit_prevented = true;
                        }
                      }});
  EXPECT_EQ(out, (std::vector<std::string>{"main CloseRequested", "main Destroyed", "ExitRequested none",
                                           "loop alive with no window: yes", "ExitRequested 0", "Exit",
                                           "loop returned 0"}));
}

// Uses run_scenario directly, because run_loop_script would not let Runtime::run end the process.
// The 5 is visible in the ExitRequested event, while the process status is expected to be 0.
TEST(LoopLifecycle, RequestExitCarriesItsCodeButTheProcessEndsWithZero) {
  // Runtime::run ends the process itself, with the loop's exit code.
  auto result = run_scenario(
      [] {
        auto runtime = Runtime::create(std::nullopt, false);
        auto handle = runtime.handle();
        // The lambda keeps its own copy of the handle and is mutable because print_sequence_events
        // takes a non-const reference.
        runtime.run([handle](RunEvent event) mutable {
          print_sequence_events(handle, event);
          if (std::holds_alternative<run_event::Ready>(event)) {
            create_window(handle, "main");
            (void)handle.request_exit(5);
          }
        });
      },
      60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited) << result.out << result.err;
  EXPECT_EQ(result.status, 0);
  // The window is still open when the exit is requested, yet neither CloseRequested nor Destroyed
  // is expected for it.
  EXPECT_EQ(lines(result.out), (std::vector<std::string>{"ExitRequested 5", "Exit"}));
}

// Unlike close(), destroy() raises no CloseRequested, so a listener has no chance to prevent it.
// Losing the last window still leads to the exit request.
TEST(LoopLifecycle, DestroyReleasesTheWindowWithoutAsking) {
  auto out = run({.driver =
                      [](RuntimeHandle& handle) {
                        auto window = handle.window(*handle.create_window(PendingWindow{"main", {.title = "main"}, {}}));
                        settle(window);
                        (void)window.destroy();
                      },
                  .on_event = print_sequence_events});
  EXPECT_EQ(out, (std::vector<std::string>{"main Destroyed", "ExitRequested none", "Exit", "loop returned 0"}));
}

TEST(LoopLifecycle, CloseAndDestroyFromTheMainThreadAreQueuedToo) {
  auto out = run({.on_ready =
                      [](RuntimeHandle& handle) {
                        auto first = handle.window(create_window(handle, "first"));
                        auto second = handle.window(create_window(handle, "second"));
                        // On the main thread these must not run inside the caller: they need the loop.
                        (void)first.close();
                        (void)second.destroy();
                        // Both titles can still be read after close() and destroy() returned,
                        // which shows that neither has taken effect yet.
                        say("returned before any event: %s", first.title() && second.title() ? "yes" : "no");
                      },
                  .on_event = print_sequence_events});
  // The queued calls are carried out in call order, and the exit request comes only after the
  // second window is gone too.
  EXPECT_EQ(out, (std::vector<std::string>{"returned before any event: yes", "first CloseRequested",
                                           "first Destroyed", "second Destroyed", "ExitRequested none", "Exit",
                                           "loop returned 0"}));
}

TEST(LoopLifecycle, ATaskFromAWorkerRunsAfterThatWorkersEarlierMessages) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"main", {.title = "main"}, {}}));
    // Shared ownership keeps the log alive for the queued closures, which may run after the driver
    // has returned.
    auto log = std::make_shared<std::vector<std::string>>();  // main thread only
    // Alternates two kinds of message, window actions and plain tasks. If each kind kept only its
    // own order, the log could read "window 0;window 1;task 0;" instead of alternating.
    for (int i = 0; i < 5; ++i) {
      (void)window.act([log, i](NativeWindow&) { log->push_back("window " + std::to_string(i)); });
      (void)handle.run_on_main_thread([log, i] { log->push_back("task " + std::to_string(i)); });
    }
    (void)window.set_enabled(false);
    (void)handle.run_on_main_thread([log, window] {
      // Directly on the main thread: the earlier setter has already run.
      log->push_back(std::string("enabled ") + (window.is_enabled().value_or(true) ? "yes" : "no"));
      std::string joined;
      for (const auto& entry : *log) joined += entry + ";";
      say("%s", joined.c_str());
    });
    (void)handle.request_exit(0);
  }});
  // "enabled no" shows that the setter ran before the last task; a getter that failed would fall
  // back to true and print "yes".
  EXPECT_EQ(out, (std::vector<std::string>{"window 0;task 0;window 1;task 1;window 2;task 2;window 3;task 3;window "
                                           "4;task 4;enabled no;",
                                           "loop returned 0"}));
}

TEST(LoopLifecycle, MessagesAfterTheLoopEndedFail) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"main", {.title = "main"}, {}}));
    (void)handle.request_exit(0);
    // Once the loop has ended the queue refuses everything.
    wait_until([&] { return !handle.run_on_main_thread([] {}).has_value(); });
    // A getter, a setter and a close are each tried, since all three have to report the refusal as
    // an error instead of waiting for an answer.
    auto title = window.title();
    auto set = window.set_title("late");
    auto close = window.close();
    say("getter: %s", title ? "answered" : title.error().message.c_str());
    say("setter: %s", set ? "ok" : set.error().message.c_str());
    say("close: %s", close ? "ok" : close.error().message.c_str());
  }});
  EXPECT_EQ(out, (std::vector<std::string>{"getter: failed to send message to the webview",
                                           "setter: failed to send message to the webview",
                                           "close: failed to send message to the webview", "loop returned 0"}));
}

// The window store belongs to the main thread: touching it from another
// thread ends the program at once, naming what was touched.
TEST(LoopLifecycle, TheWindowStoreOffTheMainThreadEndsTheProgramByName) {
  // Uses run_raw because this process is meant to die from a signal, which run() would report as a
  // failure. The driver makes the call from its own thread.
  auto result = run_raw({.driver = [](RuntimeHandle& handle) {
    (void)handle.context().find_window(0);
    say("still running");
    (void)handle.request_exit(0);
  }});
  EXPECT_FALSE(result.exited) << result.out << result.err;
  EXPECT_EQ(result.signal, SIGABRT) << result.out << result.err;
  // The line after the call must not be reached, so the abort happens inside find_window.
  EXPECT_EQ(result.out.find("still running"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("veloro: the window store was called off the main thread"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace veloro::test
