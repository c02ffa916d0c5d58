/*
 * Fills buffers from the kernel's random source and builds random integers on top of that.
 */
#include "core/support/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "runtime/fatal.hpp"

namespace veloro {

Result<void> os_random(std::span<uint8_t> out) {
  size_t filled = 0;
  while (filled < out.size()) {
    // A call may deliver fewer bytes than asked: if 256 of 600 arrive, the next asks for 344 at
    // offset 256.
    ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      // A signal interrupted the call before it delivered anything, so it is simply repeated.
      if (errno == EINTR) continue;
      return std::unexpected(Error::csprng(std::strerror(errno)));
    }
    filled += static_cast<size_t>(n);
  }
  return {};
}

uint32_t random_u32_or_die(const char* fatal_message) {
  uint32_t value = 0;
  if (!os_random(std::span(reinterpret_cast<uint8_t*>(&value), sizeof value))) fatal(fatal_message);
  return value;
}

}  // namespace veloro
