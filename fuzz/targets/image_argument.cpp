// An image argument as a page sends it (path, bytes, resource id or pixels).
#include "fuzz/fuzz_input.hpp"
#include "plugins/image/image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto value = veloro::fuzz::page_json(veloro::fuzz::as_text(data, size));
  if (value) (void)veloro::plugins::image::read_image_argument(*value);
  return 0;
}
