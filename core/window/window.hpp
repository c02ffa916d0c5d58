#pragma once
// Window and webview objects: cheap shared handles to a native window or
// webview, addressed by label. Every copy refers to the same native object;
// once it is gone, operations fail with the runtime's errors.
#include <memory>
#include <mutex>
#include <string>

#include "core/app/app_handle.hpp"
#include "core/state/resource_table.hpp"
#include "runtime/window/window_dispatcher.hpp"

namespace veloro::runtime {
class WebviewDispatcher;  // runtime/webview/webview_dispatcher.hpp
namespace menu {
class MenuNode;  // runtime/menu/menu_node.hpp
}
}  // namespace veloro::runtime

namespace veloro {

class Window {
 public:
  struct State {
    State(std::string label, runtime::WindowId id, AppHandle app, bool is_webview_window)
        : label(std::move(label)), id(id), app(std::move(app)), is_webview_window(is_webview_window) {}
    std::string label;
    runtime::WindowId id;
    AppHandle app;
    ResourceTable resources{"poisoned window resources table"};
    bool is_webview_window = false;  // hosts one webview that fills it
    // Its menu bar's menu, if any: changed on the main thread, read anywhere.
    mutable std::mutex menu_mutex;
    std::shared_ptr<runtime::menu::MenuNode> menu;
  };

  explicit Window(std::shared_ptr<State> state) : state_(std::move(state)) {}

  const std::string& label() const { return state_->label; }
  runtime::WindowId id() const { return state_->id; }
  const AppHandle& app_handle() const { return state_->app; }
  ResourceTable& resources() const { return state_->resources; }
  bool is_webview_window() const { return state_->is_webview_window; }
  runtime::WindowDispatcher dispatcher() const { return state_->app.runtime().window(state_->id); }

  // The menu shown as its menu bar (core/window/window_menu.hpp changes it).
  std::shared_ptr<runtime::menu::MenuNode> menu() const {
    std::lock_guard lock(state_->menu_mutex);
    return state_->menu;
  }
  std::shared_ptr<runtime::menu::MenuNode> exchange_menu(std::shared_ptr<runtime::menu::MenuNode> menu) const {
    std::lock_guard lock(state_->menu_mutex);
    std::swap(state_->menu, menu);
    return menu;
  }

 private:
  std::shared_ptr<State> state_;
};

class Webview {
 public:
  struct State {
    State(std::string label, std::string window_label, runtime::WindowId window_id, runtime::WebviewId id,
          AppHandle app, std::string url)
        : label(std::move(label)),
          window_label(std::move(window_label)),
          window_id(window_id),
          id(id),
          app(std::move(app)),
          url(std::move(url)) {}
    std::string label;
    // Where it is: changed by a reparent, read from any thread.
    mutable std::mutex placement_mutex;
    std::string window_label;
    runtime::WindowId window_id;
    runtime::WebviewId id;
    AppHandle app;
    ResourceTable resources{"poisoned window resources table"};
    std::string url;  // the URL it was created with
  };

  explicit Webview(std::shared_ptr<State> state) : state_(std::move(state)) {}

  const std::string& label() const { return state_->label; }
  std::string window_label() const {
    std::lock_guard lock(state_->placement_mutex);
    return state_->window_label;
  }
  runtime::WindowId window_id() const {
    std::lock_guard lock(state_->placement_mutex);
    return state_->window_id;
  }
  // Records the window it now lives in; every copy of the handle sees it.
  void moved_to(std::string window_label, runtime::WindowId window_id) const {
    std::lock_guard lock(state_->placement_mutex);
    state_->window_label = std::move(window_label);
    state_->window_id = window_id;
  }
  runtime::WebviewId id() const { return state_->id; }
  const AppHandle& app_handle() const { return state_->app; }
  ResourceTable& resources() const { return state_->resources; }
  const std::string& url() const { return state_->url; }
  // The runtime's handle on it, in the window it lives in now
  // (runtime/webview/webview_dispatcher.hpp).
  runtime::WebviewDispatcher dispatcher() const;
  // Hands `script` to the webview for evaluation (asynchronous: success means queued).
  Result<void> eval(std::string script) const;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace veloro
