// The path commands' arithmetic, as a page calls it: the input is NUL-separated
// parts; the first is the path, all of them are the parts to join.
#include <string>
#include <vector>

#include "fuzz/fuzz_input.hpp"
#include "plugins/path/path_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace path = veloro::plugins::path;
  auto pieces = veloro::fuzz::split(veloro::fuzz::as_text(data, size), '\0', 16);
  std::vector<std::string> parts(pieces.begin(), pieces.end());
  std::string_view first = pieces.front();
  (void)path::components(first);
  (void)path::normalized(first), (void)path::normalize(first), (void)path::is_absolute(first);
  (void)path::dirname(first), (void)path::extname(first);
  (void)path::basename(first, std::nullopt);
  if (pieces.size() > 1) (void)path::basename(first, std::string(pieces[1]));
  (void)path::join(parts);
  (void)path::resolved("/home/user", parts);
  std::string base(first);
  for (size_t i = 1; i < pieces.size(); ++i) path::push(base, pieces[i]);
  return 0;
}
