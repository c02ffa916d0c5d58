// A URL pattern of a remote grant, compiled, then matched against an address:
// the first line is the pattern, the rest the address.
#include "fuzz/fuzz_input.hpp"
#include "ipc/authority/url_pattern.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto pieces = veloro::fuzz::split(veloro::fuzz::as_text(data, size), '\n', 2);
  auto pattern = veloro::ipc::UrlPattern::parse(pieces.front());
  if (pattern && pieces.size() > 1) (void)pattern->matches(pieces[1]);
  return 0;
}
