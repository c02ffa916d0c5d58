#include "plugins/path/path_script.hpp"

#include <nlohmann/json.hpp>

#include "core/support/script_template.hpp"
#include "veloro_plugin_scripts.hpp"

namespace veloro::plugins::path {

std::string page_script() {
  return render_template(scripts::path_plugin,
                         {{"__TEMPLATE_sep__", nlohmann::json("/")}, {"__TEMPLATE_delimiter__", nlohmann::json(":")}});
}

}  // namespace veloro::plugins::path
