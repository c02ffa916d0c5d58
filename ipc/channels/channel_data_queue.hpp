#pragma once
// The channel data queue (`ChannelDataIpcQueue`): message bodies too large
// for a script, parked under a data id until the page fetches them.
//
// Data ids come from one process-wide counter that starts at 0, so they are
// easy to guess, and the fetch command is open to every page. Each body is
// therefore bound to the webview it was parked for: a fetch from any other
// webview is answered as if the id were unknown and leaves the body in place.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "ipc/call.hpp"

namespace veloro::ipc {

// The webview a body is parked for: its label and its runtime id, which is
// never reused within the process (a label may be, once a webview is closed).
struct ChannelOwner {
  std::string webview_label;
  uint32_t webview_id = 0;
  bool operator==(const ChannelOwner&) const = default;
};

// The next data id: the process-wide counter's value, then add 1 (wrapping).
uint32_t next_channel_data_id();

// Copies share one queue. Safe from any thread.
class ChannelDataIpcQueue {
 public:
  ChannelDataIpcQueue();

  // Parks `body` under a fresh data id and returns the id.
  uint32_t park(ChannelOwner owner, ReplyBody body) const;
  // Stores `body` under `id`, replacing what was there.
  void insert(uint32_t id, ChannelOwner owner, ReplyBody body) const;
  // Removes and returns the body under `id` when it was parked for
  // `requester`; nothing otherwise.
  std::optional<ReplyBody> take(uint32_t id, const ChannelOwner& requester) const;
  size_t size() const;

 private:
  struct Entry {
    ChannelOwner owner;
    ReplyBody body;
  };
  struct Shared {
    mutable std::mutex mutex;
    std::unordered_map<uint32_t, Entry> entries;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace veloro::ipc
