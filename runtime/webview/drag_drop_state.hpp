#pragma once
// The file drag-and-drop state of one webview, without GTK. Main thread only.
//
// GTK reports a drop as motion..., data received, leave, drop: the leave
// comes just before the drop. So a leave is not reported at once: it waits
// for an idle callback, and a drop that arrives first takes its place.
#include <optional>
#include <string>
#include <vector>

#include "runtime/native_events.hpp"

namespace veloro::runtime {

class DragDropState {
 public:
  enum class Phase { Active, Leaving, Done };

  // "drag-motion": over, while a drag of files is active.
  std::optional<WebviewEvent> motion(PhysicalPosition position);
  // "drag-data-received" with a URI list: enter, at the last position seen.
  // Data received again during the same drag only updates the paths.
  std::optional<WebviewEvent> data_received(std::vector<std::string> paths);
  // "drag-leave": true when the caller must schedule leave_settled().
  bool leave();
  // The idle callback after a leave: leave, unless a drop came first.
  std::optional<WebviewEvent> leave_settled();
  // "drag-drop": the drop, when it follows a leave of the current drag.
  std::optional<WebviewEvent> drop(PhysicalPosition position);

  Phase phase() const { return phase_; }

 private:
  Phase phase_ = Phase::Done;
  PhysicalPosition position_;
  std::vector<std::string> paths_;
};

// One entry of a text/uri-list as a path: a leading "file://" is stripped and
// the rest percent-decoded (left as it is when its escapes are invalid). Pure.
std::string uri_to_path(const std::string& uri);

}  // namespace veloro::runtime
