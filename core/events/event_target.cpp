#include "core/events/event_target.hpp"

#include <glib.h>

namespace veloro {

namespace {
constexpr const char* kKindNames[] = {"Any", "AnyLabel", "App", "Window", "Webview", "WebviewWindow"};
}

std::string EventTarget::to_json() const {
  nlohmann::ordered_json value;
  value["kind"] = kKindNames[static_cast<int>(kind)];
  if (has_label()) value["label"] = label;
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<EventTarget, std::string> EventTarget::from_json(const nlohmann::json& value) {
  if (!value.is_object()) {
    return std::unexpected(std::string("invalid type: ") + value.type_name() + ", expected internally tagged enum EventTarget");
  }
  auto kind = value.find("kind");
  if (kind == value.end()) return std::unexpected(std::string("missing field `kind`"));
  if (!kind->is_string()) return std::unexpected(std::string("invalid type: ") + kind->type_name() + ", expected variant identifier");
  std::string name = kind->get<std::string>();
  for (int i = 0; i < 6; ++i) {
    if (name != kKindNames[i]) continue;
    EventTarget target{static_cast<Kind>(i), {}};
    if (target.has_label()) {
      auto label = value.find("label");
      if (label == value.end()) return std::unexpected(std::string("missing field `label`"));
      if (!label->is_string()) {
        return std::unexpected(std::string("invalid type: ") + label->type_name() + ", expected a string");
      }
      target.label = label->get<std::string>();
    }
    return target;
  }
  return std::unexpected("unknown variant `" + name +
                         "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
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
      return listener.kind != Kind::App && listener.label == emission.label;
    case Kind::Window:
    case Kind::Webview:
    case Kind::WebviewWindow:
      return (listener.kind == Kind::AnyLabel || listener.kind == emission.kind) && listener.label == emission.label;
  }
  return false;
}

bool is_event_name_valid(std::string_view name) {
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return false;
  const char* end = name.data() + name.size();
  for (const char* p = name.data(); p < end; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (g_unichar_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_') continue;
    return false;
  }
  return true;
}

}  // namespace veloro
