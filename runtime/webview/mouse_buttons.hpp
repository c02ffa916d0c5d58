#pragma once
// The back and forward mouse buttons (GDK buttons 8 and 9).
//
// WebKitGTK gives pages no DOM events for them, so the layer dispatches the
// "mousedown"/"mouseup" a browser would, and after an uncancelled "mouseup"
// goes back or forward in the page's history.
#include <optional>
#include <string>

namespace veloro::runtime {

struct SideButtonEvent {
  bool release = false;   // "mouseup" rather than "mousedown"
  unsigned gdk_button = 0;
  double x = 0, y = 0;    // pointer position in the page
  unsigned buttons = 0;   // held buttons: 1 primary, 2 secondary, 4 middle, 8 back, 16 forward
  int click_count = 1;
  bool ctrl = false, meta = false, shift = false, alt = false;
};

// The DOM button number of a GDK side button: 3 for 8 (back), 4 for 9 (forward).
std::optional<int> dom_side_button(unsigned gdk_button);

// The script that dispatches the event at the element under the pointer;
// nothing for buttons other than 8 and 9. Pure.
std::optional<std::string> side_button_script(const SideButtonEvent& event);

}  // namespace veloro::runtime
