/*
 * Reads a command's arguments out of its call's JSON body and words the messages for the ones that
 * fail. The templates in the header first ask lookup for the value under a key, then hand that
 * value to one of the readers here, and wrap a reader's error as an invalid-arguments error. The
 * integer readers share two templates, one for unsigned and one for signed widths, so that a wrong
 * kind of value and a number out of range give different messages.
 */
#include "ipc/args/args.hpp"

#include <limits>

namespace veloro::ipc::args {

namespace {

namespace reader = config::json;

// Reads at 64 bits first and narrows only after the range check, so nothing is cut off silently:
// 300 for a u8 is above 255 and is an invalid value, not 44.
template <class T>
std::expected<T, std::string> narrow_unsigned(const Json& value, std::string_view name) {
  auto wide = reader::read_u64(value);
  if (!wide) {
    // Keep the width this argument asks for in the message.
    if (value.is_number_integer()) return std::unexpected(reader::invalid_value(value, name));
    return std::unexpected(reader::invalid_type(value, name));
  }
  if (*wide > std::numeric_limits<T>::max()) return std::unexpected(reader::invalid_value(value, name));
  return static_cast<T>(*wide);
}

// The JSON library reports an unsigned number as an integer too, so the unsigned case has to come
// first: read as int64_t, a number above the signed 64-bit maximum would turn negative and could
// pass the lower check. For an i32, 3000000000 is compared with 2147483647 and refused.
template <class T>
std::expected<T, std::string> read_signed(const Json& value, std::string_view name) {
  if (value.is_number_unsigned()) {
    auto number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
      return std::unexpected(reader::invalid_value(value, name));
    }
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    auto number = value.get<int64_t>();
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) {
      return std::unexpected(reader::invalid_value(value, name));
    }
    return static_cast<T>(number);
  }
  // Floating-point numbers end here as well, even whole ones such as 1.0.
  return std::unexpected(reader::invalid_type(value, name));
}

}  // namespace

std::string missing_key_message(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload_message(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

std::string unnamed_argument_message(std::string_view command) {
  return "command " + std::string(command) + " has an argument with no name with a non-optional value";
}

std::string state_not_managed_message(std::string_view command, std::string_view key) {
  return "state not managed for field `" + std::string(key) + "` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

std::expected<bool, std::string> read_bool(const Json& value) { return reader::read_bool(value); }
std::expected<std::string, std::string> read_string(const Json& value) { return reader::read_string(value); }
std::expected<double, std::string> read_f64(const Json& value) { return reader::read_f64(value); }
std::expected<float, std::string> read_f32(const Json& value) {
  // Integers are accepted too. The value passes through double, and digits a float can't hold are
  // rounded away without an error.
  if (!value.is_number()) return std::unexpected(reader::invalid_type(value, "f32"));
  return static_cast<float>(value.get<double>());
}
std::expected<uint8_t, std::string> read_u8(const Json& value) { return narrow_unsigned<uint8_t>(value, "u8"); }
std::expected<uint16_t, std::string> read_u16(const Json& value) { return narrow_unsigned<uint16_t>(value, "u16"); }
std::expected<uint32_t, std::string> read_u32(const Json& value) { return narrow_unsigned<uint32_t>(value, "u32"); }
std::expected<uint64_t, std::string> read_u64(const Json& value) { return narrow_unsigned<uint64_t>(value, "u64"); }
std::expected<int32_t, std::string> read_i32(const Json& value) { return read_signed<int32_t>(value, "i32"); }
std::expected<int64_t, std::string> read_i64(const Json& value) { return read_signed<int64_t>(value, "i64"); }

// Has three outcomes: a pointer to the value, a null pointer for an absent optional argument, or
// an error. The pointer leads into the call's own body, so it must not outlive the call.
Result<const Json*> detail::lookup(const CommandCall& call, std::string_view key, bool optional) {
  const std::string& command = call.command();
  auto fail = [&](std::string message) -> Result<const Json*> {
    return std::unexpected(Error::invalid_args(command, std::string(key), std::move(message)));
  };
  if (key.empty() && !optional) return fail(unnamed_argument_message(command));
  const auto* json = std::get_if<Json>(&call.body());
  // A bytes body is an error even for an optional argument; it does not count as absent.
  if (!json) return fail(bytes_payload_message(command, key));
  if (json->is_object()) {
    auto found = json->find(key);
    // A null under the key counts as absent only for an optional argument. For a required one it
    // is returned like any other value, and the reader decides.
    if (found != json->end() && !(optional && found->is_null())) return &*found;
  }
  if (optional) return static_cast<const Json*>(nullptr);
  return fail(missing_key_message(command, key));
}

}  // namespace veloro::ipc::args
