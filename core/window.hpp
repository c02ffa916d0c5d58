#pragma once
// Window and webview objects: cheap shared handles to a native window or
// webview, addressed by label. Every copy refers to the same native object;
// once it is gone, operations fail with the runtime's errors.
#include <memory>
#include <string>

#include "core/app_handle.hpp"
#include "core/resource_table.hpp"
#include "runtime/window/window_dispatcher.hpp"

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
  };

  explicit Window(std::shared_ptr<State> state) : state_(std::move(state)) {}

  const std::string& label() const { return state_->label; }
  runtime::WindowId id() const { return state_->id; }
  const AppHandle& app_handle() const { return state_->app; }
  ResourceTable& resources() const { return state_->resources; }
  bool is_webview_window() const { return state_->is_webview_window; }
  runtime::WindowDispatcher dispatcher() const { return state_->app.runtime().window(state_->id); }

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
    std::string window_label;
    runtime::WindowId window_id;
    runtime::WebviewId id;
    AppHandle app;
    ResourceTable resources{"poisoned window resources table"};
    std::string url;  // the URL it was created with
  };

  explicit Webview(std::shared_ptr<State> state) : state_(std::move(state)) {}

  const std::string& label() const { return state_->label; }
  const std::string& window_label() const { return state_->window_label; }
  runtime::WindowId window_id() const { return state_->window_id; }
  runtime::WebviewId id() const { return state_->id; }
  const AppHandle& app_handle() const { return state_->app; }
  ResourceTable& resources() const { return state_->resources; }
  const std::string& url() const { return state_->url; }
  // Hands `script` to the webview for evaluation (asynchronous: success means queued).
  Result<void> eval(std::string script) const;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace veloro
