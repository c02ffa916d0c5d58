#include "runtime/menu/menu_handlers.hpp"

#include <mutex>

namespace veloro::runtime::menu {

namespace {
std::mutex handlers_mutex;
MenuHandlers installed;

MenuHandlers current() {
  std::lock_guard lock(handlers_mutex);
  return installed;
}
}  // namespace

void set_menu_handlers(MenuHandlers handlers) {
  std::lock_guard lock(handlers_mutex);
  installed = std::move(handlers);
}

// The handlers run with the lock released: they may install others.
void report_activation(const std::string& menu_id) {
  if (auto handlers = current(); handlers.activated) handlers.activated(menu_id);
}

void report_quit() {
  if (auto handlers = current(); handlers.quit) handlers.quit();
}

}  // namespace veloro::runtime::menu
