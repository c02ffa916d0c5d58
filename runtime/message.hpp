#pragma once
// Messages: the unit of work that other threads hand to the main thread.
#include <any>
#include <cstdint>
#include <functional>
#include <variant>

#include "runtime/native_events.hpp"
#include "runtime/runtime_error.hpp"
#include "runtime/window_store.hpp"

namespace veloro::runtime {

struct RuntimeContext;

using WindowTask = std::move_only_function<void(WindowRecord&)>;
using WebviewTask = std::move_only_function<void(WindowRecord&, WebviewRecord&)>;
// The context is passed by pointer: the library's move_only_function needs complete
// types for reference parameters, and the context includes this header.
using WindowBuild = std::move_only_function<RuntimeResult<WindowRecord>(RuntimeContext*)>;
using WebviewBuild = std::move_only_function<RuntimeResult<WebviewRecord>(RuntimeContext*, WindowRecord&)>;

namespace message {
// Runs a callback on the main thread.
struct Task { std::move_only_function<void()> run; };
// Asks the loop to end; the code travels only in the ExitRequested run event.
struct RequestExit { int32_t code = 0; };
// A window message: carried out against the window's record when it exists.
struct Window { WindowId id; WindowTask task; };
struct CloseWindow { WindowId id; };
struct DestroyWindow { WindowId id; };
// A webview message: carried out against the webview's record when it exists.
struct Webview { WindowId window; WebviewId webview; WebviewTask task; };
// Queued by the webview layer: drag and drop over a child webview.
struct WebviewEvent { WindowId window; WebviewId webview; runtime::WebviewEvent event; };
// Queued by the webview layer: drag and drop over a window's content webview.
struct SyntheticWindowEvent { WindowId window; WindowEvent event; };
struct CreateWindow { WindowId id; WindowBuild build; };
struct CreateWebview { WindowId window; WebviewBuild build; };
struct User { std::any value; };
}  // namespace message

using Message = std::variant<message::Task, message::RequestExit, message::Window, message::CloseWindow,
                             message::DestroyWindow, message::Webview, message::WebviewEvent,
                             message::SyntheticWindowEvent, message::CreateWindow, message::CreateWebview,
                             message::User>;

}  // namespace veloro::runtime
