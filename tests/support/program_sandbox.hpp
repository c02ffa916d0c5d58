#pragma once
// A home of its own for a program the test starts (Orbilo, the examples):
// HOME and the XDG data, cache and config folders in a fresh temporary
// folder, removed afterwards, so that no run reads what another left.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace veloro::test {

struct ProgramSandbox {
  std::filesystem::path root;
  ProgramSandbox() {
    char pattern[] = "/tmp/veloro-program-XXXXXX";
    root = ::mkdtemp(pattern);
  }
  ~ProgramSandbox() {
    std::error_code ignored;  // a portal may still hold a mount under it
    std::filesystem::remove_all(root, ignored);
  }
  ProgramSandbox(const ProgramSandbox&) = delete;
  ProgramSandbox& operator=(const ProgramSandbox&) = delete;

  // The program's environment entries, "NAME=value".
  std::vector<std::string> env() const {
    return {"HOME=" + root.string(), "XDG_DATA_HOME=" + (root / "data").string(),
            "XDG_CACHE_HOME=" + (root / "cache").string(), "XDG_CONFIG_HOME=" + (root / "config").string()};
  }
};

}  // namespace veloro::test
