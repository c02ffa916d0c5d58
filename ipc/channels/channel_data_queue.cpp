/*
 * Holds parked bodies in a map whose mutex and entries are shared by copies of the queue. Parking
 * draws a fresh id and stores the body with its owner; taking moves it out, so each stored body is
 * handed over once.
 */
#include "ipc/channels/channel_data_queue.hpp"

#include <atomic>

namespace veloro::ipc {

namespace {
// Relaxed order is enough, as only distinct numbers matter here; the mutex orders access to the
// bodies.
std::atomic<uint32_t> data_id_counter{0};
}  // namespace

uint32_t next_channel_data_id() { return data_id_counter.fetch_add(1, std::memory_order_relaxed); }

ChannelDataIpcQueue::ChannelDataIpcQueue() : shared_(std::make_shared<Shared>()) {}

uint32_t ChannelDataIpcQueue::park(ChannelOwner owner, ReplyBody body) const {
  uint32_t id = next_channel_data_id();
  insert(id, std::move(owner), std::move(body));
  return id;
}

void ChannelDataIpcQueue::insert(uint32_t id, ChannelOwner owner, ReplyBody body) const {
  Entry entry{std::move(owner), std::move(body)};
  std::lock_guard lock(shared_->mutex);
  shared_->entries.insert_or_assign(id, std::move(entry));
}

std::optional<ReplyBody> ChannelDataIpcQueue::take(uint32_t id, const ChannelOwner& requester) const {
  std::lock_guard lock(shared_->mutex);
  auto it = shared_->entries.find(id);
  // A wrong owner looks the same as an unknown id, and the entry stays.
  if (it == shared_->entries.end() || it->second.owner != requester) return std::nullopt;
  ReplyBody body = std::move(it->second.body);
  shared_->entries.erase(it);
  return body;
}

size_t ChannelDataIpcQueue::size() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->entries.size();
}

}  // namespace veloro::ipc
