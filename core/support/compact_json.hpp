#pragma once
// The one way the framework writes a JSON value as text: compact, and with
// text that is not UTF-8 replaced rather than thrown on. Works for both the
// sorted and the insertion-ordered JSON types.
#include <nlohmann/json.hpp>

#include <string>

namespace veloro {

template <class Json>
std::string compact_json(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace veloro
