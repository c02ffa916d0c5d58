/*
 * Builds a Declaration from a directory in a fixed order: configuration, access-control table,
 * pages, icon. The configuration comes first because the other steps take the pages' directory,
 * the policy and the icon list from it. The first failure returns its message and drops what was
 * gathered so far. Paths that were read collect in `inputs` along the way.
 */
#include "tools/context/declaration.hpp"

#include <fstream>
#include <iterator>

#include "core/config/acl_data.hpp"
#include "core/config/config.hpp"
#include "core/config/json_reader.hpp"
#include "core/context.hpp"
#include "tools/context/frontend.hpp"
#include "tools/context/icon.hpp"

namespace veloro::context_generator {

namespace fs = std::filesystem;
namespace json = config::json;

namespace {

std::expected<std::string, std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(path.string() + ": cannot be read");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The optional "package" object: { "authors", "description", "name" }, all strings.
std::expected<void, std::string> read_package(const json::Json& document, const config::Config& config,
                                              PackageFields& package) {
  // Kept apart from package.name because productName takes precedence there. With productName "My
  // App" and package.name "my-app", name becomes "My App" and package_name "my-app"; with only one
  // of the two given, both fields get that one.
  std::string declared_name;
  if (auto found = document.find("package"); found != document.end() && !found->is_null()) {
    if (!found->is_object()) return std::unexpected(json::invalid_type(*found, "struct PackageConfig"));
    for (auto [key, target] : {std::pair{"authors", &package.authors}, std::pair{"description", &package.description},
                               std::pair{"name", &declared_name}}) {
      auto member = found->find(key);
      // A member left out keeps its empty string; one that is present has to be a string.
      if (member == found->end()) continue;
      auto text = json::read_string(*member);
      if (!text) return std::unexpected(text.error());
      *target = std::move(*text);
    }
  }
  package.name = config.product_name.value_or(declared_name);
  package.package_name = declared_name.empty() ? package.name : declared_name;
  if (package.name.empty()) return std::unexpected(json::missing_field("productName"));

  package.version = config.version.value_or("0.0.0");
  // Parsed only to reject a malformed version: the text itself is stored, "0.0.0" when the
  // configuration gives none.
  auto version = SemVer::parse(package.version);
  if (!version) return std::unexpected("invalid version `" + package.version + "`: " + version.error());
  return {};
}

}  // namespace

std::expected<Declaration, std::string> load_declaration(const fs::path& directory) {
  Declaration declaration;
  // The directory is an input of its own because adding the optional acl.json later changes the
  // directory but none of the files read before.
  declaration.inputs.push_back(directory);

  // The configuration, checked with the reader the program itself uses.
  fs::path config_path = directory / kConfigFile;
  auto config_text = read_file(config_path);
  if (!config_text) return std::unexpected(config_text.error());
  declaration.inputs.push_back(config_path);
  auto config = config::read_config_text(*config_text);
  if (!config) return std::unexpected(config_path.string() + ": " + config.error());
  // The text is parsed a second time because read_package() needs the raw "package" object and
  // config_json is dumped from the whole document, while `config` holds the typed fields.
  auto document = json::parse_text(*config_text);  // already known to parse
  if (!document) return std::unexpected(config_path.string() + ": " + document.error());
  declaration.config_json = document->dump();
  declaration.with_global_api = config->with_global_api;
  if (auto package = read_package(*document, *config, declaration.package); !package) {
    return std::unexpected(config_path.string() + ": " + package.error());
  }

  // The access-control table.
  fs::path acl_path = directory / kAclFile;
  // Without the file acl_json stays empty, which stands for "no table".
  if (fs::exists(acl_path)) {
    auto acl_text = read_file(acl_path);
    if (!acl_text) return std::unexpected(acl_text.error());
    declaration.inputs.push_back(acl_path);
    // Only the reader's verdict is used here; what gets stored is the same document, dumped again
    // without its whitespace.
    if (auto acl = read_acl_text(*acl_text); !acl) return std::unexpected(acl_path.string() + ": " + acl.error());
    declaration.acl_json = json::parse_text(*acl_text)->dump();
  }

  // The application's own pages, when they come from a directory.
  if (config->frontend_dist.kind == config::FrontendDist::Kind::Directory) {
    // A relative frontendDist is joined to the declaration directory, while an absolute one
    // replaces it, as operator/ does for paths. The call also adds the directories and files it
    // reads to `inputs`.
    auto assets = embed_directory(directory / config->frontend_dist.value, declaration.inputs);
    if (!assets) return std::unexpected(config_path.string() + ": " + assets.error());
    declaration.assets = std::move(*assets);
    // Without a policy nothing would read them.
    if (!config->security.csp) {
      // embed_directory() knows nothing of the policy and hashes every page ending in ".html", so
      // the hashes are dropped here afterwards.
      for (auto& asset : declaration.assets) asset.inline_hashes.clear();
    }
  }

  // The default window icon.
  auto icon = choose_window_icon(config->bundle_icons);
  // The icon is required: a list without a usable PNG fails the whole load, even for an
  // application that has no pages.
  if (!icon) return std::unexpected(config_path.string() + ": bundle.icon lists no PNG icon for the default window icon");
  fs::path icon_path = directory / *icon;
  auto rgba = decode_window_icon(icon_path);
  if (!rgba) return std::unexpected(rgba.error());
  declaration.icon_rgba = std::move(*rgba);
  declaration.inputs.push_back(icon_path);

  return declaration;
}

}  // namespace veloro::context_generator
