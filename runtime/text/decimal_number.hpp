#pragma once
// The one reader of unsigned decimal numbers written as text (header values,
// version numbers, keys): ASCII digits only, the whole text, no sign, no
// space, and nothing that overflows `T`.
#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace veloro::runtime {

template <std::unsigned_integral T>
std::optional<T> parse_decimal(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  T value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace veloro::runtime
