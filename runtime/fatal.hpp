#pragma once
// The fatal path: a broken invariant prints its message on standard error and
// ends the process at once, without unwinding or clean-up.
#include <string_view>

namespace veloro {

[[noreturn]] void fatal(std::string_view message);

// Exits with `status` after printing `message` and a newline; used where a
// failure is reported by status rather than by abort.
[[noreturn]] void fatal_exit(std::string_view message, int status);

}  // namespace veloro
