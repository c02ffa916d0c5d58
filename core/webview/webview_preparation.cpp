/*
 * Turns a window configuration into a pending webview: it resolves the first URL, then fills one
 * attributes object with settings, scripts, scheme handlers and hooks, and finally moves that
 * object into the build step. The hooks find the webview by label when they fire, because it does
 * not exist yet during preparation. The steps that can fail, URL resolution and directory
 * creation, both come before a webview id is allocated.
 */
#include "core/webview/webview_preparation.hpp"

#include <glib.h>

#include <filesystem>
#include <system_error>

#include "core/app/app_manager.hpp"
#include "core/assets/asset_protocol.hpp"
#include "runtime/glib/uri_ptr.hpp"
#include "runtime/url/web_origin.hpp"
#include "runtime/webview/webview_builder.hpp"

namespace veloro {

namespace {

// Compares without regard to ASCII case; text that does not parse as a URL gives false. The scheme
// is copied because GLib needs a null-terminated string.
bool has_scheme(const std::string& url, std::string_view scheme) {
  glib::GUriPtr uri = glib::parse_uri(url);
  return uri && g_ascii_strcasecmp(g_uri_get_scheme(uri.get()), std::string(scheme).c_str()) == 0;
}

}  // namespace

Result<std::string> resolve_webview_url(const std::string& app_url, const config::WebviewUrl& url) {
  std::string resolved;
  if (url.kind == config::WebviewUrl::Kind::App) {
    // The default page is the application URL itself, with no "index.html" appended.
    if (url.value == "index.html") {
      resolved = app_url;
    } else {
      glib::GUriPtr base = glib::parse_uri(app_url);
      glib::GUriPtr joined(base ? g_uri_parse_relative(base.get(), url.value.c_str(), G_URI_FLAGS_NONE, nullptr)
                                : nullptr);
      if (joined) {
        glib::GCharPtr text(g_uri_to_string(joined.get()));
        resolved = text.get();
      } else {
        resolved = app_url + "/" + url.value;
      }
    }
  } else {
    resolved = url.value;
  }
  // Checked on the resolved text, for both kinds, since an application path that is itself an
  // absolute URL replaces the base.
  if (has_scheme(resolved, "data")) {
    return std::unexpected(Error::anyhow("data URLs are not supported without the `webview-data-url` feature."));
  }
  return resolved;
}

std::string default_data_directory(const std::string& identifier) {
  return (std::filesystem::path(g_get_user_data_dir()) / identifier).string();
}

Result<PreparedWebview> prepare_webview(const AppHandle& app, const config::WindowConfig& config,
                                        const std::string& label, const std::string& window_label,
                                        std::optional<runtime::Rect> bounds, WebviewCallbacks callbacks) {
  AppManager& manager = app.manager();
  auto url = resolve_webview_url(manager.app_url(), config.url);
  if (!url) return std::unexpected(url.error());

  runtime::WebviewAttributes attributes;
  attributes.label = label;
  attributes.url = *url;
  attributes.bounds = bounds;
  attributes.user_agent = config.user_agent;
  attributes.drag_drop = config.drag_drop_enabled;
  attributes.devtools = config.devtools.value_or(false);
  attributes.javascript_disabled = config.javascript_disabled;
  attributes.incognito = config.incognito;
  attributes.transparent = config.transparent;
  attributes.background_color = config.background_color;
  attributes.focused = config.focus;
  attributes.proxy_url = config.proxy_url;
  attributes.zoom_hotkeys = config.zoom_hotkeys_enabled;

  const WebviewBridge& bridge = manager.bridge();
  if (bridge.scripts) {
    // Assigns the whole list, so it has to come before the body guard is inserted at the front and
    // the zoom script is appended.
    attributes.scripts = bridge.scripts(app, WebviewScriptOptions{label, window_label, config.use_https_scheme});
  }
  // Ahead of every other script, in every frame: no page or plugin script runs
  // before it, and a frame cannot escape it.
  if (!bridge.body_guard_script.empty()) {
    attributes.scripts.insert(attributes.scripts.begin(), runtime::InitScript{bridge.body_guard_script, false});
  }

  for (const auto& [scheme, protocol] : manager.uri_scheme_protocols()) {
    // The closure keeps its own application handle and a shared reference to the handler, so it
    // does not rely on the manager's scheme map later.
    attributes.schemes[scheme] = [app, protocol](const std::string& id, runtime::SchemeRequest request,
                                                 runtime::SchemeResponder responder) {
      (*protocol)(app, id, std::move(request), std::move(responder));
    };
  }
  // The built-in asset handler steps in only when no registered protocol has taken the name; its
  // body gate goes with it and is not applied to a replacement.
  if (!attributes.schemes.contains("veloro")) {
    attributes.schemes["veloro"] = asset_scheme_handler(app, runtime::web_origin(*url));
    // Assets are answered by address alone: no body is ever read.
    attributes.body_gates["veloro"] = [](const runtime::SchemeRequest&) { return false; };
  }
  // Same precedence as above: a registered "ipc" protocol wins over the bridge's handler and
  // leaves the bridge's gate out.
  if (!attributes.schemes.contains("ipc") && bridge.ipc_scheme) {
    attributes.schemes["ipc"] = bridge.ipc_scheme(app);
    if (bridge.ipc_body_gate) attributes.body_gates["ipc"] = bridge.ipc_body_gate(app);
  }

  auto manager_ptr = app.shared_manager();
  // The webview's own callback is asked first, then the plugins in list order, and the first
  // refusal ends the search. While the manager has no webview under this label, the plugins are
  // not asked and the navigation is allowed.
  attributes.navigation = [manager_ptr, label, own = std::move(callbacks.navigation)](const std::string& target) {
    if (own && !own(target)) return false;
    auto webview = manager_ptr->get_webview(label);
    if (!webview) return true;
    for (const auto& plugin : manager_ptr->plugin_list()) {
      if (!plugin->on_navigation(*webview, target)) return false;
    }
    return true;
  };

  if (bridge.ipc_messages) attributes.ipc_handler = bridge.ipc_messages(app, label);

  std::string data_directory = config.data_directory.value_or(default_data_directory(manager.config().identifier));
  std::error_code error;
  // The error-code form reports failure without throwing, and a directory that already exists is
  // not an error.
  std::filesystem::create_directories(data_directory, error);
  if (error) return std::unexpected(Error::io(error.message()));
  attributes.data_directory = data_directory;

  if (config.zoom_hotkeys_enabled && !bridge.zoom_hotkeys_script.empty()) {
    attributes.scripts.push_back({bridge.zoom_hotkeys_script, true});
  }

  PreparedWebview prepared;
  // `self` is a shared slot still empty at this point; the copy captured here sees the webview
  // once the creator fills it. Holding only a weak reference keeps the callback from owning the
  // webview that owns it.
  attributes.page_load = [manager_ptr, label, self = prepared.self, own = std::move(callbacks.page_load)](
                             runtime::PageLoadEvent event, const std::string& page_url) {
    PageLoadPayload payload{event == runtime::PageLoadEvent::Started ? PageLoadPayload::Event::Started
                                                                     : PageLoadPayload::Event::Finished,
                            page_url};
    // The application's hook runs first, then the plugins, then the webview's own callback. The
    // last does not depend on this lookup, only on `self` still being alive.
    if (auto webview = manager_ptr->get_webview(label)) {
      if (manager_ptr->page_load_hook()) manager_ptr->page_load_hook()(*webview, payload);
      for (const auto& plugin : manager_ptr->plugin_list()) plugin->on_page_load(*webview, payload);
    }
    if (!own) return;
    if (auto state = self->lock()) own(Webview(std::move(state)), payload);
  };

  if (manager.offline_page()) {
    OfflinePage page = manager.offline_page();
    // The page function is copied into the closure and receives just the failing URL; the other
    // two arguments are ignored.
    attributes.load_failed = [page](const std::string& failing_url, unsigned, int) { return page(failing_url); };
    attributes.offline_retry = manager.offline_retry();
  }
  attributes.permissions = manager.permissions();

  prepared.url = *url;
  prepared.pending.id = app.runtime().allocate_webview_id();
  // The attributes are moved away here, so each one must be set above this line.
  prepared.pending.build = runtime::webview_build(prepared.pending.id, std::move(attributes));
  return prepared;
}

}  // namespace veloro
