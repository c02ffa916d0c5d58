#pragma once
// The window commands' results as the page receives them.
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "runtime/geometry.hpp"

namespace veloro::plugins::window {

nlohmann::json to_json(const runtime::PhysicalSize& size);
nlohmann::json to_json(const runtime::PhysicalPosition& position);
nlohmann::json to_json(const runtime::Monitor& monitor);
nlohmann::json to_json(const std::optional<runtime::Monitor>& monitor);
nlohmann::json to_json(const std::vector<runtime::Monitor>& monitors);
nlohmann::json to_json(runtime::Theme theme);
// Plain values (booleans, numbers, strings) as they are.
template <class T>
nlohmann::json to_json(const T& value) {
  return nlohmann::json(value);
}

}  // namespace veloro::plugins::window
