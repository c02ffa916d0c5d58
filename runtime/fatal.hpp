#pragma once
// The fatal path: a broken invariant prints its message on standard error and
// ends the process at once, without unwinding or clean-up.
#include <string_view>

namespace veloro {

[[noreturn]] void fatal(std::string_view message);

// Exits with `status` after printing `message` and a newline; used where a
// failure is reported by status rather than by abort.
[[noreturn]] void fatal_exit(std::string_view message, int status);

// While one is alive, a fatal error on the thread that made it prints its
// message, then `then` on a line of its own, and exits with `status` instead
// of aborting. The context thread of start-up uses it: a failure there ends
// the process with its own message and status. Scopes nest; the innermost
// one applies.
class ScopedFatalExit {
 public:
  ScopedFatalExit(std::string_view then, int status);
  ~ScopedFatalExit();
  ScopedFatalExit(const ScopedFatalExit&) = delete;
  ScopedFatalExit& operator=(const ScopedFatalExit&) = delete;

 private:
  const ScopedFatalExit* outer_;
  std::string_view then_;
  int status_;
  friend void fatal(std::string_view message);
};

}  // namespace veloro
