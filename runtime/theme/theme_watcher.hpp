#pragma once
// The desktop's colour scheme, read from and watched on the settings portal
// ("org.freedesktop.portal.Desktop" on the session bus).
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>

#include "runtime/geometry.hpp"

namespace veloro::runtime {

// Reads "org.freedesktop.appearance" "color-scheme": Dark for 1, Light for
// any other number, nothing when the portal cannot be reached or answers
// something else. Blocks for at most about a second: never on the main
// thread, which reads the watcher's copy instead.
std::optional<Theme> read_desktop_theme();

// The theme a portal value stands for: an unsigned number, possibly wrapped
// in one or more variants; nothing for any other shape. Pure.
std::optional<Theme> theme_from_portal_value(GVariant* value);

// Keeps the desktop's colour scheme current from a background thread of its
// own, with its own GLib main context, so start-up never waits for the bus:
// it subscribes to the portal's "SettingChanged", then reads the scheme once.
// The callback, when given, runs on that thread with the first answer and
// with every colour-scheme change. The destructor stops the thread and waits
// for it.
class ThemeWatcher {
 public:
  ThemeWatcher();
  explicit ThemeWatcher(std::function<void(Theme)> on_change);
  ~ThemeWatcher();
  ThemeWatcher(const ThemeWatcher&) = delete;
  ThemeWatcher& operator=(const ThemeWatcher&) = delete;

  // The desktop's scheme as last read or announced; nothing until the first
  // answer, or when the portal cannot tell. Any thread, never waits.
  std::optional<Theme> desktop_theme() const;

  // Whether the subscription is in place (false without a session bus). Waits
  // until the background thread has tried.
  bool subscribed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veloro::runtime
