#pragma once
// Which channel hears the activations of which menu id: application-wide
// managed state, filled as items with a handler are made. A later item
// with the same id takes the entry over.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ipc/channels/channel.hpp"

namespace veloro::plugins::menu {

class MenuChannels {
 public:
  void insert(const std::string& id, ipc::Channel channel) {
    std::optional<ipc::Channel> replaced;
    std::lock_guard lock(map_->mutex);
    auto [entry, added] = map_->channels.try_emplace(id, channel);
    // The replaced channel ends outside the lock, after this scope's guard.
    if (!added) replaced = std::exchange(entry->second, std::move(channel));
  }
  std::optional<ipc::Channel> find(const std::string& id) const {
    std::lock_guard lock(map_->mutex);
    auto found = map_->channels.find(id);
    if (found == map_->channels.end()) return std::nullopt;
    return found->second;
  }

 private:
  struct Map {
    std::mutex mutex;
    std::map<std::string, ipc::Channel> channels;
  };
  // Shared so that the state registry can move the map in.
  std::shared_ptr<Map> map_ = std::make_shared<Map>();
};

}  // namespace veloro::plugins::menu
