#pragma once
// Whom an emission is for, or which emissions a listener wants.
#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace veloro {

struct EventTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;  // for the labelled kinds

  static EventTarget any() { return {Kind::Any, {}}; }
  static EventTarget app() { return {Kind::App, {}}; }
  static EventTarget any_label(std::string label) { return {Kind::AnyLabel, std::move(label)}; }
  static EventTarget window(std::string label) { return {Kind::Window, std::move(label)}; }
  static EventTarget webview(std::string label) { return {Kind::Webview, std::move(label)}; }
  static EventTarget webview_window(std::string label) { return {Kind::WebviewWindow, std::move(label)}; }

  bool has_label() const { return kind != Kind::Any && kind != Kind::App; }
  bool operator==(const EventTarget&) const = default;
  auto operator<=>(const EventTarget&) const = default;

  // Compact JSON with "kind" first and, for labelled kinds, "label" second.
  std::string to_json() const;
  // Fails with the JSON reader's message when "kind" (or a needed "label") is missing.
  static std::expected<EventTarget, std::string> from_json(const nlohmann::json& value);
};

// Whether a listener whose target is `listener` hears an emission aimed at
// `emission` (a listener on Any hears everything).
bool target_matches(const EventTarget& emission, const EventTarget& listener);

// Letters, combining marks and numbers (Unicode categories L*, M* and N*),
// "-", "/", ":" and "_"; the empty name is valid.
bool is_event_name_valid(std::string_view name);

}  // namespace veloro
