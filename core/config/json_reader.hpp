#pragma once
// Small building blocks for reading compiled-in and page-supplied JSON into
// typed records, with one message format everywhere:
//   invalid type: string "x", expected a boolean
//   invalid value: integer `300`, expected u8
//   missing field `identifier`
//   duplicate field `minWidth`
//   unknown variant `sideways`, expected one of `disabled`, `suspend`, `throttle`
// Readers return the message alone; callers wrap it in their error kind.
// Nothing here throws: nlohmann exceptions are caught inside.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace veloro::config::json {

using Json = nlohmann::json;
template <class T>
using Read = std::expected<T, std::string>;

// How a value shows in a message: `string "x"`, "integer `5`", "map", ...
std::string describe(const Json& value);

std::string invalid_type(const Json& value, std::string_view expected);
std::string invalid_value(const Json& value, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string unknown_variant(std::string_view value, std::initializer_list<std::string_view> variants);

Read<bool> read_bool(const Json& value);
Read<std::string> read_string(const Json& value);
// Any JSON number.
Read<double> read_f64(const Json& value);
// Whole numbers in range; a fraction is a type error, a negative or too large
// number an invalid value.
Read<uint8_t> read_u8(const Json& value);
Read<uint32_t> read_u32(const Json& value);
Read<uint64_t> read_u64(const Json& value);

// null reads as nothing; anything else goes through `read`.
template <class T, class Reader>
Read<std::optional<T>> read_optional(const Json& value, Reader read) {
  if (value.is_null()) return std::optional<T>();
  auto inner = read(value);
  if (!inner) return std::unexpected(inner.error());
  return std::optional<T>(std::move(*inner));
}

// Parses JSON text. Unlike nlohmann's own parse it refuses a key given twice
// within one object, with "duplicate field `<name>`", where `field_name` maps
// the key as written to the name the message shows (aliases to their
// canonical field). Syntax errors carry the parser's message.
Read<Json> parse_text(std::string_view text,
                      const std::function<std::string(std::string_view key)>& field_name = {});

}  // namespace veloro::config::json
