#pragma once
// Bytes from the operating system's secure random source.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error.hpp"

namespace veloro {

// Fills `out` from getrandom(2); fails with the Csprng kind.
Result<void> os_random(std::span<uint8_t> out);

// A random unsigned 32-bit number in native byte order; `fatal_message` is
// printed and the process aborted when the source fails.
uint32_t random_u32_or_die(const char* fatal_message);

}  // namespace veloro
