#pragma once
// Drives a real runtime loop from a worker thread, the way the core's
// commands do: the child process's main thread runs the loop, a driver
// thread sends messages and waits for answers. Used inside run_scenario
// children only: the loop ends the process's GTK life.
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "support/say.hpp"
#include "support/scenario.hpp"
#include "runtime/runtime.hpp"
#include "runtime/window/window_dispatcher.hpp"

namespace veloro::test {

using namespace std::chrono_literals;

// Waits until `condition` (which may send getters) holds or `timeout` passes:
// the support's one bounded condition wait.
template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout = 5s) {
  return wait_for_condition(condition, timeout);
}

// The name of a run event as the scenarios print it ("CloseRequested", "Exit", ...).
inline std::string describe(const runtime::RunEvent& event) {
  using namespace runtime;
  if (std::holds_alternative<run_event::Ready>(event)) return "Ready";
  if (std::holds_alternative<run_event::Exit>(event)) return "Exit";
  if (auto* exit = std::get_if<run_event::ExitRequested>(&event)) {
    return exit->code ? "ExitRequested " + std::to_string(*exit->code) : "ExitRequested none";
  }
  if (auto* window = std::get_if<run_event::Window>(&event)) {
    const char* names[] = {"Resized",   "Moved",    "CloseRequested", "Destroyed", "Focused",  "ScaleFactorChanged",
                           "ThemeChanged", "DragEnter", "DragOver",   "DragDrop",  "DragLeave"};
    return window->label + " " + names[window->event.index()];
  }
  return "";
}

struct LoopScript {
  // On the main thread, at Ready, before the driver starts: typically creates windows.
  std::function<void(runtime::RuntimeHandle&)> on_ready;
  // On a worker thread after Ready. The loop ends when the driver asks for it
  // (request_exit, closing the last window) or when the scenario times out.
  std::function<void(runtime::RuntimeHandle&)> driver;
  // On the main thread, for every run event, after on_ready.
  std::function<void(runtime::RuntimeHandle&, const runtime::RunEvent&)> on_event;
};

// Runs the loop to its end; prints "loop returned N" last.
inline void run_loop_script(LoopScript script) {
  auto runtime = runtime::Runtime::create(std::nullopt, false);
  auto handle = runtime.handle();
  std::thread driver;
  int code = runtime.run_return([&](runtime::RunEvent event) {
    if (std::holds_alternative<runtime::run_event::Ready>(event)) {
      if (script.on_ready) script.on_ready(handle);
      if (script.driver) driver = std::thread([&] { script.driver(handle); });
    }
    if (script.on_event) script.on_event(handle, event);
  });
  if (driver.joinable()) driver.join();
  say("loop returned %d", code);
}

// The window created by the scenario's on_ready.
inline runtime::WindowId create_window(runtime::RuntimeHandle& handle, std::string label,
                                       runtime::WindowAttributes attributes = {}) {
  if (attributes.title.empty()) attributes.title = label;
  auto id = handle.create_window(runtime::PendingWindow{std::move(label), std::move(attributes), {}});
  if (!id) {
    say("create_window failed: %s", id.error().message.c_str());
    std::_Exit(3);
  }
  return *id;
}

// Waits until the window's queued requests so far have been applied: a
// title change is queued behind them and read back.
inline bool settle(const runtime::WindowDispatcher& window) {
  static std::atomic<int> counter{0};
  std::string marker = "settle-" + std::to_string(counter++);
  auto previous = window.title();
  if (!previous || !window.set_title(marker)) return false;
  bool seen = wait_until([&] { return window.title().value_or("") == marker; });
  (void)window.set_title(*previous);
  return seen && wait_until([&] { return window.title().value_or("") == *previous; });
}

}  // namespace veloro::test
