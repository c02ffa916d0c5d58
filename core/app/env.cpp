/*
 * Takes a snapshot of the process's arguments and of two environment variables, without needing
 * argc or argv.
 */
#include "core/app/env.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace veloro {

namespace {
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}
}  // namespace

Env Env::from_process() {
  Env env;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  size_t start = 0;
  // Arguments end with a NUL: "app\0-x\0" gives "app" and "-x". A missing last NUL is tolerated,
  // and an unreadable file gives none.
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    env.args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  env.appimage = variable("APPIMAGE");
  env.appdir = variable("APPDIR");
  return env;
}

}  // namespace veloro
