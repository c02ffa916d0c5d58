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
std::expected<nlohmann::json, std::string> parse_page_json(
    std::string_view text, const nlohmann::json::parser_callback_t& callback = nullptr);

// Whether `text` nests objects and arrays deeper than `limit` (strings are
// skipped, so brackets inside them do not count).
bool nests_deeper_than(std::string_view text, size_t limit);

}  // namespace veloro::ipc
