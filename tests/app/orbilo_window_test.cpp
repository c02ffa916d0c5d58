// Orbilo itself, driven from outside like a user with a window manager would:
// one window titled "Orbilo", 1280 x 820, centred, never below 900 x 600, and
// closing it ends the program with status 0 after the expected run events.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/program_sandbox.hpp"
#include "support/scenario.hpp"
#include "support/x11_client.hpp"

using namespace veloro;
using namespace std::chrono_literals;

using Sandbox = test::ProgramSandbox;

TEST(Orbilo, OpensOneCentredWindowAndEndsWithStatusZeroWhenClosed) {
  test::X11Client x11;
  ASSERT_TRUE(x11.connected()) << "needs an X display (run under xvfb-run)";
  Sandbox sandbox;
  std::optional<test::X11Window> seen;
  size_t titled = 0;
  auto result = test::run_program(test::binary_dir() + "/app/orbilo", {}, sandbox.env(), 60s, [&](int pid) {
    seen = x11.wait_for("Orbilo", pid, 15s);
    if (!seen) return;
    // A second window would outlive this one's close and keep the program
    // running: the program's end within the timeout below shows there was none.
    for (const auto& window : x11.top_level_windows()) titled += window.viewable && window.title == "Orbilo" && window.pid == pid;
    x11.request_close(seen->id);
  });
  ASSERT_TRUE(seen) << result.err;
  EXPECT_EQ(titled, 1u);
  EXPECT_EQ(seen->width, 1280u);
  EXPECT_EQ(seen->height, 820u);
  EXPECT_EQ(seen->x, (x11.screen_width() - 1280) / 2);
  EXPECT_EQ(seen->y, (x11.screen_height() - 820) / 2);
  EXPECT_EQ(seen->min_width, 900);
  EXPECT_EQ(seen->min_height, 600);
  ASSERT_FALSE(result.timed_out) << result.err;
  EXPECT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST(Orbilo, RunEventsOfACloseArriveInOrder) {
  struct Case {
    const char* mode;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {"close", {"Window(main,CloseRequested)", "Window(main,Destroyed)", "ExitRequested(none)", "Exit"}},
      // A prevented exit keeps the process alive without a window until the next request.
      {"prevent-exit",
       {"Window(main,CloseRequested)", "Window(main,Destroyed)", "ExitRequested(none)", "ExitRequested(3)", "Exit"}},
  };
  for (const auto& c : cases) {
    Sandbox sandbox;
    auto result = test::run_program(test::binary_dir() + "/tests/app/run_events_app", {c.mode}, sandbox.env(), 60s);
    ASSERT_FALSE(result.timed_out) << c.mode << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << c.mode << result.err;
    std::vector<std::string> events;
    for (const auto& line : test::lines(result.out)) {
      if (line.rfind("Window(main,Resized", 0) == 0 || line.rfind("Window(main,Moved", 0) == 0 ||
          line.rfind("Window(main,Focused", 0) == 0 || line.rfind("Window(main,Blurred", 0) == 0) {
        continue;  // geometry and focus events come and go with the display
      }
      events.push_back(line);
    }
    ASSERT_GE(events.size(), c.tail.size() + 2) << result.out;
    EXPECT_EQ(events[0], "Resumed");
    EXPECT_EQ(events[1], "Ready");
    EXPECT_EQ(events[2], "windows=1 webviews=1");
    std::vector<std::string> tail(events.end() - static_cast<long>(c.tail.size()), events.end());
    EXPECT_EQ(tail, c.tail) << c.mode << "\n" << result.out;
  }
}
