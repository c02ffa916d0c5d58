#pragma once
// A real application for the event plugin's page tests: the built-in plugins,
// a granting table for the event commands, and one window per label, each
// showing the same page from the test's "vtest" scheme. The page offers
// helpers: `listen(event, target, tag)` registers a page listener whose
// callback logs "<tag> <event> <payload JSON> <id check>", and `probe(name)`
// logs every read of that event's entry in the page's listeners object, so a
// test sees whether an emission's script ran in the page at all.
// Used inside run_scenario children only: the event loop ends the process.
#include <map>

#include "opener_app_fixture.hpp"

namespace veloro::test {

inline constexpr const char* kEventPage = R"(<!doctype html><title>event page</title><script>
window.__log = []
window.__probeReads = []
window.__ids = {}
const listenersName = '__internal_unstable_listeners_object_id__'
window.probe = (name) => {
  if (window[listenersName] === undefined) Object.defineProperty(window, listenersName, { value: Object.create(null) })
  const entry = Object.create(null)
  Object.defineProperty(window[listenersName], name, { get() { window.__probeReads.push(name); return entry } })
}
window.listen = async (event, target, tag) => {
  const handler = window.__VELORO_INTERNALS__.transformCallback((e) => {
    window.__log.push(tag + ' ' + e.event + ' ' + JSON.stringify(e.payload) + (e.id === window.__ids[tag] ? '' : ' wrong id ' + e.id))
  })
  const id = await window.__VELORO_INTERNALS__.invoke('plugin:event|listen', { event, target, handler })
  window.__ids[tag] = id
  return id
}
</script>)";

// Every event command, granted to every window.
inline AclData event_acl() {
  AclData acl;
  for (const char* command : {"listen", "unlisten", "emit", "emit_to"}) {
    grant_locally(acl, std::string("plugin:event|") + command);
  }
  return acl;
}

// The strings of a JSON array text.
inline std::vector<std::string> string_list(const std::string& json_text) {
  std::vector<std::string> list;
  auto value = nlohmann::json::parse(json_text, nullptr, false);
  if (!value.is_array()) return {"not a list: " + json_text};
  for (const auto& item : value) list.push_back(item.is_string() ? item.get<std::string>() : item.dump());
  return list;
}

// The child: builds the application with one window per label, waits for
// every page, runs `driver` on a thread of its own and ends the process.
[[noreturn]] inline void run_event_app(std::vector<std::string> labels,
                                       std::function<void(const AppHandle&, std::map<std::string, Page>&)> driver) {
  AppBuilder builder = app_builder();
  builder.register_uri_scheme_protocol("vtest", fixed_page(kEventPage));
  std::vector<config::WindowConfig> windows;
  for (const auto& label : labels) {
    auto window = window_config(label);
    window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "vtest://localhost/"};
    windows.push_back(std::move(window));
  }
  Context context = make_context(std::move(windows));
  context.acl = event_acl();
  drive_pages(builder.build(std::move(context)), {.labels = labels, .title = "event page"},
              [labels, driver = std::move(driver)](const AppHandle& handle, const auto& webviews) {
                std::map<std::string, Page> pages;
                for (size_t i = 0; i < labels.size(); ++i) pages.emplace(labels[i], Page(webviews[i]));
                driver(handle, pages);
              });
}

}  // namespace veloro::test
