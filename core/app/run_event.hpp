#pragma once
// The application's run events: the runtime's, one for one, plus menu events.
#include <string>
#include <variant>

#include "runtime/native_events.hpp"

namespace veloro {

using runtime::PreventSignal;
using runtime::WindowEvent;
using runtime::WebviewEvent;
namespace window_event = runtime::window_event;

struct MenuEvent {
  std::string id;
};

// The core's user-event type, carried through the runtime opaquely.
struct EventLoopMessage {
  MenuEvent menu_event;
};

namespace run_event {
using runtime::run_event::Exit;
using runtime::run_event::ExitRequested;
using runtime::run_event::MainEventsCleared;
using runtime::run_event::Ready;
using runtime::run_event::Resumed;
using runtime::run_event::Webview;
using runtime::run_event::Window;
struct Menu {
  MenuEvent event;
};
}  // namespace run_event

using RunEvent = std::variant<run_event::Exit, run_event::ExitRequested, run_event::Window, run_event::Webview,
                              run_event::Ready, run_event::Resumed, run_event::MainEventsCleared, run_event::Menu>;

// "Ready", "CloseRequested", ... for traces and tests.
std::string describe(const RunEvent& event);

}  // namespace veloro
