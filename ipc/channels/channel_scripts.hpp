#pragma once
// The scripts by which channel messages reach a page callback. Small bodies
// travel inside the script; large ones are parked and the script fetches
// them with the channel-data fetch command. Pure; callable on any thread.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "ipc/call.hpp"
#include "ipc/channels/channel_names.hpp"

namespace veloro::ipc {

// Raw bodies shorter than this go inline.
inline constexpr size_t kRawInlineLimit = 1024;
// JSON bodies up to this size go inline.
inline constexpr size_t kJsonInlineMaximum = 8191;

bool fits_inline(const ReplyBody& body);

// The script value of an inline body: the JSON text itself, or
// "new Uint8Array([1,2,3]).buffer" for raw bytes. JSON text that is not one
// JSON value is refused with the reader's message: it would be script.
std::expected<std::string, std::string> inline_value(const ReplyBody& body);

// The page function every channel script calls, and the JSON arguments of
// an inline message to it, for coalesced calls: the same values as the
// scripts below write, read as data. `value` is JSON text.
inline constexpr const char* kRunCallbackFunction = "window.__VELORO_INTERNALS__.runCallback";
std::string channel_message_arguments(uint32_t id, std::string_view value, uint64_t index,
                                      std::span<const uint64_t> skipped = {});
std::string reply_message_arguments(uint32_t id, std::string_view value);

// Numbered channels: { message, index } records and the end record. A record
// may also carry `skipped`: numbers the application's interceptor took, which
// the page will never hear, so that a page restoring the order does not wait
// for them. Without an interceptor no record has it.
std::string channel_message_script(uint32_t id, std::string_view value, uint64_t index,
                                   std::span<const uint64_t> skipped = {});
std::string channel_fetch_script(uint32_t id, uint32_t data_id, uint64_t index);
std::string channel_end_script(uint32_t id, uint64_t count, std::span<const uint64_t> skipped = {});

// The reply channel: the callback receives the data itself.
std::string reply_message_script(uint32_t id, std::string_view value);
std::string reply_fetch_script(uint32_t id, uint32_t data_id);

}  // namespace veloro::ipc
