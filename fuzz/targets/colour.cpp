// A colour: the JSON value when the input reads as one, else the input as a
// string ("#abc", "rgba(...)").
#include "core/config/window_config.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = veloro::fuzz::as_text(data, size);
  auto value = veloro::fuzz::page_json(text);
  if (value) (void)veloro::config::read_color(*value);
  (void)veloro::config::read_color(nlohmann::json(std::string(text)));
  return 0;
}
