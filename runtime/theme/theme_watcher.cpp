/*
 * Runs a background thread that subscribes to the portal's change signal, reads the current scheme
 * once, then serves a private GLib main loop until the destructor ends it. The first reading and
 * the later signals pass through the same decoding and end in one place, which stores an atomic
 * for other threads to read without blocking and then calls the callback. A mutex and condition
 * variable separately carry the outcome of the subscription attempt to whoever asks for it.
 */
#include "runtime/theme/theme_watcher.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/glib/main_loop_ptr.hpp"

namespace veloro::runtime {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr int kReadTimeoutMs = 1000;

// Whether a session bus is announced. Without this check GLib would try to
// autolaunch a bus daemon of its own when none is running, which leaves a
// stray process behind and is never what a desktop session wants.
bool session_bus_announced() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  // The error_code overload turns a failed lookup into false instead of an exception.
  return runtime_dir && *runtime_dir && std::filesystem::exists(std::filesystem::path(runtime_dir) / "bus", error);
}

glib::GObjectPtr<GDBusConnection> session_bus() {
  if (!session_bus_announced()) return nullptr;
  glib::GErrorPtr error;
  return glib::GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, glib::GErrorOut(error)));
}

}  // namespace

std::optional<Theme> theme_from_portal_value(GVariant* value) {
  if (!value) return std::nullopt;
  // Holds a reference of its own, so unwrapping below never releases the caller's value.
  glib::GVariantPtr current(g_variant_ref(value));
  while (g_variant_is_of_type(current.get(), G_VARIANT_TYPE_VARIANT)) {
    // The inner value comes with a new reference, taken before reset drops its wrapper. A uint32 1
    // inside two variants takes two rounds and gives Dark.
    current.reset(g_variant_get_variant(current.get()));
  }
  if (!g_variant_is_of_type(current.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(current.get()) == 1 ? Theme::Dark : Theme::Light;
}

std::optional<Theme> read_desktop_theme() {
  auto bus = session_bus();
  if (!bus) return std::nullopt;
  glib::GErrorPtr error;
  glib::GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), kPortalName, kPortalPath, kSettingsInterface, "Read",
      g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      kReadTimeoutMs, nullptr, glib::GErrorOut(error)));
  if (!reply) return std::nullopt;
  // The call fails unless the reply has type (v), so child 0 exists here.
  glib::GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
  return theme_from_portal_value(value.get());
}

struct ThemeWatcher::Impl {
  std::function<void(Theme)> on_change;
  glib::GMainContextPtr context{g_main_context_new()};
  glib::GMainLoopPtr loop{g_main_loop_new(context.get(), FALSE)};
  // Started only once the whole Impl is built and joined before it is destroyed, so run() may use
  // the fields declared below as well.
  std::thread thread;

  // 0 while unknown, else 1 + the theme.
  std::atomic<int> desktop{0};

  void learn(Theme theme) {
    // Stored before the callback runs, so a callback that asks for the desktop theme already sees
    // the new one. Adding 1 keeps 0 free for unknown: the theme numbered 0 is stored as 1.
    desktop = 1 + static_cast<int>(theme);
    if (on_change) on_change(theme);
  }

  std::mutex mutex;
  std::condition_variable tried_cv;
  bool tried = false;
  bool subscribed = false;

  static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                 GVariant* parameters, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // g_variant_get needs a value that matches its format, so any other shape is turned away
    // first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const char* space = nullptr;
    const char* key = nullptr;
    GVariant* raw_value = nullptr;
    // The & strings point into parameters and must not be freed; v hands over a reference, which
    // the smart pointer releases on every return below.
    g_variant_get(parameters, "(&s&sv)", &space, &key, &raw_value);
    glib::GVariantPtr value(raw_value);
    if (std::strcmp(space, kAppearance) != 0 || std::strcmp(key, kColorScheme) != 0) return;
    auto theme = theme_from_portal_value(value.get());
    if (theme) self->learn(*theme);
  }

  void run() {
    // GDBus delivers signals to the context that was the thread's default when subscribing, so
    // this must come before the subscription.
    g_main_context_push_thread_default(context.get());
    auto bus = session_bus();
    guint subscription = 0;
    if (bus) {
      subscription = g_dbus_connection_signal_subscribe(bus.get(), kPortalName, kSettingsInterface,
                                                        "SettingChanged", kPortalPath, nullptr,
                                                        G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, this, nullptr);
    }
    {
      // Reached without a bus too, or subscribed() would wait forever; done before the read, so
      // that waiters are not held up by a slow portal.
      std::lock_guard lock(mutex);
      tried = true;
      subscribed = subscription != 0;
    }
    tried_cv.notify_all();
    // Read after subscribing, so that no change falls between the two.
    if (bus) {
      // A change announced during this blocking call stays queued until the loop below runs, so it
      // is applied after the older reading.
      if (auto theme = read_desktop_theme()) learn(*theme);
    }
    g_main_loop_run(loop.get());
    if (subscription) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
    // Let the unsubscription's clean-up, which GDBus posts to this context, run.
    while (g_main_context_iteration(context.get(), FALSE)) {
    }
    g_main_context_pop_thread_default(context.get());
  }
};

ThemeWatcher::ThemeWatcher() : ThemeWatcher(nullptr) {}

ThemeWatcher::ThemeWatcher(std::function<void(Theme)> on_change) : impl_(std::make_unique<Impl>()) {
  impl_->on_change = std::move(on_change);
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

ThemeWatcher::~ThemeWatcher() {
  // A quit posted as a source is seen even when the loop has not started yet.
  glib::GSourcePtr quit(g_idle_source_new());
  g_source_set_callback(
      quit.get(),
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      impl_->loop.get(), nullptr);
  g_source_attach(quit.get(), impl_->context.get());
  // The context and loop are freed only after this returns. It also waits for a portal read still
  // in progress.
  impl_->thread.join();
}

std::optional<Theme> ThemeWatcher::desktop_theme() const {
  int known = impl_->desktop.load();
  if (known == 0) return std::nullopt;
  return static_cast<Theme>(known - 1);
}

bool ThemeWatcher::subscribed() const {
  std::unique_lock lock(impl_->mutex);
  impl_->tried_cv.wait(lock, [&] { return impl_->tried; });
  return impl_->subscribed;
}

}  // namespace veloro::runtime
