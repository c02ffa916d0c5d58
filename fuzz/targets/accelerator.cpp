// A menu item's accelerator text ("CmdOrCtrl+Shift+S"). GDK's key names need
// no display.
#include "fuzz/fuzz_input.hpp"
#include "runtime/menu/accelerator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)veloro::runtime::menu::parse_accelerator(veloro::fuzz::as_text(data, size));
  return 0;
}
