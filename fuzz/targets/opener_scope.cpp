// The opener's scope globs against what a page asks to open: the first line
// is the glob, the rest the address or path.
#include <string>

#include "fuzz/fuzz_input.hpp"
#include "plugins/opener/scope_patterns.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace opener = veloro::plugins::opener;
  auto pieces = veloro::fuzz::split(veloro::fuzz::as_text(data, size), '\n', 2);
  std::string pattern(pieces.front());
  std::string subject(pieces.size() > 1 ? pieces[1] : std::string_view());
  (void)opener::url_glob_matches(pattern, subject);
  (void)opener::path_glob_matches(pattern, subject, true);
  (void)opener::path_glob_matches(pattern, subject, false);
  return 0;
}
