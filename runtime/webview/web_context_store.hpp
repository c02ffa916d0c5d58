#pragma once
// One WebKit web context per data directory, shared by every webview that
// names that directory.
//
// Custom schemes belong to a web context and can be registered on it only
// once, so the store also remembers which schemes each context has: the
// handler of the first webview that registers a scheme serves every webview
// of that context. Entries live as long as the runtime.
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::runtime {

// True when the environment asks for WebDriver automation: the value of
// VELORO_WEBVIEW_AUTOMATION is exactly "true". Pure.
bool automation_requested(const char* environment_value);

class WebContextStore {
 public:
  // What a new webview gets from the store.
  struct Lease {
    glib::GObjectPtr<WebKitWebContext> context;
    bool automation = false;           // the context allows automation
    std::vector<std::string> schemes;  // of those asked for, the ones to register now
  };

  // Finds or creates the context for `data_directory` and records `label` on
  // it. Only the first context of the store may allow automation, and only
  // when `automation` is asked for. Each scheme is handed out for
  // registration once per context.
  Lease acquire(const std::optional<std::string>& data_directory, const std::string& label, bool automation,
                const std::vector<std::string>& schemes);
  // A closed webview's label leaves its entry; the context stays.
  void release(const std::optional<std::string>& data_directory, const std::string& label);
  // The same, as a callable that does nothing once the store is gone.
  std::move_only_function<void()> releaser(std::optional<std::string> data_directory, std::string label);

  // For inspection.
  size_t size();
  std::set<std::string> labels(const std::optional<std::string>& data_directory);

 private:
  struct Entry {
    glib::GObjectPtr<WebKitWebContext> context;
    std::set<std::string> labels;
    std::set<std::string> schemes;
    bool automation = false;
  };

  struct Shared {
    std::mutex mutex;
    std::map<std::optional<std::string>, Entry> entries;
  };
  // Shared with the releasers, which may outlive the store.
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// A context whose data, cache and cookies (text file D/"cookies") live in
// `data_directory` D; a plain context without one.
glib::GObjectPtr<WebKitWebContext> create_web_context(const std::optional<std::string>& data_directory);

}  // namespace veloro::runtime
