/*
 * Writes a last message and ends the process; a per-thread chain of scopes decides whether fatal()
 * aborts or exits with a status.
 */
#include "runtime/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace veloro {

namespace {
void write_line(std::string_view message) {
  // write(2) rather than stdio: nothing may be buffered when abort() follows.
  std::string_view rest = message;
  // One write may take only part of the text, so the remainder is sent again until an error stops
  // it.
  while (!rest.empty()) {
    ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  (void)!::write(STDERR_FILENO, "\n", 1);
}
thread_local const ScopedFatalExit* current_exit = nullptr;
}  // namespace

ScopedFatalExit::ScopedFatalExit(std::string_view then, int status)
    : outer_(current_exit), then_(then), status_(status) {
  current_exit = this;
}

// Scopes must end in reverse order of creation for this to restore the right one.
ScopedFatalExit::~ScopedFatalExit() { current_exit = outer_; }

void fatal(std::string_view message) {
  write_line(message);
  if (const ScopedFatalExit* scope = current_exit) {
    write_line(scope->then_);
    std::_Exit(scope->status_);
  }
  std::abort();
}

void fatal_exit(std::string_view message, int status) {
  write_line(message);
  std::_Exit(status);
}

}  // namespace veloro
