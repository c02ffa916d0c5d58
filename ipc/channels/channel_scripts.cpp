/*
 * Builds the script and argument texts that carry messages to the page, and decides which bodies
 * are small enough to travel inside them. Small bodies become a value through inline_value or go
 * as JSON arguments; for larger ones the script invokes the fetch command and hands the response
 * to the callback. The builders paste the value in as it stands, so it must be valid before it
 * reaches them.
 */
#include "ipc/channels/channel_scripts.hpp"

#include <nlohmann/json.hpp>

namespace veloro::ipc {

namespace {

std::string run_callback(uint32_t id, std::string_view argument) {
  // The argument is pasted in as script source, so "response" here means the variable of that name
  // and not a string.
  return std::string(kRunCallbackFunction) + "(" + std::to_string(id) + ", " + std::string(argument) + ")";
}

// Invokes the fetch command for `data_id`, then hands the response to `then`.
std::string fetch_then(uint32_t data_id, const std::string& then) {
  // `then` becomes the body of an arrow function, so it must be an expression, and it may use
  // `response`. A failed fetch or a throwing callback ends up in console.error.
  return "window.__VELORO_INTERNALS__.invoke('" + std::string(kChannelFetchCommandString) + "', null, { headers: { '" +
         std::string(kChannelIdHeader) + "': '" + std::to_string(data_id) + "' } }).then((response) => " + then +
         ").catch(console.error)";
}

// "[3,7]": the numbers as a JSON array.
std::string number_list(std::span<const uint64_t> numbers) {
  std::string list = "[";
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i != 0) list += ',';
    list += std::to_string(numbers[i]);
  }
  return list + "]";
}

}  // namespace

bool fits_inline(const ReplyBody& body) {
  // The two limits differ at the edge: JSON of exactly kJsonInlineMaximum bytes still goes inline,
  // while raw bytes numbering exactly kRawInlineLimit do not.
  if (const auto* json = std::get_if<JsonText>(&body)) return json->text.size() <= kJsonInlineMaximum;
  return std::get<Bytes>(body).size() < kRawInlineLimit;
}

std::expected<std::string, std::string> inline_value(const ReplyBody& body) {
  if (const auto* json = std::get_if<JsonText>(&body)) {
    // The text will be pasted into a script, where anything other than JSON could break the
    // statement or run as code.
    if (nlohmann::json::accept(json->text)) return json->text;
    // Parsed again only to name the fault.
    try {
      auto parsed = nlohmann::json::parse(json->text);
    } catch (const nlohmann::json::exception& error) {
      return std::unexpected(std::string(error.what()));
    }
    return std::unexpected(std::string("invalid JSON text"));
  }
  const auto& bytes = std::get<Bytes>(body);
  // Bytes 1 and 255 become "new Uint8Array([1,255]).buffer", so the page receives an ArrayBuffer;
  // no bytes give an empty one.
  std::string value = "new Uint8Array([";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) value += ',';
    value += std::to_string(bytes[i]);
  }
  value += "]).buffer";
  return value;
}

std::string channel_message_arguments(uint32_t id, std::string_view value, uint64_t index,
                                      std::span<const uint64_t> skipped) {
  // This must be strict JSON, hence the quoted keys. Id 5, value true, index 2 and skipped 1 give
  // [5,{"message":true,"index":2,"skipped":[1]}].
  std::string arguments = "[" + std::to_string(id) + ",{\"message\":";
  arguments += value;
  arguments += ",\"index\":" + std::to_string(index);
  if (!skipped.empty()) arguments += ",\"skipped\":" + number_list(skipped);
  arguments += "}]";
  return arguments;
}

std::string reply_message_arguments(uint32_t id, std::string_view value) {
  std::string arguments = "[" + std::to_string(id) + ",";
  arguments += value;
  arguments += "]";
  return arguments;
}

std::string channel_message_script(uint32_t id, std::string_view value, uint64_t index,
                                   std::span<const uint64_t> skipped) {
  std::string record = "{ message: " + std::string(value) + ", index: " + std::to_string(index);
  if (!skipped.empty()) record += ", skipped: " + number_list(skipped);
  return run_callback(id, record + " }");
}

std::string channel_fetch_script(uint32_t id, uint32_t data_id, uint64_t index) {
  // The index is written in now although the body arrives later, so the record still shows its
  // place in the stream.
  return fetch_then(data_id, run_callback(id, "{ message: response, index: " + std::to_string(index) + " }"));
}

std::string channel_end_script(uint32_t id, uint64_t count, std::span<const uint64_t> skipped) {
  // The count is one past the last number used: after messages 0, 1 and 2 the end record has index
  // 3.
  std::string record = "{ end: true, index: " + std::to_string(count);
  if (!skipped.empty()) record += ", skipped: " + number_list(skipped);
  return run_callback(id, record + " }");
}

std::string reply_message_script(uint32_t id, std::string_view value) { return run_callback(id, value); }

std::string reply_fetch_script(uint32_t id, uint32_t data_id) { return fetch_then(data_id, run_callback(id, "response")); }

}  // namespace veloro::ipc
