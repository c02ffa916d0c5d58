#pragma once
// Reading a command's arguments from its call. An argument is read by its key
// from a JSON object body; the first failure ends the call with the
// invalid-arguments message the page receives:
//   invalid args `value` for command `set_webview_zoom`: command set_webview_zoom missing required key value
// A handler may also take the whole body and the headers as they are.
// Callable on any thread; nothing here throws.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/app/app_handle.hpp"
#include "core/config/json_reader.hpp"
#include "core/error.hpp"
#include "core/window/window.hpp"
#include "ipc/call.hpp"

namespace veloro::ipc::args {

using Json = nlohmann::json;
// Converts one JSON value to an argument's type; the error is the reader's
// message alone ("invalid type: string \"x\", expected a boolean").
template <class T>
using Reader = std::function<std::expected<T, std::string>(const Json&)>;

// The inner messages, before the invalid-arguments wrapping.
std::string missing_key_message(std::string_view command, std::string_view key);
std::string bytes_payload_message(std::string_view command, std::string_view key);
std::string unnamed_argument_message(std::string_view command);
std::string state_not_managed_message(std::string_view command, std::string_view key);

// Readers of the plain types, with the JSON reader's messages.
std::expected<bool, std::string> read_bool(const Json& value);
std::expected<std::string, std::string> read_string(const Json& value);
std::expected<double, std::string> read_f64(const Json& value);
std::expected<float, std::string> read_f32(const Json& value);
std::expected<uint8_t, std::string> read_u8(const Json& value);
std::expected<uint16_t, std::string> read_u16(const Json& value);
std::expected<uint32_t, std::string> read_u32(const Json& value);
std::expected<uint64_t, std::string> read_u64(const Json& value);
std::expected<int32_t, std::string> read_i32(const Json& value);
std::expected<int64_t, std::string> read_i64(const Json& value);
// Any JSON value, as it is.
inline std::expected<Json, std::string> read_json(const Json& value) { return value; }

// The reader of a plain type.
template <class T>
std::expected<T, std::string> read_value(const Json& value) {
  if constexpr (std::is_same_v<T, bool>) return read_bool(value);
  else if constexpr (std::is_same_v<T, std::string>) return read_string(value);
  else if constexpr (std::is_same_v<T, double>) return read_f64(value);
  else if constexpr (std::is_same_v<T, float>) return read_f32(value);
  else if constexpr (std::is_same_v<T, uint8_t>) return read_u8(value);
  else if constexpr (std::is_same_v<T, uint16_t>) return read_u16(value);
  else if constexpr (std::is_same_v<T, uint32_t>) return read_u32(value);
  else if constexpr (std::is_same_v<T, uint64_t>) return read_u64(value);
  else if constexpr (std::is_same_v<T, int32_t>) return read_i32(value);
  else if constexpr (std::is_same_v<T, int64_t>) return read_i64(value);
  else if constexpr (std::is_same_v<T, Json>) return read_json(value);
  else static_assert(!sizeof(T), "no plain reader for this type: pass one");
}

namespace detail {
// The JSON value under `key`, or the failure of a required argument. Null
// when an optional argument is absent.
Result<const Json*> lookup(const CommandCall& call, std::string_view key, bool optional);
}  // namespace detail

// A required argument read with `read`.
template <class T, class ReadFn>
Result<T> required(const CommandCall& call, std::string_view key, ReadFn read) {
  auto value = detail::lookup(call, key, false);
  if (!value) return std::unexpected(value.error());
  std::expected<T, std::string> converted = read(**value);
  if (!converted) return std::unexpected(Error::invalid_args(call.command(), std::string(key), converted.error()));
  return std::move(*converted);
}

template <class T>
Result<T> required(const CommandCall& call, std::string_view key) {
  return required<T>(call, key, read_value<T>);
}

// An optional argument: empty when its key is absent or null.
template <class T, class ReadFn>
Result<std::optional<T>> optional(const CommandCall& call, std::string_view key, ReadFn read) {
  auto value = detail::lookup(call, key, true);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::optional<T>();
  std::expected<T, std::string> converted = read(**value);
  if (!converted) return std::unexpected(Error::invalid_args(call.command(), std::string(key), converted.error()));
  return std::optional<T>(std::move(*converted));
}

template <class T>
Result<std::optional<T>> optional(const CommandCall& call, std::string_view key) {
  return optional<T>(call, key, read_value<T>);
}

// Managed state of type T, for the argument named `key`.
template <class T>
Result<std::reference_wrapper<T>> state(const CommandCall& call, std::string_view key) {
  if (T* value = call.webview().app_handle().template try_state<T>()) return std::ref(*value);
  return std::unexpected(Error::anyhow(state_not_managed_message(call.command(), key)));
}

// The whole body and the headers, as they came.
inline const CallBody& body(const CommandCall& call) { return call.body(); }
inline const runtime::Headers& headers(const CommandCall& call) { return call.headers(); }

}  // namespace veloro::ipc::args
