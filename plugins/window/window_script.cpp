/*
 * Fills the page script template's placeholder with the operating system name as a JSON value, so
 * the script receives a literal.
 */
#include "plugins/window/window_script.hpp"

#include <nlohmann/json.hpp>

#include "core/support/script_template.hpp"
#include "ipc/page_script_rendering.hpp"
#include "veloro_plugin_scripts.hpp"

namespace veloro::plugins::window {

std::string page_script() {
  return render_template(scripts::window_plugin, {{"__TEMPLATE_os_name__", nlohmann::json(ipc::kOsName)}});
}

}  // namespace veloro::plugins::window
