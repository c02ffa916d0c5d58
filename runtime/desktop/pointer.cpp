/*
 * Reaches the pointer through the default seat; without a display or seat, returns nullptr.
 */
#include "runtime/desktop/pointer.hpp"

namespace veloro::runtime {

GdkDevice* default_pointer(GdkDisplay* display) {
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

}  // namespace veloro::runtime
