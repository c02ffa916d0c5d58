/*
 * Walks the candidate commands in order and stops at the first that spawn_detached manages to
 * execute.
 */
#include "plugins/opener/launcher.hpp"

#include "plugins/opener/detached_spawn.hpp"

namespace veloro::plugins::opener {

Result<void> open_target(const std::string& target, const std::optional<std::string>& with) {
  return open_target_in(target, with, current_wsl_session());
}

Result<void> open_target_in(const std::string& target, const std::optional<std::string>& with,
                            const std::optional<WslSession>& wsl) {
  // Each attempt overwrites this error, so it would be returned only for an empty candidate list.
  Result<void> last = std::unexpected(Error::io("no program to open the target with"));
  for (const auto& candidate : launch_candidates(target, with, wsl)) {
    last = spawn_detached(candidate);
    if (last) return last;
  }
  return last;
}

}  // namespace veloro::plugins::opener
