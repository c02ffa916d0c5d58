#pragma once
// Failures reported by the runtime. The core wraps them in its own runtime
// error kind ("runtime error: " + message).
#include <expected>
#include <string>

namespace veloro::runtime {

struct RuntimeError {
  // Why it failed, for callers that react differently: the operation itself
  // failed; the loop no longer takes messages; or the main thread dropped
  // the request unanswered (its window or webview is gone, the loop ended).
  enum class Cause { Failed, LoopClosed, Unanswered };
  std::string message;
  Cause cause = Cause::Failed;
};

template <class T>
using RuntimeResult = std::expected<T, RuntimeError>;

namespace errors {
inline RuntimeError create_window() { return {"failed to create window"}; }
inline RuntimeError create_webview(const std::string& why) { return {"failed to create webview: " + why}; }
inline RuntimeError send_message() { return {"failed to send message to the webview", RuntimeError::Cause::LoopClosed}; }
inline RuntimeError receive_message() {
  return {"failed to receive message from webview", RuntimeError::Cause::Unanswered};
}
inline RuntimeError get_monitor() { return {"failed to get monitor"}; }
inline RuntimeError cursor_position() { return {"failed to get cursor position"}; }
inline RuntimeError loop_closed() { return {"the event loop has been closed", RuntimeError::Cause::LoopClosed}; }
inline RuntimeError invalid_proxy_url() { return {"Invalid proxy url"}; }
inline RuntimeError webview_runtime_missing() {
  return {"Could not find the webview runtime, make sure it is installed"};
}
}  // namespace errors

}  // namespace veloro::runtime
