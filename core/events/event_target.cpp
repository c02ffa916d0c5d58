#include "core/events/event_target.hpp"

#include <glib.h>

#include "core/config/json_reader.hpp"
#include "core/support/compact_json.hpp"

namespace veloro {

namespace {
// Indexed by the value of Kind, so the order must follow the enum. A new kind also needs the loop
// bound and the name list in from_json changed.
constexpr const char* kKindNames[] = {"Any", "AnyLabel", "App", "Window", "Webview", "WebviewWindow"};
}

std::string EventTarget::to_json() const {
  nlohmann::ordered_json value;
  value["kind"] = kKindNames[static_cast<int>(kind)];
  if (has_label()) value["label"] = label;
  return compact_json(value);
}

std::expected<EventTarget, std::string> EventTarget::from_json(const nlohmann::json& value) {
  namespace reader = config::json;
  if (!value.is_object()) return std::unexpected(reader::invalid_type(value, "internally tagged enum EventTarget"));
  auto kind = value.find("kind");
  if (kind == value.end()) return std::unexpected(reader::missing_field("kind"));
  auto name = reader::read_string(*kind);
  if (!name) return std::unexpected(name.error());
  for (int i = 0; i < 6; ++i) {
    if (*name != kKindNames[i]) continue;
    EventTarget target{static_cast<Kind>(i), {}};
    // A label given with Any or App is ignored, not refused.
    if (target.has_label()) {
      auto label = value.find("label");
      if (label == value.end()) return std::unexpected(reader::missing_field("label"));
      auto text = reader::read_string(*label);
      if (!text) return std::unexpected(text.error());
      target.label = std::move(*text);
    }
    return target;
  }
  return std::unexpected(
      reader::unknown_variant(*name, {"Any", "AnyLabel", "App", "Window", "Webview", "WebviewWindow"}));
}

bool target_matches(const EventTarget& emission, const EventTarget& listener) {
  using Kind = EventTarget::Kind;
  if (listener.kind == Kind::Any) return true;
  switch (emission.kind) {
    case Kind::Any:
      return true;
    case Kind::App:
      return listener.kind == Kind::App;
    case Kind::AnyLabel:
      // An emission to AnyLabel "main" reaches AnyLabel, Window, Webview and WebviewWindow
      // listeners labelled "main".
      return listener.kind != Kind::App && listener.label == emission.label;
    case Kind::Window:
    case Kind::Webview:
    case Kind::WebviewWindow:
      // An emission to Window "main" reaches listeners on Window "main" or AnyLabel "main", but
      // not one on Webview "main".
      return (listener.kind == Kind::AnyLabel || listener.kind == emission.kind) && listener.label == emission.label;
  }
  return false;
}

bool is_event_name_valid(std::string_view name) {
  // The walk below takes its step from each lead byte, so malformed text could carry it past the
  // end.
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return false;
  const char* end = name.data() + name.size();
  for (const char* p = name.data(); p < end; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    // Alphabetic in the Unicode sense takes in the marks that letters carry
    // (the vowel signs of "हिंदी"), so letters, marks and numbers all pass.
    if (g_unichar_isalnum(c) || g_unichar_ismark(c) || c == '-' || c == '/' || c == ':' || c == '_') continue;
    return false;
  }
  return true;
}

}  // namespace veloro
