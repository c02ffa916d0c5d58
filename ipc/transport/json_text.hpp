#pragma once
// JSON text from pages, read into a value. Nesting deeper than 128 levels is
// refused before parsing, so that no later recursive walk over a hostile
// value (serialising it, for instance) can exhaust the stack. Pure.
#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace veloro::ipc {

inline constexpr size_t kJsonDepthLimit = 128;

// The value, or the reader's message ("recursion limit exceeded" for
// nesting past the limit).
std::expected<nlohmann::json, std::string> parse_page_json(std::string_view text);

// The same, read through `sax`: a handler that builds the value as
// nlohmann's own DOM reader does and may watch the events on the way.
template <class Sax>
std::expected<void, std::string> parse_page_json_with(std::string_view text, Sax& sax);

// nlohmann's message without its "[json.exception.parse_error.101] " tag.
std::string page_json_error_message(const nlohmann::json::exception& error);

// Whether `text` nests objects and arrays deeper than `limit` (strings are
// skipped, so brackets inside them do not count).
bool nests_deeper_than(std::string_view text, size_t limit);

template <class Sax>
std::expected<void, std::string> parse_page_json_with(std::string_view text, Sax& sax) {
  if (nests_deeper_than(text, kJsonDepthLimit)) return std::unexpected("recursion limit exceeded");
  try {
    nlohmann::json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(page_json_error_message(error));
  }
  return {};
}

}  // namespace veloro::ipc
