// Close requests from the window manager with a real page in window `main`:
// a separate X client sends the window WM_DELETE_WINDOW, as a window
// manager's close button does. A page that listens on its own window holds
// the close back and hears the request; otherwise the window closes and,
// being the last one, the program ends with status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include "close_request_app.hpp"
#include "support/x11_client.hpp"

namespace veloro::test {
namespace {

// The child: the X client finds the window by its title and asks it to close.
[[noreturn]] void run_x11_close_app(std::string target) {
  std::string title = "close request " + std::to_string(::getpid());
  auto x11 = std::make_shared<X11Client>();
  run_close_app(title, std::move(target),
                {.request =
                     [x11, title](const AppHandle&, const Window&) {
                       auto shown = x11->wait_for(title, ::getpid(), 6s);
                       if (!shown) {
                         say("window never shown");
                         return false;
                       }
                       x11->request_close(shown->id);
                       return true;
                     },
                 .still_shown = [x11, title] { return std::string(" x11=") + (x11->find(title) ? "1" : "0"); }});
}

TEST(CloseRequest, APageListeningOnItsOwnWindowHoldsTheCloseBackAndHearsIt) {
  const CloseCase cases[] = {
      {"no listener", "", false, nullptr},
      {"Window main", "{kind: 'Window', label: 'main'}", true, kHeardTheRequest},
      // A window with one webview addresses the request to its label, so a
      // WebviewWindow listener, which holds it back, hears it too.
      {"WebviewWindow main", "{kind: 'WebviewWindow', label: 'main'}", true, kHeardTheRequest},
      // Listeners on another label, or of another kind, do not hold it back.
      {"Window other", "{kind: 'Window', label: 'other'}", false, nullptr},
      {"AnyLabel main", "{kind: 'AnyLabel', label: 'main'}", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run_scenario([&] { run_x11_close_app(c.target); }, 60s);
    check_close(c, result, "kept open visible=1 x11=1", {}, result.out + result.err);
  }
}

}  // namespace
}  // namespace veloro::test
