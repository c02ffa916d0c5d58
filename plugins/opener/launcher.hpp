#pragma once
// Hands a URL or a path to the desktop.
#include <optional>
#include <string>

#include "core/error.hpp"
#include "plugins/opener/launch_command.hpp"

namespace veloro::plugins::opener {

// Starts the candidates of `launch_candidates` in order, for this process's
// WSL session; the first that starts wins and its exit status is never
// looked at. When none starts, the error of the last attempt.
Result<void> open_target(const std::string& target, const std::optional<std::string>& with);

// The same for a given WSL session (none: not under WSL).
Result<void> open_target_in(const std::string& target, const std::optional<std::string>& with,
                            const std::optional<WslSession>& wsl);

}  // namespace veloro::plugins::opener
