#pragma once
// Building a command's reply: success with a JSON value or raw bytes, or
// failure with a value (framework errors carry their message as a JSON
// string). Pure; callable on any thread.
#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "ipc/call.hpp"

namespace veloro::ipc {

// Compact JSON text; text that is not UTF-8 is replaced, never refused.
std::string json_text(const nlohmann::json& value);

inline CallReply success(const nlohmann::json& value) { return CallSuccess{JsonText{json_text(value)}}; }
inline CallReply success_bytes(Bytes bytes) { return CallSuccess{std::move(bytes)}; }
inline CallReply failure(const nlohmann::json& value) { return CallFailure{value}; }
inline CallReply failure(const Error& error) { return CallFailure{nlohmann::json(error.message())}; }

// A success with the value (null for a void result), or the error's message.
template <class T>
CallReply reply_from(const Result<T>& result) {
  if (!result) return failure(result.error());
  if constexpr (std::is_void_v<T>) {
    return success(nullptr);
  } else {
    return success(nlohmann::json(*result));
  }
}

}  // namespace veloro::ipc
