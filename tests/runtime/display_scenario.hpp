#pragma once
// Runs a scenario child on a private X server: the child's DISPLAY names it,
// so the windows it makes and the pointer it moves stay there. Include last:
// it brings in the X11 headers of private_display.hpp.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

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

// Runs a LoopScript of loop_driver.hpp on the display; the scenario must end
// on its own with status 0. (A template, so that this header does not bring
// in the loop driver, whose names clash with the core's in page tests.)
template <class Script>
ScenarioResult run_loop_on(const PrivateDisplay& display, Script script) {
  auto result = run_scenario_on(display, [&] { run_loop_script(std::move(script)); });
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return result;
}

}  // namespace veloro::test
