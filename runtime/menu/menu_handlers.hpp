#pragma once
// Where the menu layer reports to: the process-wide handler of item
// activations (by menu id) and of the Quit item. The application installs
// them once; until then activations go nowhere.
#include <functional>
#include <string>

namespace veloro::runtime::menu {

struct MenuHandlers {
  std::function<void(const std::string& menu_id)> activated;
  std::function<void()> quit;
};

void set_menu_handlers(MenuHandlers handlers);
void report_activation(const std::string& menu_id);
void report_quit();

}  // namespace veloro::runtime::menu
