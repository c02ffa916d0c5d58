// A request address of the asset scheme, to its path and the store keys
// tried for it.
#include "core/assets/asset_path.hpp"
#include "fuzz/fuzz_input.hpp"
#include "runtime/url/percent_decoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = veloro::fuzz::as_text(data, size);
  std::string path = veloro::asset_request_path(text);
  (void)veloro::asset_lookup_keys(path);
  (void)veloro::runtime::percent_decode(text);
  return 0;
}
