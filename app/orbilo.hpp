#pragma once
// The Orbilo application layer.
#include <functional>
#include <optional>
#include <string>

#include "core/context.hpp"
#include "runtime/webview/permission_policy.hpp"

namespace orbilo {

// Starts Orbilo: builder, opener plugin, compiled-in context, run. Never
// returns; a failed start-up ends with the French start-up message.
[[noreturn]] void run();

// The same with another compiled-in context (tests use it to reach the
// start-up failure paths).
[[noreturn]] void run_with(const std::function<veloro::Context()>& make_context);

// What pages may ask for: notifications for the hosted client, camera and
// microphone after a question in French, nothing else.
veloro::runtime::PermissionPolicy permission_policy();

// The holding page, shown in place of the hosted web client when it cannot be reached.
std::optional<std::string> holding_page(const veloro::Context& context);

}  // namespace orbilo
