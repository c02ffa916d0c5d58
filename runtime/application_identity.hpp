#pragma once
// The name the desktop knows the program by. The program name names the
// window's class on X11, its application id on Wayland and the desktop
// entry that WebKit's notifications point to, so that the desktop finds the
// application's entry and its icon; the application name is what the
// notifications say they come from.
#include <optional>
#include <string>

namespace veloro::runtime {

// Names the process after the application, before GTK starts: the program
// name becomes `identifier` and the application name `product_name` (else
// the identifier), each unless the program has named itself already.
void name_application(const std::string& identifier, const std::optional<std::string>& product_name);

}  // namespace veloro::runtime
