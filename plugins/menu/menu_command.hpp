#pragma once
// What most menu commands share: the object named by `rid` and `kind`, the
// channel map, and the kind check of operations not every kind has.
#include "ipc/args/args.hpp"
#include "ipc/reply/replies.hpp"
#include "plugins/menu/menu_build.hpp"

namespace veloro::plugins::menu {

namespace args = ipc::args;

inline Result<layer::Kind> kind_argument(const CommandCall& call) {
  return args::required<layer::Kind>(call, "kind", read_kind);
}

// The object under `rid`, looked up as `kind` (the `kind` argument when absent).
inline Result<MenuPtr> target(const CommandCall& call, std::optional<layer::Kind> kind = std::nullopt) {
  auto rid = args::required<uint32_t>(call, "rid");
  if (!rid) return std::unexpected(rid.error());
  if (!kind) {
    auto named = kind_argument(call);
    if (!named) return std::unexpected(named.error());
    kind = *named;
  }
  return look_up(call.webview(), *rid, *kind);
}

inline Error unexpected_kind() { return Error::anyhow("unexpected menu item kind"); }

inline Result<std::reference_wrapper<MenuChannels>> channels(const CommandCall& call) {
  return args::state<MenuChannels>(call, "handler");
}

}  // namespace veloro::plugins::menu
