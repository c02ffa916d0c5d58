#pragma once
// What the channel tests send into instead of a webview: a recording script
// sink, and the bodies they send (sized JSON text and bytes). Shared by the
// channel tests and the child-process bodies.
#include <cstdint>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "ipc/channels/channel.hpp"

namespace veloro::ipc {

// A stand-in for a webview's script evaluation that records every script.
struct ScriptLog {
  std::mutex mutex;
  std::vector<std::string> scripts;
  bool fail = false;

  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return scripts;
  }
  std::string last() {
    std::lock_guard lock(mutex);
    return scripts.empty() ? "" : scripts.back();
  }
};

inline const ChannelOwner kMain{"main", 1};

inline ChannelTarget recording_target(const std::shared_ptr<ScriptLog>& log, const ChannelDataIpcQueue& queue,
                               ChannelOwner owner = kMain) {
  return ChannelTarget{std::move(owner),
                       [log](std::string script) -> Result<void> {
                         std::lock_guard lock(log->mutex);
                         if (log->fail) return std::unexpected(Error::runtime("webview gone"));
                         log->scripts.push_back(std::move(script));
                         return {};
                       },
                       queue};
}

// The data id a fetch script asks for.
inline uint32_t data_id_in(const std::string& script) {
  std::smatch match;
  static const std::regex header("'Veloro-Channel-Id': '([0-9]+)'");
  if (!std::regex_search(script, match, header)) return UINT32_MAX;
  return static_cast<uint32_t>(std::stoul(match[1]));
}

inline std::string json_string_of_size(size_t size) { return "\"" + std::string(size - 2, 'a') + "\""; }

inline Bytes bytes_of_size(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 256);
  return bytes;
}

}  // namespace veloro::ipc
