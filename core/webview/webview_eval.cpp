/*
 * Passes scripts to the runtime through a dispatcher, either for separate evaluation or gathered
 * with others, and wraps runtime failures in the framework's own error type.
 */
#include "core/window/window.hpp"
#include "core/webview/coalesced_eval.hpp"
#include "runtime/webview/webview_dispatcher.hpp"

namespace veloro {

// Built anew on each call from the window and webview ids the object reports at that moment.
runtime::WebviewDispatcher Webview::dispatcher() const { return state_->app.runtime().webview(window_id(), id()); }

Result<void> Webview::eval(std::string script) const {
  auto evaluated = dispatcher().evaluate_script(std::move(script));
  if (!evaluated) return std::unexpected(Error::runtime(evaluated.error()));
  return {};
}

Result<void> eval_coalesced(const Webview& webview, std::string script) {
  auto evaluated = webview.dispatcher().evaluate_coalesced(std::move(script));
  if (!evaluated) return std::unexpected(Error::runtime(evaluated.error()));
  return {};
}

}  // namespace veloro
