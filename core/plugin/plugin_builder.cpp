/*
 * Gathers optional callbacks through chained setters and turns them into a plugin object whose
 * overrides forward to whichever callbacks were set. The setters write into one heap-allocated
 * `Parts`, and `build` checks the name and moves the contents into the plugin, so all
 * configuration has to come before `build`. From then on the plugin owns the callbacks, and
 * `initialize` runs the one-time work in the order configuration check, setup, scheme
 * registration. Hooks left unset fall back to a neutral result.
 */
#include "core/plugin/plugin_builder.hpp"

#include "core/app/app_handle.hpp"
#include "core/app/app_manager.hpp"
#include "core/config/json_reader.hpp"
#include "runtime/fatal.hpp"

namespace veloro {

// Everything the setters collect. An empty function or optional means "not set", which the
// plugin's overrides test before calling. Schemes sit behind shared pointers so that repeated
// registrations hand out the same handler object.
struct PluginBuilder::Parts {
  std::string name;
  InvokeHandler invoke;
  Setup setup;
  ConfigReader config_reader;
  std::optional<PluginScript> script;
  std::function<bool(const Webview&, std::string_view)> navigation;
  std::function<void(const Webview&, const PageLoadPayload&)> page_load;
  std::function<void(const Window&)> window_ready;
  std::function<void(const Webview&)> webview_ready;
  std::function<void(const AppHandle&, const RunEvent&)> event;
  std::function<void()> drop;
  std::map<std::string, std::shared_ptr<UriSchemeProtocol>> schemes;
};

namespace {

// A plugin takes no configuration unless it says otherwise.
std::expected<void, std::string> accept_null_only(const nlohmann::json& config) {
  // Only JSON null passes; even an empty object `{}` is refused, with an error that names "unit"
  // as the expected type.
  if (config.is_null()) return {};
  return std::unexpected(config::json::invalid_type(config, "unit"));
}

class BuiltPlugin final : public Plugin {
 public:
  explicit BuiltPlugin(PluginBuilder::Parts parts) : parts_(std::move(parts)) {}
  ~BuiltPlugin() override {
    // Runs in the destructor body, before the members are destroyed, so state captured by the
    // other callbacks still exists while the drop callback executes.
    if (parts_.drop) parts_.drop();
  }

  std::string_view name() const override { return parts_.name; }

  // On the first call the configuration is checked, then setup runs, then the schemes are
  // registered; an error at either of the first two steps returns before any scheme is registered.
  // Later calls ignore `config` and only register the schemes.
  Result<void> initialize(const AppHandle& app, const nlohmann::json& config) override {
    app_ = app;
    if (!setup_done_) {
      // Set before the reader and setup run, so they are attempted once at most, even when they
      // fail.
      setup_done_ = true;
      // Taking the callback out leaves `parts_.setup` empty, and whatever it captured is released
      // when this call ends.
      auto setup = std::exchange(parts_.setup, nullptr);
      auto reader = parts_.config_reader ? parts_.config_reader : accept_null_only;
      if (auto read = reader(config); !read) {
        return std::unexpected(Error::anyhow("Error deserializing 'plugins." + parts_.name +
                                             "' within your Veloro configuration: " + read.error()));
      }
      if (setup) {
        if (auto ran = setup(app, config); !ran) return ran;
      }
    }
    // Outside the one-time block, so an initialisation with another application handle registers
    // the schemes with that handle's manager too.
    for (const auto& [scheme, protocol] : parts_.schemes) app.manager().register_uri_scheme_protocol(scheme, protocol);
    return {};
  }

  std::optional<std::string> initialization_script() const override {
    if (!parts_.script) return std::nullopt;
    // Carries the text alone; the main-frame setting is available only through
    // `initialization_script_with_frames`.
    return parts_.script->text;
  }
  std::optional<PluginScript> initialization_script_with_frames() const override { return parts_.script; }
  void window_created(const Window& window) override {
    if (parts_.window_ready) parts_.window_ready(window);
  }
  void webview_created(const Webview& webview) override {
    if (parts_.webview_ready) parts_.webview_ready(webview);
  }
  bool on_navigation(const Webview& webview, std::string_view url) override {
    // Without a callback the answer is true, so a plugin that doesn't care about navigation never
    // stops one.
    return parts_.navigation ? parts_.navigation(webview, url) : true;
  }
  void on_page_load(const Webview& webview, const PageLoadPayload& payload) override {
    if (parts_.page_load) parts_.page_load(webview, payload);
  }
  void on_event(const AppHandle& app, const RunEvent& event) override {
    if (parts_.event) parts_.event(app, event);
  }
  bool extend_api(CommandCall& call) override { return parts_.invoke ? parts_.invoke(call) : false; }

 private:
  PluginBuilder::Parts parts_;
  std::optional<AppHandle> app_;
  bool setup_done_ = false;
};

}  // namespace

// The match is exact and case-sensitive: "core" yields an error text, while "Core" or "core-utils"
// yields nullopt.
std::optional<std::string> reserved_plugin_name(std::string_view name) {
  if (name == "core" || name == "veloro") {
    return "plugin names cannot be `" + std::string(name) + "`: the name is reserved for the framework";
  }
  return std::nullopt;
}

// Copies of a builder share the same `Parts`, so a setter called on one copy is seen by the
// others.
PluginBuilder::PluginBuilder(std::string name) : parts_(std::make_shared<Parts>()) { parts_->name = std::move(name); }

PluginBuilder& PluginBuilder::invoke_handler(InvokeHandler handler) {
  parts_->invoke = std::move(handler);
  return *this;
}
PluginBuilder& PluginBuilder::setup(Setup setup) {
  parts_->setup = std::move(setup);
  return *this;
}
PluginBuilder& PluginBuilder::config_reader(ConfigReader reader) {
  parts_->config_reader = std::move(reader);
  return *this;
}
PluginBuilder& PluginBuilder::js_init_script(std::string script, bool main_frame_only) {
  // A second call replaces the earlier script rather than adding to it.
  parts_->script = PluginScript{std::move(script), main_frame_only};
  return *this;
}
PluginBuilder& PluginBuilder::on_navigation(std::function<bool(const Webview&, std::string_view)> callback) {
  parts_->navigation = std::move(callback);
  return *this;
}
PluginBuilder& PluginBuilder::on_page_load(std::function<void(const Webview&, const PageLoadPayload&)> callback) {
  parts_->page_load = std::move(callback);
  return *this;
}
PluginBuilder& PluginBuilder::on_window_ready(std::function<void(const Window&)> callback) {
  parts_->window_ready = std::move(callback);
  return *this;
}
PluginBuilder& PluginBuilder::on_webview_ready(std::function<void(const Webview&)> callback) {
  parts_->webview_ready = std::move(callback);
  return *this;
}
PluginBuilder& PluginBuilder::on_event(std::function<void(const AppHandle&, const RunEvent&)> callback) {
  parts_->event = std::move(callback);
  return *this;
}
PluginBuilder& PluginBuilder::on_drop(std::function<void()> callback) {
  parts_->drop = std::move(callback);
  return *this;
}
PluginBuilder& PluginBuilder::register_uri_scheme_protocol(std::string scheme, UriSchemeProtocol protocol) {
  // Schemes accumulate, one handler per name; registering the same name again replaces the earlier
  // handler.
  parts_->schemes[std::move(scheme)] = std::make_shared<UriSchemeProtocol>(std::move(protocol));
  return *this;
}

// Moves the collected parts out of the builder, so a builder is good for one plugin: the callbacks
// belong to the result afterwards.
PluginPtr PluginBuilder::build() {
  if (auto refusal = reserved_plugin_name(parts_->name)) fatal("valid plugin: " + *refusal);
  return std::make_shared<BuiltPlugin>(std::move(*parts_));
}

}  // namespace veloro
