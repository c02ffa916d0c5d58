#pragma once
// The one way from a webview command to its webview: the caller's own when
// `label` is absent or empty, otherwise the one registered under it
// ("webview not found"); arguments are read on the dispatching thread and the
// operation runs as a task on a worker.
#include "plugins/window/window_command.hpp"
#include "runtime/webview/webview_dispatcher.hpp"

namespace veloro::plugins::webview {

using WebviewDispatcher = runtime::WebviewDispatcher;
using window::Prepare;
using window::Task;
using window::reply;

Result<Webview> target_webview(const CommandCall& call);

// A command that takes nothing but `label`: `op(dispatcher)` on a worker.
template <class Op>
Prepare on_webview(Op op) {
  return [op](CommandCall& call) -> Result<Task> {
    auto webview = target_webview(call);
    if (!webview) return std::unexpected(webview.error());
    return Task([op, dispatcher = webview->dispatcher()] { return reply(std::invoke(op, dispatcher)); });
  };
}

// One that also takes `value`, read with `read` (`optional`: null allowed).
template <class T, bool optional = false, class ReadFn, class Op>
Prepare with_value(ReadFn read, Op op) {
  return [read, op](CommandCall& call) -> Result<Task> {
    auto webview = target_webview(call);
    if (!webview) return std::unexpected(webview.error());
    auto value = [&] {
      if constexpr (optional) {
        return ipc::args::optional<T>(call, "value", read);
      } else {
        return ipc::args::required<T>(call, "value", read);
      }
    }();
    if (!value) return std::unexpected(value.error());
    return Task([op, dispatcher = webview->dispatcher(), value = std::move(*value)]() mutable {
      return reply(std::invoke(op, dispatcher, std::move(value)));
    });
  };
}

}  // namespace veloro::plugins::webview
