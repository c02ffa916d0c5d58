/*
 * A three-phase state machine turns raw drag signals into events. data_received() enters Active,
 * leave() moves to Leaving, and then leave_settled() or drop() ends in Done, whichever runs first.
 * The later one finds the phase changed and returns nothing, so one leave never yields both a
 * DragLeave and a DragDrop.
 */
#include "runtime/webview/drag_drop_state.hpp"

#include <glib.h>

#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::runtime {

std::optional<WebviewEvent> DragDropState::motion(PhysicalPosition position) {
  // Stored before the phase check: motion comes ahead of the data, and DragEnter takes its
  // position from here.
  position_ = position;
  if (phase_ != Phase::Active) return std::nullopt;
  return window_event::DragOver{position};
}

std::optional<WebviewEvent> DragDropState::data_received(std::vector<std::string> paths) {
  paths_ = std::move(paths);
  if (phase_ == Phase::Active) return std::nullopt;
  phase_ = Phase::Active;
  return window_event::DragEnter{paths_, position_};
}

bool DragDropState::leave() {
  if (phase_ == Phase::Done) return false;
  phase_ = Phase::Leaving;
  return true;
}

std::optional<WebviewEvent> DragDropState::leave_settled() {
  if (phase_ != Phase::Leaving) return std::nullopt;
  phase_ = Phase::Done;
  return window_event::DragLeave{};
}

std::optional<WebviewEvent> DragDropState::drop(PhysicalPosition position) {
  if (phase_ != Phase::Leaving) return std::nullopt;
  phase_ = Phase::Done;
  return window_event::DragDrop{paths_, position};
}

std::string uri_to_path(const std::string& uri) {
  constexpr std::string_view prefix = "file://";
  std::string rest = uri.starts_with(prefix) ? uri.substr(prefix.size()) : uri;
  glib::GCharPtr decoded(g_uri_unescape_string(rest.c_str(), nullptr));
  return decoded ? std::string(decoded.get()) : rest;
}

}  // namespace veloro::runtime
