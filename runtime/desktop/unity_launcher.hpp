#pragma once
// Launcher progress and badge counts through the Unity launcher API.
//
// The library is loaded on first use from "libunity.so.4", "libunity.so.6"
// or "libunity.so.9", whichever loads first; without it, without a known
// desktop file name, or on a desktop where Unity is not running, every call
// does nothing. Application-wide; main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/geometry.hpp"

namespace veloro::runtime {

void set_launcher_progress(const ProgressBarState& state);
void set_launcher_badge(std::optional<int64_t> count, std::optional<std::string> desktop_filename);

// Whether one of the library's versions could be loaded (for diagnostics and tests).
bool unity_library_available();

}  // namespace veloro::runtime
