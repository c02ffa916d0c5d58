// A window record of the configuration, as its JSON text.
#include "core/config/window_config.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)veloro::config::read_window_config_text(veloro::fuzz::as_text(data, size));
  return 0;
}
