/*
 * Hands out shared objects under random ids, with one mutex guarding the map. Removal detaches
 * entries under the lock and lets go of them outside it.
 */
#include "core/state/resource_table.hpp"

#include "core/support/random.hpp"

namespace veloro {

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  ResourceId id;
  // Drawing, checking and inserting share one lock, so two threads cannot claim the same id.
  do {
    id = random_u32_or_die("failed to get random bytes");
  } while (resources_.contains(id));
  resources_.emplace(id, std::move(resource));
  return id;
}

Result<std::shared_ptr<Resource>> ResourceTable::get_any(ResourceId id) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(id);
  if (it == resources_.end()) return std::unexpected(Error::bad_resource_id(id));
  // The caller gets its own reference, which outlives a concurrent `close`.
  return it->second;
}

Result<void> ResourceTable::close(ResourceId id) {
  std::shared_ptr<Resource> resource;
  {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(id);
    if (it == resources_.end()) return std::unexpected(Error::bad_resource_id(id));
    resource = std::move(it->second);
    resources_.erase(it);
  }
  // Called unlocked because the mutex is not recursive: an object's `close` may use this table
  // again.
  resource->close();
  return {};
}

void ResourceTable::clear() {
  // Declared outside the locked block, so destructors run after the unlock.
  std::map<ResourceId, std::shared_ptr<Resource>> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(resources_);
  }
}

size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return resources_.size();
}

}  // namespace veloro
