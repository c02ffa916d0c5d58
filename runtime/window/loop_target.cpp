// Operations of the loop as a whole, not of one window: where the pointer
// is, and the application-wide theme.
#include <cmath>

#include "runtime/runtime.hpp"
#include "runtime/theme/app_theme.hpp"
#include "runtime/desktop/display_backend.hpp"
#include "runtime/desktop/pointer.hpp"

namespace veloro::runtime {

RuntimeResult<PhysicalPosition> RuntimeHandle::cursor_position() const {
  auto answer = query<std::optional<PhysicalPosition>>([](ReplySender<std::optional<PhysicalPosition>> reply) {
    GdkDisplay* display = gdk_display_get_default();
    if (is_wayland_display(display)) {
      // Wayland does not tell clients where the pointer is outside their surfaces.
      reply.send(PhysicalPosition{0, 0});
      return;
    }
    GdkDevice* pointer = default_pointer(display);
    if (!pointer) {
      reply.send(std::nullopt);
      return;
    }
    double x = 0, y = 0;
    gdk_device_get_position_double(pointer, nullptr, &x, &y);
    GdkWindow* group = gdk_display_get_default_group(display);
    int scale = group ? gdk_window_get_scale_factor(group) : 1;
    reply.send(PhysicalPosition{static_cast<int32_t>(std::lround(x * scale)),
                                static_cast<int32_t>(std::lround(y * scale))});
  });
  if (!answer) return std::unexpected(answer.error());
  if (!*answer) return std::unexpected(errors::cursor_position());
  return **answer;
}

RuntimeResult<void> RuntimeHandle::set_theme(std::optional<Theme> theme) const {
  return run_on_main_thread([context = context_, theme] { apply_app_theme(*context, theme); });
}

}  // namespace veloro::runtime
