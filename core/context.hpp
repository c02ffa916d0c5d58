#pragma once
// Everything compiled into an application: read-only after start-up.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/acl_data.hpp"
#include "core/assets/asset_store.hpp"
#include "core/config/config.hpp"
#include "core/error.hpp"
#include "runtime/geometry.hpp"

namespace veloro {

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;
  std::string build;
  // "3.1.1", "1.0.0-beta.2+build.7".
  std::string to_string() const;
  // The inverse of to_string: numbers without leading zeros, non-empty dot-separated
  // identifiers of letters, digits and '-'.
  static std::expected<SemVer, std::string> parse(std::string_view text);
  bool operator==(const SemVer&) const = default;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;  // the package name
};

enum class SecurityPattern { Brownfield };

struct Context {
  config::Config config;
  std::shared_ptr<const AssetStore> assets;
  runtime::Icon default_window_icon;
  std::optional<runtime::Icon> app_icon;
  PackageInfo package_info;
  SecurityPattern pattern = SecurityPattern::Brownfield;
  AclData acl;
  // The page API scripts injected into every page when the configuration
  // asks for the global API object; empty otherwise.
  std::vector<std::string> global_api_scripts;
};

// What the context generator compiles in, as static data. The configuration
// and the access-control table are JSON text that the generator has already
// read with the same readers, so reading them again cannot fail unless the
// program was built from mismatched sources.
struct EmbeddedContext {
  std::string_view config_json;
  std::string_view acl_json;  // empty: no grants
  std::span<const EmbeddedAsset> assets;  // sorted by key
  std::span<const EmbeddedCspHash> csp_hashes;
  std::span<const uint8_t> icon_rgba;
  uint32_t icon_width = 0;
  uint32_t icon_height = 0;
  std::string_view name;
  std::string_view version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
  std::span<const std::string_view> global_api_scripts;  // in injection order
};

// Builds the Context from compiled-in data; an unreadable part is a Json error.
// Runs on the start-up context thread; the data must outlive the Context.
Result<Context> make_context(const EmbeddedContext& embedded);

}  // namespace veloro
