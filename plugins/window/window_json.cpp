/*
 * Builds the JSON that answers window queries. The overloads nest: a list or an optional monitor
 * goes through the single-monitor one, which uses those for size and position.
 */
#include "plugins/window/window_json.hpp"

namespace veloro::plugins::window {

nlohmann::json to_json(const runtime::PhysicalSize& size) { return {{"width", size.width}, {"height", size.height}}; }

nlohmann::json to_json(const runtime::PhysicalPosition& position) { return {{"x", position.x}, {"y", position.y}}; }

nlohmann::json to_json(const runtime::Monitor& monitor) {
  // Both branches are wrapped in json because the conditional needs one common type.
  return {{"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
          {"size", to_json(monitor.size)},
          {"position", to_json(monitor.position)},
          {"workArea", {{"position", to_json(monitor.work_area_position)}, {"size", to_json(monitor.work_area_size)}}},
          {"scaleFactor", monitor.scale_factor}};
}

nlohmann::json to_json(const std::optional<runtime::Monitor>& monitor) {
  return monitor ? to_json(*monitor) : nlohmann::json(nullptr);
}

nlohmann::json to_json(const std::vector<runtime::Monitor>& monitors) {
  // Created as an array at once, so no monitors gives []; a default json value would stay null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& monitor : monitors) list.push_back(to_json(monitor));
  return list;
}

nlohmann::json to_json(runtime::Theme theme) { return theme == runtime::Theme::Dark ? "dark" : "light"; }

}  // namespace veloro::plugins::window
