#include "plugins/opener/launch_command.hpp"

#include <cctype>
#include <cstdlib>

#include "plugins/opener/detached_spawn.hpp"

namespace veloro::plugins::opener {

namespace {

std::string option_safe(const std::string& target) { return !target.empty() && target.front() == '-' ? "./" + target : target; }

// WSLENV is a colon-separated list, so an inherited "FOO" becomes "FOO:VELORO_OPENER_TARGET" and
// FOO still crosses over.
LaunchCommand powershell(const std::string& target, const WslSession& wsl) {
  // Windows programs see only the Linux variables that WSLENV lists.
  std::string wslenv = wsl.wslenv.empty() ? kWslTargetVariable : wsl.wslenv + ":" + kWslTargetVariable;
  return {"powershell.exe",
          {"-NoProfile", "-NonInteractive", "-Command", std::string("Start-Process -FilePath $env:") + kWslTargetVariable},
          {{kWslTargetVariable, windows_form(target, wsl.distro)}, {"WSLENV", wslenv}}};
}

}  // namespace

std::vector<LaunchCommand> launch_candidates(const std::string& target, const std::optional<std::string>& with,
                                             const std::optional<WslSession>& wsl) {
  // A named program has no fallback, even under WSL, so its failure reaches the caller instead of
  // another program opening the target.
  if (with) return {{*with, {option_safe(target)}, {}}};
  std::vector<LaunchCommand> candidates;
  if (wsl) candidates.push_back(powershell(target, *wsl));
  candidates.push_back({"xdg-open", {option_safe(target)}, {}});
  candidates.push_back({"gio", {"open", option_safe(target)}, {}});
  candidates.push_back({"gnome-open", {option_safe(target)}, {}});
  candidates.push_back({"kde-open", {"--", target}, {}});
  return candidates;
}

std::string windows_form(const std::string& target, const std::string& distro) {
  if (target.empty() || target.front() != '/') return target;
  auto backslashes = [](std::string text) {
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
    return text;
  };
  // "/mnt/c" or "/mnt/c/...": a Windows drive.
  bool drive = target.size() >= 6 && target.starts_with("/mnt/") && std::isalpha(static_cast<unsigned char>(target[5])) &&
               (target.size() == 6 || target[6] == '/');
  // "/mnt/c/docs/a" gives "C:\docs\a" and "/mnt/c" gives "C:\", but "/mnt/cd" is no drive and
  // takes the network form.
  if (drive) {
    std::string rest = target.size() > 6 ? target.substr(7) : "";
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(target[5])))) + ":\\" +
           backslashes(rest);
  }
  // "/home/a" in distribution "dev" gives "\\wsl.localhost\dev\home\a"; the path's own leading
  // slash supplies the separator after the name.
  return "\\\\wsl.localhost\\" + distro + backslashes(target);
}

const std::optional<WslSession>& current_wsl_session() {
  // Initialised on the first call, thread-safely; later changes to the environment are not seen.
  static const std::optional<WslSession> session = []() -> std::optional<WslSession> {
    const char* distro = std::getenv("WSL_DISTRO_NAME");
    if (!distro || !*distro) return std::nullopt;
    const char* wslenv = std::getenv("WSLENV");
    return WslSession{distro, wslenv ? wslenv : ""};
  }();
  return session;
}

Result<void> open_target(const std::string& target, const std::optional<std::string>& with) {
  return open_target_in(target, with, current_wsl_session());
}

Result<void> open_target_in(const std::string& target, const std::optional<std::string>& with,
                            const std::optional<WslSession>& wsl) {
  Result<void> last = std::unexpected(Error::io("no program to open the target with"));
  for (const auto& candidate : launch_candidates(target, with, wsl)) {
    last = spawn_detached(candidate);
    if (last) return last;
  }
  return last;
}

}  // namespace veloro::plugins::opener
