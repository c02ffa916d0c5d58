#pragma once
// Channels: one-way streams of messages from native code to one page
// callback. A numbered channel (made from a channel reference) numbers its
// messages from 0 and, when its last copy goes, tells the page how many it
// sent. The unnumbered form carries a single fallback-road reply.
//
// Bodies small enough go inline in the script; larger ones are parked in the
// channel data queue for the page to fetch. Sending is safe from any thread;
// two senders on one channel get distinct numbers, in either order.
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/window/window.hpp"
#include "ipc/call.hpp"
#include "ipc/channels/channel_data_queue.hpp"

namespace veloro::ipc {

// Where a channel's scripts are evaluated and its large bodies parked.
struct ChannelTarget {
  ChannelOwner owner;
  std::function<Result<void>(std::string script)> evaluate;
  ChannelDataIpcQueue queue;
  // The application's interceptor, offered each numbered message (channel id,
  // number, body) before it is sent; true takes it. None: every message goes.
  std::function<bool(uint32_t id, uint64_t index, const ReplyBody& body)> intercept;
  // Inline JSON messages as coalesced calls of the page's runCallback with
  // these JSON arguments (read by the page as data, much faster than as
  // script). None: every message is evaluated as its script.
  std::function<Result<void>(std::string arguments)> run_callback;
};

// The target of a webview: its script evaluation, the application's queue
// and its channel interceptor.
ChannelTarget channel_target(const Webview& webview);
ChannelOwner channel_owner(const Webview& webview);

// Sends one body to callback `id` in the unnumbered form: the callback
// receives the data itself. Fails with the evaluation error.
Result<void> send_to_callback(const ChannelTarget& target, uint32_t id, ReplyBody body);

class Channel {
 public:
  // A numbered channel on page callback `id`.
  Channel(ChannelTarget target, uint32_t id);
  static Channel for_webview(const Webview& webview, uint32_t id);
  // From a command argument: a channel reference string. The error is the
  // reader's message ("invalid channel string", "invalid channel ID", or a
  // type mismatch), for the invalid-arguments wrapping.
  static std::expected<Channel, std::string> from_argument(const Webview& webview, const nlohmann::json& value);

  uint32_t id() const { return state_->id; }

  // Sends the next message; fails with the evaluation error (a parked body
  // stays parked) or, for JSON text that is not JSON, with a Json error.
  Result<void> send(ReplyBody body) const;
  Result<void> send_json(const nlohmann::json& value) const;
  Result<void> send_bytes(Bytes bytes) const { return send(std::move(bytes)); }

 private:
  struct State {
    State(ChannelTarget target, uint32_t id) : target(std::move(target)), id(id) {}
    ~State();
    ChannelTarget target;
    uint32_t id;
    std::atomic<uint64_t> counter{0};
    // Numbers the interceptor took that the page has not been told of yet:
    // the next inline message or the end record carries them.
    std::mutex skipped_mutex;
    std::vector<uint64_t> skipped;
    void skip(uint64_t index);
    std::vector<uint64_t> take_skipped();
  };
  // `written`: the body is JSON text the JSON library wrote, not checked again.
  Result<void> send_body(ReplyBody body, bool written) const;
  std::shared_ptr<State> state_;
};

}  // namespace veloro::ipc
