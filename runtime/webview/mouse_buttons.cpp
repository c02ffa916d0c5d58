/*
 * Builds the JavaScript that replays a side button press or release inside the page. The GDK
 * button is first mapped to its DOM number, and a button without one yields no script. The event's
 * fields are then written into the source as literals, so the result is self-contained, and its
 * function wrapper keeps its constants out of the page's globals.
 */
#include "runtime/webview/mouse_buttons.hpp"

#include <charconv>

namespace veloro::runtime {

namespace {

// Numbers written the same in every locale.
std::string number(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // The end pointer bounds the string because to_chars writes no terminator; 12.5 becomes "12.5".
  return error == std::errc() ? std::string(buffer, end) : "0";
}

const char* boolean(bool value) { return value ? "true" : "false"; }

}  // namespace

std::optional<int> dom_side_button(unsigned gdk_button) {
  if (gdk_button == 8) return 3;
  if (gdk_button == 9) return 4;
  return std::nullopt;
}

std::optional<std::string> side_button_script(const SideButtonEvent& event) {
  auto button = dom_side_button(event.gdk_button);
  if (!button) return std::nullopt;
  std::string x = number(event.x), y = number(event.y);
  std::string type = event.release ? "mouseup" : "mousedown";
  std::string script = "(() => {";
  script += "const x = " + x + ", y = " + y + ";";
  // elementFromPoint gives null for a point outside the viewport, hence the fallbacks.
  script += "const target = document.elementFromPoint(x, y) || document.body || document.documentElement;";
  script += "if (!target) return;";
  script += "const event = new MouseEvent('" + type + "', {bubbles: true, cancelable: true, composed: true, view: window,";
  script += " button: " + std::to_string(*button) + ", buttons: " + std::to_string(event.buttons) + ",";
  script += " clientX: x, clientY: y, screenX: window.screenX + x, screenY: window.screenY + y,";
  script += " detail: " + std::to_string(event.click_count) + ",";
  script += std::string(" ctrlKey: ") + boolean(event.ctrl) + ", metaKey: " + boolean(event.meta) +
            ", shiftKey: " + boolean(event.shift) + ", altKey: " + boolean(event.alt) + "});";
  // The pointer position under every name a page may read it by.
  script += "for (const name of ['x', 'y', 'layerX', 'layerY', 'pageX', 'pageY'])";
  // Own properties shadow the getters inherited from the prototype: layerX and pageX give x,
  // layerY and pageY give y.
  script += " Object.defineProperty(event, name, {value: name.endsWith('X') || name === 'x' ? x : y});";
  // False when a listener called preventDefault(), which then suppresses the history step below.
  script += "const proceed = target.dispatchEvent(event);";
  if (event.release) {
    script += *button == 3 ? "if (proceed) window.history.back();" : "if (proceed) window.history.forward();";
  }
  script += "})();";
  return script;
}

}  // namespace veloro::runtime
