#pragma once
// Runs a scenario child on a private X server: the child's DISPLAY names it,
// so the windows it makes and the pointer it moves stay there. Include last:
// it brings in the X11 headers of private_display.hpp.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "loop_driver.hpp"
#include "support/scenario.hpp"
#include "private_display.hpp"

namespace veloro::test {

inline ScenarioResult run_scenario_on(const PrivateDisplay& display, const std::function<void()>& body,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  std::string name = display.name();
  return run_scenario(
      [&] {
        ::setenv("DISPLAY", name.c_str(), 1);
        body();
      },
      timeout);
}

// Runs the loop script on the display; the scenario must end on its own with status 0.
inline ScenarioResult run_loop_on(const PrivateDisplay& display, LoopScript script) {
  auto result = run_scenario_on(display, [&] { run_loop_script(std::move(script)); });
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return result;
}

}  // namespace veloro::test
