// The script-message road's JSON text, as a page posts it.
#include "fuzz/fuzz_input.hpp"
#include "ipc/transport/fallback_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)veloro::ipc::parse_fallback_message(veloro::fuzz::as_text(data, size), "veloro://localhost/");
  return 0;
}
