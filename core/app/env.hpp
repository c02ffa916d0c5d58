#pragma once
// The process environment as the path resolver reads it.
#include <optional>
#include <string>
#include <vector>

namespace veloro {

struct Env {
  std::vector<std::string> args;  // command-line arguments, in order
  std::optional<std::string> appimage;
  std::optional<std::string> appdir;

  // Reads /proc/self/cmdline and the "APPIMAGE" and "APPDIR" variables.
  static Env from_process();
};

}  // namespace veloro
