#pragma once
// Reading an event name from a page's arguments. A string that breaks the
// name rule (letters, combining marks and numbers in the Unicode sense, "-", "/", ":" and "_")
// fails with the message the page sees inside the invalid-arguments error.
#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace veloro::plugins::event {

inline constexpr const char* kEventNameMessage =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// The name, or the JSON reader's message for a value that is not a string,
// or kEventNameMessage for a string that is not a valid name.
std::expected<std::string, std::string> read_event_name(const nlohmann::json& value);

}  // namespace veloro::plugins::event
