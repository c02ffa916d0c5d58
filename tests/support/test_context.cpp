/*
 * Builds application contexts and window records in memory from fixed values, so a test sets only
 * the fields it cares about.
 */
#include "support/test_context.hpp"

namespace veloro::test {

Context make_context(std::vector<config::WindowConfig> windows) {
  Context context;
  context.config.product_name = "Test";
  context.config.version = "1.0.0";
  context.config.identifier = "dev.veloro.test";
  context.config.windows = std::move(windows);
  context.default_window_icon.width = 32;
  context.default_window_icon.height = 32;
  // Four bytes per pixel, so the buffer must follow width and height: 32 * 32 * 4 = 4096 bytes.
  context.default_window_icon.rgba.assign(32 * 32 * 4, 0x80);
  context.package_info.name = "Test";
  context.package_info.version = SemVer{1, 0, 0, {}, {}};
  return context;
}

config::WindowConfig window_config(std::string label, std::string title) {
  config::WindowConfig window;
  window.label = std::move(label);
  window.title = std::move(title);
  return window;
}

}  // namespace veloro::test
