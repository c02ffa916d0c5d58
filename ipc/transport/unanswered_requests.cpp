#include "ipc/transport/unanswered_requests.hpp"

#include <deque>
#include <mutex>
#include <optional>

#include "ipc/reply/main_road_response.hpp"

namespace veloro::ipc {

namespace {

struct Unanswered {
  std::mutex mutex;
  std::deque<runtime::SchemeResponder> responders;
};

// Never destroyed: finishing requests while the process exits would reach
// into a WebKit that is already gone.
Unanswered& unanswered() {
  static auto* store = new Unanswered;
  return *store;
}

}  // namespace

void keep_unanswered(runtime::SchemeResponder responder) {
  std::optional<runtime::SchemeResponder> oldest;
  {
    std::lock_guard lock(unanswered().mutex);
    auto& responders = unanswered().responders;
    responders.push_back(std::move(responder));
    if (responders.size() > kUnansweredLimit) {
      oldest.emplace(std::move(responders.front()));
      responders.pop_front();
    }
  }
  // Answered outside the lock.
  if (oldest) oldest->respond(reply_response(CallFailure{nlohmann::json(kUnansweredEvicted)}));
}

size_t unanswered_count() {
  std::lock_guard lock(unanswered().mutex);
  return unanswered().responders.size();
}

}  // namespace veloro::ipc
