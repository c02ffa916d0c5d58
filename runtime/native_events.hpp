#pragma once
// Window events, webview events and the run events handed up to the core.
#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/geometry.hpp"

namespace veloro::runtime {

// The receiving end of a "may I?" question (close requested, exit requested):
// any holder may answer Prevent; the asker reads the answer once the
// callbacks have returned, without waiting.
class PreventSignal {
 public:
  PreventSignal() : prevented_(std::make_shared<std::atomic<bool>>(false)) {}
  void prevent() const { prevented_->store(true); }
  bool prevented() const { return prevented_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> prevented_;
};

namespace window_event {
struct Resized { PhysicalSize size; };
struct Moved { PhysicalPosition position; };
struct CloseRequested { PreventSignal signal; };
struct Destroyed {};
struct Focused { bool focused; };
struct ScaleFactorChanged { double scale_factor; PhysicalSize new_inner_size; };
struct ThemeChanged { Theme theme; };
struct DragEnter { std::vector<std::string> paths; PhysicalPosition position; };
struct DragOver { PhysicalPosition position; };
struct DragDrop { std::vector<std::string> paths; PhysicalPosition position; };
struct DragLeave {};
}  // namespace window_event

using WindowEvent = std::variant<window_event::Resized, window_event::Moved, window_event::CloseRequested,
                                 window_event::Destroyed, window_event::Focused, window_event::ScaleFactorChanged,
                                 window_event::ThemeChanged, window_event::DragEnter, window_event::DragOver,
                                 window_event::DragDrop, window_event::DragLeave>;

// Drag and drop over a child webview arrives as a webview event.
using WebviewEvent = std::variant<window_event::DragEnter, window_event::DragOver, window_event::DragDrop,
                                  window_event::DragLeave>;

namespace run_event {
struct Ready {};
struct Resumed {};
struct MainEventsCleared {};
struct Window { std::string label; WindowEvent event; };
struct Webview { std::string label; WebviewEvent event; };
struct ExitRequested { std::optional<int32_t> code; PreventSignal signal; };
struct Exit {};
struct User { std::any value; };
}  // namespace run_event

using RunEvent = std::variant<run_event::Ready, run_event::Resumed, run_event::MainEventsCleared, run_event::Window,
                              run_event::Webview, run_event::ExitRequested, run_event::Exit, run_event::User>;

}  // namespace veloro::runtime
