#pragma once
// Resource tables: objects a page refers to by a random 32-bit id (images,
// menus, menu items). The manager, every window and every webview own one.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "core/error.hpp"
#include "core/state/type_name.hpp"

namespace veloro {

using ResourceId = uint32_t;

class Resource {
 public:
  virtual ~Resource() = default;
  virtual std::type_index type() const { return typeid(*this); }
  virtual std::string name() const { return demangle(typeid(*this)); }
  // Called when the object is closed through its table; the table's
  // reference is released either way.
  virtual void close() {}
};

class ResourceTable {
 public:
  // `poisoned_message` names the table in fatal reports.
  explicit ResourceTable(std::string poisoned_message = "poisoned window resources table")
      : poisoned_message_(std::move(poisoned_message)) {}

  // Stores the object under a fresh random id, drawn again while taken.
  ResourceId add(std::shared_ptr<Resource> resource);

  template <class T>
  Result<std::shared_ptr<T>> get(ResourceId id) const {
    auto resource = get_any(id);
    if (!resource) return std::unexpected(resource.error());
    if ((*resource)->type() != std::type_index(typeid(T))) return std::unexpected(Error::bad_resource_id(id));
    return std::static_pointer_cast<T>(*resource);
  }
  Result<std::shared_ptr<Resource>> get_any(ResourceId id) const;

  // Removes the entry, then calls the object's close.
  Result<void> close(ResourceId id);
  // Releases every entry without calling close.
  void clear();
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> resources_;
  std::string poisoned_message_;
};

}  // namespace veloro
