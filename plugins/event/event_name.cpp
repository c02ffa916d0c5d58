/*
 * Reads an event name in two steps, the JSON string first and the name rule second, each with its
 * own message.
 */
#include "plugins/event/event_name.hpp"

#include "core/config/json_reader.hpp"
#include "core/events/event_target.hpp"

namespace veloro::plugins::event {

std::expected<std::string, std::string> read_event_name(const nlohmann::json& value) {
  auto name = config::json::read_string(value);
  if (!name) return std::unexpected(name.error());
  // The number 5 has already failed above; the string "a b" fails here, because a space breaks the
  // rule.
  if (!is_event_name_valid(*name)) return std::unexpected(std::string(kEventNameMessage));
  return name;
}

}  // namespace veloro::plugins::event
