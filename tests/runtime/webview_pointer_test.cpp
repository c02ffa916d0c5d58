// The pointer over a real webview, driven through XTest as a user's mouse
// would: the back and forward buttons (GDK 8 and 9) reach the page as DOM
// events and move through its history; a primary press at the edge of an
// undecorated window resizes it, further inside it reaches the page.
#include <gtest/gtest.h>

#include "support/scenario.hpp"
#include "support/x11_client.hpp"
#include "webview_fixture.hpp"
// Last: the X11 headers define short macro names.
#include "display_scenario.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Each scenario runs on an X server of its own: the pointer moves there, and
// nothing else running on the shared display can get in its way.
std::vector<std::string> run(LoopScript script) {
  PrivateDisplay display;
  EXPECT_TRUE(display.ready()) << display.error();
  if (!display.ready()) return {};
  return lines(run_loop_on(display, std::move(script)).out);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whether no client holds the pointer: a resize drag that GDK carries out
// itself holds it until it has handled the release that ends the drag.
bool pointer_free() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool free = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync, GrabModeAsync, None, None,
                           CurrentTime) == GrabSuccess;
  if (free) XUngrabPointer(display, CurrentTime);
  XCloseDisplay(display);
  return free;
}

// The page's mouse events seen so far (counted in the scenario's process).
std::atomic<int> page_mousedowns{0};
std::atomic<int> page_mouseups{0};

// The test's pointer. The X server queues its input in order, and the
// program handles it in that order, so no pause is needed between two
// steps; the scenarios wait for the page's reports instead.
class FakePointer {
 public:
  void move(int x, int y) { input_.move(x, y); }
  void button(unsigned button, bool press) { input_.button(button, press); }
  // Presses and releases, and waits for the page to report both.
  bool click_on_page(unsigned button) {
    int downs = page_mousedowns, ups = page_mouseups;
    input_.button(button, true);
    input_.button(button, false);
    return wait_until([&] { return page_mousedowns > downs && page_mouseups > ups; });
  }

 private:
  FakeInput input_;
};

// Logs the page's mouse events through window.ipc, which outlives the page.
// A page that keeps its place (?keep) also reports any call of history.back
// or history.forward: the side buttons' script calls them in the same task
// as the mouseup it dispatches, unless that mouseup was cancelled.
const char* kLogger =
    "<script>"
    "for (const type of ['mousedown', 'mouseup']) document.addEventListener(type, e => {"
    "  window.ipc.postMessage(type + ' button ' + e.button + ' buttons ' + e.buttons + ' detail ' + e.detail +"
    "    ' at ' + e.clientX + ',' + e.clientY + ' pageX ' + e.pageX + ' on ' + e.target.id);"
    "  if (type === 'mouseup' && location.search === '?keep') e.preventDefault();"
    "});"
    "if (location.search === '?keep') for (const name of ['back', 'forward']) {"
    "  const original = history[name].bind(history);"
    "  history[name] = () => { window.ipc.postMessage('history.' + name + ' called'); original(); };"
    "}"
    "</script><body id=body style='margin:0;height:100vh'>";

WebviewAttributes history_site() {
  WebviewAttributes attributes;
  attributes.url = "vtest://localhost/";
  std::string page = std::string(kLogger);
  attributes.schemes["vtest"] = [page](const std::string&, SchemeRequest request, SchemeResponder responder) {
    std::string path = request.uri.substr(std::string("vtest://localhost").size());
    SchemeResponse response;
    response.headers = {{"Content-Type", "text/html"}};
    std::string body = "<title>" + path + "</title>" + page;
    response.body.assign(body.begin(), body.end());
    responder.respond(std::move(response));
  };
  attributes.ipc_handler = [](SchemeRequest request) {
    std::string text(request.body.begin(), request.body.end());
    say("page: %s", text.c_str());
    if (text.starts_with("mousedown")) ++page_mousedowns;
    if (text.starts_with("mouseup")) ++page_mouseups;
  };
  return attributes;
}

// Loads "/" then `second`, and clicks `button` over the page, which then
// shows `shown` (the page the click leads to, or the one it stays on).
std::vector<std::string> side_click(unsigned button, const std::string& second, const std::string& shown) {
  return run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "history", history_site()); },
              .driver = [&](RuntimeHandle& handle) {
                auto webview = handle.webview(0, 0);
                eval_until(webview, "document.title", "\"/\"");
                (void)webview.navigate("vtest://localhost" + second);
                eval_until(webview, "document.title", "\"" + second + "\"");
                if (button == 9) {  // forward needs somewhere to go: back first
                  eval(webview, "history.back(); 0");
                  eval_until(webview, "document.title", "\"/\"");
                }
                auto window = X11Client().find("history");
                if (!window) return (void)handle.request_exit(1);
                FakePointer pointer;
                pointer.move(window->x + 120, window->y + 80);
                if (!pointer.click_on_page(button)) say("the page saw no click");
                // A page that stays: the answer to a script sent after the mouseup
                // comes after any report of a history call made with it.
                eval_until(webview, "document.title", "\"" + shown + "\"");
                say("title now %s", eval(webview, "document.title").value_or("?").c_str());
                (void)handle.request_exit(0);
              }});
}

TEST(WebviewPointer, BackButtonDispatchesButtonThreeAndGoesBack) {
  auto out = side_click(8, "/second", "/");
  EXPECT_TRUE(contains(out, "page: mousedown button 3 buttons 8 detail 1 at 120,80 pageX 120 on body"))
      << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "page: mouseup button 3 buttons 0 detail 1 at 120,80 pageX 120 on body"));
  EXPECT_TRUE(contains(out, "title now \"/\""));
}

TEST(WebviewPointer, ForwardButtonDispatchesButtonFourAndGoesForward) {
  auto out = side_click(9, "/second", "/second");
  EXPECT_TRUE(contains(out, "page: mousedown button 4 buttons 16 detail 1 at 120,80 pageX 120 on body"))
      << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "title now \"/second\""));
}

TEST(WebviewPointer, CancelledMouseUpStaysOnThePage) {
  auto out = side_click(8, "/second?keep", "/second?keep");
  EXPECT_TRUE(contains(out, "page: mouseup button 3 buttons 0 detail 1 at 120,80 pageX 120 on body"))
      << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "title now \"/second?keep\""));
  EXPECT_FALSE(contains(out, "page: history.back called"));
}

TEST(WebviewPointer, PrimaryPressAtTheEdgeOfAnUndecoratedWindowResizesIt) {
  auto out = run({.on_ready =
                      [](RuntimeHandle& handle) {
                        create_webview_window(handle, "edges", history_site(),
                                              WindowAttributes{.title = "edges",
                                                               .inner_size = LogicalSize{400, 300},
                                                               .position = LogicalPosition{50, 50},
                                                               .decorations = false});
                      },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"/\"");
                    auto window = X11Client().find("edges");
                    if (!window) return (void)handle.request_exit(1);
                    FakePointer pointer;
                    // Well inside: the page gets the press.
                    pointer.move(window->x + 200, window->y + 150);
                    if (!pointer.click_on_page(1)) say("the page saw no click");
                    // Two pixels from the right edge: a resize drag follows the pointer.
                    pointer.move(window->x + static_cast<int>(window->width) - 2, window->y + 150);
                    pointer.button(1, true);
                    pointer.move(window->x + static_cast<int>(window->width) + 98, window->y + 150);
                    X11Client x11;
                    wait_until([&] {
                      auto now = x11.find("edges");
                      return now && now->width > window->width + 50;
                    }, 3s);
                    pointer.button(1, false);
                    if (!wait_until(pointer_free)) say("the resize drag never ended");
                    auto now = x11.find("edges");
                    say("width grew by %d", now ? static_cast<int>(now->width) - static_cast<int>(window->width) : 0);
                    // A last click inside, which the page must see: had the edge press
                    // reached the page, its report would have come before this one's.
                    pointer.move(window->x + 100, window->y + 150);
                    if (!pointer.click_on_page(1)) say("the page saw no last click");
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "page: mousedown button 0 buttons 1 detail 1 at 200,150 pageX 200 on body"))
      << testing::PrintToString(out);
  // The edge press never reaches the page: the two presses it saw are the inside ones.
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("page: mousedown"); }), 2)
      << testing::PrintToString(out);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& l) {
    return l.starts_with("page: mousedown button 0 buttons 1 detail ") && l.ends_with(" at 100,150 pageX 100 on body");
  }));
  auto grew = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("width grew by"); });
  ASSERT_NE(grew, out.end());
  EXPECT_GE(std::stoi(grew->substr(std::string("width grew by ").size())), 90) << *grew;
}

TEST(WebviewPointer, WindowCloseFromThePageDestroysTheWebview) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "closing", history_site()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"/\"");
                    eval(webview, "window.close(); 0");
                    bool gone = wait_until([&] {
                      std::promise<bool> parentless;
                      (void)webview.with_webview([&](WebKitWebView* view) {
                        parentless.set_value(gtk_widget_get_parent(GTK_WIDGET(view)) == nullptr);
                      });
                      return parentless.get_future().get();
                    });
                    say(gone ? "widget destroyed" : "widget still there");
                    // The record stays until the core closes it; its operations do nothing.
                    say("url [%s]", webview.url().value_or("?").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "widget destroyed")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "url []"));
}

}  // namespace
}  // namespace veloro::test
