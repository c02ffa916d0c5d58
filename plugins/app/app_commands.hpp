#pragma once
// The app plugin's commands: what the page may ask about the application
// (name, versions, identifier, packaging, default icon) and the few
// application-wide actions, most of which have nothing to do on Linux.
#include <cstdint>
#include <memory>

#include "ipc/routing/command_table.hpp"
#include "plugins/image/image.hpp"
#include "runtime/geometry.hpp"

namespace veloro::plugins::app {

// The framework's version, as pages are told it.
inline constexpr const char* kFrameworkVersion = "2.11.5";

ipc::CommandTable app_commands();

// A fresh copy of the default window icon as an image resource, or nothing
// when the application has none (no pixels).
std::shared_ptr<image::Image> default_icon_copy(const runtime::Icon& icon);

}  // namespace veloro::plugins::app
