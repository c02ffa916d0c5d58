/*
 * Evaluates a script through the runtime's dispatcher for this webview, wrapping a failure there
 * as a runtime error.
 */
#include "core/window.hpp"
#include "runtime/webview/webview_dispatcher.hpp"

namespace veloro {

Result<void> Webview::eval(std::string script) const {
  auto evaluated = state_->app.runtime().webview(state_->window_id, state_->id).evaluate_script(std::move(script));
  if (!evaluated) return std::unexpected(Error::runtime(evaluated.error()));
  return {};
}

}  // namespace veloro
