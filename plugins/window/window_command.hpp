#pragma once
// The one way from a window command to its window: pick the target, read
// the arguments on the dispatching thread, then run the operation as a task
// on a worker, where a getter may wait for the main thread.
//
//   table.spawned("is_maximized", on_window(&Dispatcher::is_maximized));
//   table.spawned("set_title", with_value<std::string>(args::read_string, &Dispatcher::set_title));
#include <functional>
#include <type_traits>

#include "core/error.hpp"
#include "core/window/window.hpp"
#include "ipc/args/args.hpp"
#include "ipc/reply/replies.hpp"
#include "ipc/routing/command_table.hpp"
#include "plugins/window/window_json.hpp"
#include "runtime/window/window_dispatcher.hpp"

namespace veloro::plugins::window {

using Dispatcher = runtime::WindowDispatcher;
using Prepare = ipc::CommandTable::Prepare;
using Task = ipc::CommandTable::Task;

// The window a command acts on: the caller's own window when the argument
// `key` is absent or empty, otherwise the one registered under that label
// ("window not found").
Result<Window> target_window(const CommandCall& call, std::string_view key = "label");

// A runtime or framework result as the page's reply: the value as JSON (null
// for none), or "runtime error: …" / the error's own message.
template <class T>
ipc::CallReply reply(const runtime::RuntimeResult<T>& result) {
  if (!result) return ipc::failure(Error::runtime(result.error()));
  if constexpr (std::is_void_v<T>) {
    return ipc::success(nullptr);
  } else {
    return ipc::success(to_json(*result));
  }
}
template <class T>
ipc::CallReply reply(const Result<T>& result) {
  if (!result) return ipc::failure(result.error());
  if constexpr (std::is_void_v<T>) {
    return ipc::success(nullptr);
  } else {
    return ipc::success(to_json(*result));
  }
}

// A command that takes nothing but `label`: `op(dispatcher)` on a worker.
template <class Op>
Prepare on_window(Op op) {
  return [op](CommandCall& call) -> Result<Task> {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    return Task([op, dispatcher = window->dispatcher()] { return reply(std::invoke(op, dispatcher)); });
  };
}

// A command that also takes `value`, read with `read`: `op(dispatcher, value)`.
template <class T, class ReadFn, class Op>
Prepare with_value(ReadFn read, Op op) {
  return [read, op](CommandCall& call) -> Result<Task> {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    auto value = ipc::args::required<T>(call, "value", read);
    if (!value) return std::unexpected(value.error());
    return Task([op, dispatcher = window->dispatcher(), value = std::move(*value)]() mutable {
      return reply(std::invoke(op, dispatcher, std::move(value)));
    });
  };
}

// The same for a `value` that may be null (or absent): `op(dispatcher, optional)`.
template <class T, class ReadFn, class Op>
Prepare with_optional_value(ReadFn read, Op op) {
  return [read, op](CommandCall& call) -> Result<Task> {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    auto value = ipc::args::optional<T>(call, "value", read);
    if (!value) return std::unexpected(value.error());
    return Task([op, dispatcher = window->dispatcher(), value = std::move(*value)]() mutable {
      return reply(std::invoke(op, dispatcher, std::move(value)));
    });
  };
}

}  // namespace veloro::plugins::window
