#include "core/config/json_reader.hpp"

#include "core/support/compact_json.hpp"

#include <charconv>
#include <limits>
#include <set>
#include <vector>

namespace veloro::config::json {

namespace {

// Shortest text that reads back as `number`, always with a decimal point or
// an exponent so that a float never looks like an integer.
std::string float_text(double number) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  std::string text(buffer, error == std::errc() ? end : buffer);
  // The "n" covers "nan" and "inf", which must not gain a ".0". A value of 5.0 is first written
  // "5" and becomes "5.0".
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

template <class T>
Read<T> read_unsigned(const Json& value, std::string_view name) {
  // Relies on nlohmann's parser storing non-negative whole numbers as unsigned. For a u8, 300
  // exceeds 255 and is an invalid value, while 2.0 is stored as a float and falls through to the
  // type error.
  if (value.is_number_unsigned()) {
    auto number = value.get<uint64_t>();
    if (number > std::numeric_limits<T>::max()) return std::unexpected(invalid_value(value, name));
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) return std::unexpected(invalid_value(value, name));  // negative
  return std::unexpected(invalid_type(value, name));
}

}  // namespace

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + compact_json(value);
    case Json::value_t::object:
      return "map";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::binary:
      return "byte array";
  }
  return "value";
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& value, std::string_view expected) {
  return "invalid value: " + describe(value) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

std::string duplicate_field(std::string_view name) { return "duplicate field `" + std::string(name) + "`"; }

std::string unknown_variant(std::string_view value, std::initializer_list<std::string_view> variants) {
  std::string message = "unknown variant `" + std::string(value) + "`, expected ";
  // Two variants are joined by "or", a single one stands alone, and longer lists follow "one of"
  // with commas.
  if (variants.size() == 2) {
    return message + "`" + std::string(*variants.begin()) + "` or `" + std::string(*(variants.begin() + 1)) + "`";
  }
  if (variants.size() != 1) message += "one of ";
  bool first = true;
  for (auto variant : variants) {
    if (!first) message += ", ";
    message += "`" + std::string(variant) + "`";
    first = false;
  }
  return message;
}

Read<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Read<std::string> read_string(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Read<double> read_f64(const Json& value) {
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
  // Integers are converted too, and those beyond 2^53 may be rounded.
  return value.get<double>();
}

Read<uint8_t> read_u8(const Json& value) { return read_unsigned<uint8_t>(value, "u8"); }
Read<uint32_t> read_u32(const Json& value) { return read_unsigned<uint32_t>(value, "u32"); }
Read<uint64_t> read_u64(const Json& value) { return read_unsigned<uint64_t>(value, "u64"); }

Read<Json> parse_text(std::string_view text, const std::function<std::string(std::string_view)>& field_name) {
  // nlohmann keeps only the last of two equal keys, so repeated keys are
  // caught while parsing: one key set per open object.
  std::vector<std::set<std::string>> open_objects;
  // Keeps the first repeated key only; later ones do not overwrite it.
  std::optional<std::string> duplicate;
  // Keys are compared within the innermost open object, so {"a": {"b": 1}, "b": 2} passes and
  // {"a": 1, "a": 2} does not. The set is popped when its object ends, which brings the enclosing
  // object's keys back into use. Keys are compared as written; `field_name` is applied only to the
  // one reported.
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!duplicate && !open_objects.empty() && parsed.is_string()) {
          const auto& key = parsed.get_ref<const std::string&>();
          if (!open_objects.back().insert(key).second) duplicate = field_name ? field_name(key) : key;
        }
        break;
      default:
        break;
    }
    // Returning false would make nlohmann drop the value, so the callback only observes.
    return true;
  };
  try {
    Json document = Json::parse(text.begin(), text.end(), watch);
    // Reached only when the whole text parsed, so a syntax error takes precedence over a repeated
    // key.
    if (duplicate) return std::unexpected(duplicate_field(*duplicate));
    return document;
  } catch (const Json::exception& error) {
    // Drop nlohmann's "[json.exception.parse_error.101] " tag.
    std::string message = error.what();
    if (auto tag_end = message.find("] "); message.starts_with("[json.exception.") && tag_end != std::string::npos) {
      message.erase(0, tag_end + 2);
    }
    return std::unexpected(message);
  }
}

}  // namespace veloro::config::json
