// Turns the generator's static data into the Context.
#include "core/context.hpp"

namespace veloro {

Result<Context> make_context(const EmbeddedContext& embedded) {
  Context context;

  auto config = config::read_config_text(embedded.config_json);
  if (!config) return std::unexpected(Error::json(config.error()));
  context.config = std::move(*config);

  if (!embedded.acl_json.empty()) {
    auto acl = read_acl_text(embedded.acl_json);
    if (!acl) return std::unexpected(Error::json(acl.error()));
    context.acl = std::move(*acl);
  }

  if (embedded.icon_rgba.size() != size_t{embedded.icon_width} * embedded.icon_height * 4) {
    return std::unexpected(Error::invalid_icon("the default window icon's data does not match its size"));
  }
  context.default_window_icon = {std::vector<uint8_t>(embedded.icon_rgba.begin(), embedded.icon_rgba.end()),
                                 embedded.icon_width, embedded.icon_height};

  auto version = SemVer::parse(embedded.version);
  if (!version) return std::unexpected(Error::anyhow("invalid package version: " + version.error()));
  context.package_info = {std::string(embedded.name), std::move(*version), std::string(embedded.authors),
                          std::string(embedded.description), std::string(embedded.package_name)};

  context.assets = std::make_shared<EmbeddedAssetStore>(embedded.assets, embedded.csp_hashes);
  context.pattern = SecurityPattern::Brownfield;
  context.global_api_scripts.assign(embedded.global_api_scripts.begin(), embedded.global_api_scripts.end());
  return context;
}

}  // namespace veloro
