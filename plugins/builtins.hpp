#pragma once
// The framework as a whole: an application builder with every built-in
// plugin, the bridge and the channel plugin wired in.
#include "core/app/app_builder.hpp"

namespace veloro {

BuiltinParts builtin_parts();

// AppBuilder::create with the built-in parts.
AppBuilder app_builder();

}  // namespace veloro
