// A channel named in a call's arguments ("__CHANNEL__:<callback id>").
#include "fuzz/fuzz_input.hpp"
#include "ipc/channels/channel_reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = veloro::fuzz::as_text(data, size);
  (void)veloro::ipc::parse_channel_reference(text);
  (void)veloro::ipc::parse_decimal_u32(text);
  return 0;
}
