#pragma once
// Turning arbitrary bytes into UTF-8 text the way a browser decodes a page:
// each maximal ill-formed subsequence becomes one U+FFFD.
#include <string>
#include <string_view>

namespace veloro::runtime {

std::string utf8_lossy(std::string_view bytes);

}  // namespace veloro::runtime
