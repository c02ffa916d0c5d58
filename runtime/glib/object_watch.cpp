#include "runtime/glib/object_watch.hpp"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace veloro::glib {

namespace {

struct Watch {
  std::mutex mutex;
  unsigned long next = 0;
  std::map<unsigned long, std::string> alive;  // by order of creation
};

Watch& watch() {
  static Watch* instance = new Watch;  // never destroyed: watched objects may outlive static destruction
  return *instance;
}

// Runs when the object is finalized. Neither weak references nor GWeakRef
// would do: GTK's destroy runs dispose, which clears both while a leaked
// reference still keeps the object alive; object data lives until finalize.
void on_finalized(gpointer key) {
  auto& state = watch();
  std::lock_guard lock(state.mutex);
  state.alive.erase(reinterpret_cast<unsigned long>(key));
}

}  // namespace

bool object_watch_enabled() {
  static const bool enabled = [] {
    const char* value = std::getenv("VELORO_WATCH_OBJECTS");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}

void watch_object(GObject* object, std::string name) {
  if (!object || !object_watch_enabled()) return;
  auto& state = watch();
  unsigned long key;
  {
    std::lock_guard lock(state.mutex);
    key = ++state.next;
    state.alive.emplace(key, std::move(name));
  }
  g_object_set_qdata_full(object, g_quark_from_static_string("veloro-object-watch"), reinterpret_cast<gpointer>(key),
                          on_finalized);
}

std::vector<std::string> alive_watched_objects() {
  auto& state = watch();
  std::lock_guard lock(state.mutex);
  std::vector<std::string> names;
  for (const auto& [key, name] : state.alive) names.push_back(name);
  return names;
}

}  // namespace veloro::glib
