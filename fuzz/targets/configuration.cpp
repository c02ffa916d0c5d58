// The application's configuration and access-control table, as JSON texts.
#include "core/config/acl_data.hpp"
#include "core/config/config.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = veloro::fuzz::as_text(data, size);
  (void)veloro::config::read_config_text(text);
  (void)veloro::read_acl_text(text);
  return 0;
}
