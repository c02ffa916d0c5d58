// A content security policy text of the configuration; its rendering is what
// the page's header carries.
#include "core/assets/csp.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veloro;
  auto policy = csp::Policy::parse(fuzz::as_text(data, size));
  csp::add_sources(policy, "script-src", {"'nonce-1'"}, {"'sha256-x'"});
  (void)policy.render();
  return 0;
}
