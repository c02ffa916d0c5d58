/*
 * Loads the Unity library at run time and drives a launcher entry through function pointers. Both
 * setters share one Launcher, whose prepare records the desktop file name and returns the entry to
 * change, or null to make the setter return early.
 */
#include "runtime/desktop/unity_launcher.hpp"

#include <dlfcn.h>
#include <glib.h>

#include <algorithm>

namespace veloro::runtime {

namespace {

// The few entry points used, resolved from the loaded library.
struct UnityApi {
  using GetDefault = void* (*)();
  using IsRunning = gboolean (*)(void*);
  using EntryForDesktopId = void* (*)(const char*);
  using SetDouble = void (*)(void*, double);
  using SetBool = void (*)(void*, gboolean);
  using SetCount = void (*)(void*, int64_t);

  GetDefault inspector_get_default = nullptr;
  IsRunning inspector_get_unity_running = nullptr;
  EntryForDesktopId entry_get_for_desktop_id = nullptr;
  SetDouble entry_set_progress = nullptr;
  SetBool entry_set_progress_visible = nullptr;
  SetCount entry_set_count = nullptr;
  SetBool entry_set_count_visible = nullptr;
};

template <class F>
bool resolve(void* library, const char* name, F& target) {
  // The cast takes the target's type on trust, so each alias in UnityApi must match the library's
  // C signature.
  target = reinterpret_cast<F>(dlsym(library, name));
  return target != nullptr;
}

std::optional<UnityApi> load_api() {
  void* library = nullptr;
  for (const char* name : {"libunity.so.4", "libunity.so.6", "libunity.so.9"}) {
    library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library) break;
  }
  if (!library) return std::nullopt;
  UnityApi api;
  // The chain stops at the first missing symbol and the table is then discarded, so once api is
  // set every pointer in it is usable.
  bool complete = resolve(library, "unity_inspector_get_default", api.inspector_get_default) &&
                  resolve(library, "unity_inspector_get_unity_running", api.inspector_get_unity_running) &&
                  resolve(library, "unity_launcher_entry_get_for_desktop_id", api.entry_get_for_desktop_id) &&
                  resolve(library, "unity_launcher_entry_set_progress", api.entry_set_progress) &&
                  resolve(library, "unity_launcher_entry_set_progress_visible", api.entry_set_progress_visible) &&
                  resolve(library, "unity_launcher_entry_set_count", api.entry_set_count) &&
                  resolve(library, "unity_launcher_entry_set_count_visible", api.entry_set_count_visible);
  if (!complete) return std::nullopt;  // the library stays loaded: unloading GObject code is unsafe
  return api;
}

// Main thread only, so no lock.
struct Launcher {
  std::optional<UnityApi> api = load_api();
  std::optional<std::string> desktop_filename;  // the last one given
  void* entry = nullptr;                        // kept once found

  // The entry to change, or nullptr when nothing should happen.
  void* prepare(std::optional<std::string> filename) {
    // Stored before the checks, so a name given while Unity is not running still serves a later
    // call that passes none.
    if (filename) desktop_filename = std::move(filename);
    if (!api || !desktop_filename) return nullptr;
    void* inspector = api->inspector_get_default();
    if (!inspector || !api->inspector_get_unity_running(inspector)) return nullptr;
    // A failed lookup leaves entry null, so the next call tries again.
    if (!entry) entry = api->entry_get_for_desktop_id(desktop_filename->c_str());
    return entry;
  }
};

Launcher& launcher() {
  // Built on first use, which is when load_api runs; a failed load is not retried for the life of
  // the process.
  static Launcher instance;
  return instance;
}

}  // namespace

void set_launcher_progress(const ProgressBarState& state) {
  Launcher& unity = launcher();
  void* entry = unity.prepare(state.desktop_filename);
  if (!entry) return;
  if (state.progress) {
    // Percent becomes a fraction: 45 gives 0.45, and 250 is capped to 100 and gives 1.0.
    unity.api->entry_set_progress(entry, static_cast<double>(std::min<uint64_t>(*state.progress, 100)) / 100.0);
  }
  // An absent state leaves the bar's visibility as it was. Only None hides it; Paused and Error
  // show it just as Normal does.
  if (state.state) unity.api->entry_set_progress_visible(entry, *state.state != ProgressState::None);
}

void set_launcher_badge(std::optional<int64_t> count, std::optional<std::string> desktop_filename) {
  Launcher& unity = launcher();
  void* entry = unity.prepare(std::move(desktop_filename));
  if (!entry) return;
  // No count writes 0 and hides the badge, while a count of 0 keeps it visible.
  unity.api->entry_set_count(entry, count.value_or(0));
  unity.api->entry_set_count_visible(entry, count.has_value());
}

bool unity_library_available() { return launcher().api.has_value(); }

}  // namespace veloro::runtime
