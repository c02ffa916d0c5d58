#pragma once
// Handing a URL or a path to the desktop: the commands that can open it,
// and starting them until one starts.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace veloro::plugins::opener {

// One program to start for an open request, and the ordered candidates.
struct LaunchCommand {
  std::string program;  // a name looked up on PATH, or a path
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // added to the inherited environment

  bool operator==(const LaunchCommand&) const = default;
};

// What the Windows side needs under WSL.
struct WslSession {
  std::string distro;  // WSL_DISTRO_NAME
  std::string wslenv;  // WSLENV as inherited ("" when unset)
};

// The variable that carries the target to PowerShell, so the target never
// becomes part of a command text that PowerShell parses.
inline constexpr const char* kWslTargetVariable = "VELORO_OPENER_TARGET";

// The programs to try in order: the named program alone; otherwise, under
// WSL, PowerShell's Start-Process first, then xdg-open, gio open,
// gnome-open and kde-open. A target beginning with "-" is written "./"
// followed by the target wherever a program could read it as an option
// (kde-open gets it unchanged after "--").
std::vector<LaunchCommand> launch_candidates(const std::string& target, const std::optional<std::string>& with,
                                             const std::optional<WslSession>& wsl);

// A Linux path in a form Windows can open: drive mounts (/mnt/c/...) become
// drive paths (C:\...), other absolute paths go through the distribution's
// network share (\\wsl.localhost\<distro>\...). Anything else (URLs,
// relative paths) is returned unchanged.
std::string windows_form(const std::string& target, const std::string& distro);

// The WSL session of this process, read once: present when WSL_DISTRO_NAME
// is set and not empty.
const std::optional<WslSession>& current_wsl_session();

// Hands a URL or a path to the desktop.

// Starts the candidates of `launch_candidates` in order, for this process's
// WSL session; the first that starts wins and its exit status is never
// looked at. When none starts, the error of the last attempt.
Result<void> open_target(const std::string& target, const std::optional<std::string>& with);

// The same for a given WSL session (none: not under WSL).
Result<void> open_target_in(const std::string& target, const std::optional<std::string>& with,
                            const std::optional<WslSession>& wsl);

}  // namespace veloro::plugins::opener
