#pragma once
// The configuration record, as far as the running program reads it.
#include <nlohmann/json.hpp>

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/config/window_config.hpp"

namespace veloro::config {

// A policy string, or a map from directive name to its sources.
using Csp = std::variant<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>>;

// A header value: text, list of texts, or map of text to text.
using HeaderValue =
    std::variant<std::string, std::vector<std::string>, std::vector<std::pair<std::string, std::string>>>;

struct SecurityConfig {
  std::optional<Csp> csp;
  bool freeze_prototype = false;
  // In their fixed order: the names listed by the asset scheme; absent ones omitted.
  std::vector<std::pair<std::string, HeaderValue>> headers;
  // false, true, or the directive names whose policy must not be modified.
  std::variant<bool, std::vector<std::string>> csp_modification_disabled = false;
};

struct FrontendDist {
  enum class Kind { Directory, Url } kind = Kind::Directory;
  std::string value = "../dist";
};

struct Config {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  bool with_global_api = false;
  bool enable_gtk_app_id = false;
  FrontendDist frontend_dist;
  std::vector<std::string> bundle_icons;
  // For About boxes; absent unless the bundle section gives them.
  std::optional<std::string> copyright;
  std::optional<std::string> publisher;
  std::map<std::string, nlohmann::json> plugins;
};

// Reads the configuration document (the application's declaration):
// { "productName", "version", "identifier", "app": { "windows", "security": {...},
//   "withGlobalApi", "enableGtkAppId" }, "build": { "frontendDist" }, "bundle": { "icon" },
//   "plugins" }.
// Unknown keys are ignored. A "csp" map's source text is split at blanks into
// its list of sources. Like read_window_config, this reader cannot see a key
// written twice in an already-parsed document; read_config_text refuses it.
std::expected<Config, std::string> read_config(const nlohmann::json& document);

// Reads the configuration document from JSON text, refusing any key given twice.
std::expected<Config, std::string> read_config_text(std::string_view json_text);

// The response header names the asset scheme may add, in the order it adds them.
const std::vector<std::string>& security_header_names();

}  // namespace veloro::config
