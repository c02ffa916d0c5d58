// The webview messages through the dispatcher, from a worker thread as the
// core's commands send them: page operations, widget state, child webviews
// at explicit bounds, auto-resize, reparenting and closing.
#include <gtest/gtest.h>

#include "runtime/window/window_dispatcher.hpp"
#include "support/scenario.hpp"
#include "support/x11_client.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Runs a script in a child process, with 60 seconds to finish, and hands back its standard output
// line by line. What a scenario learns reaches the test only as lines it prints with say(), so
// each test below prints its findings in the driver and checks for the lines afterwards.
std::vector<std::string> run(LoopScript script) {
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 60s);
  // These are EXPECTs because gtest's fatal ASSERT macros need a void function. After a timeout or
  // a bad exit the lines printed so far are still returned, so the caller's own checks show how
  // far the scenario got.
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return lines(result.out);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Attributes for the two-page site that the tests load. Without bounds the webview is the content
// of its window and fills it; with bounds it is a child placed at that rectangle.
WebviewAttributes site(std::optional<Rect> bounds = std::nullopt) {
  WebviewAttributes attributes;
  attributes.url = "vtest://localhost/";
  attributes.bounds = bounds;
  // The first page counts its own loads in sessionStorage, which outlives a reload: the first load
  // stores 0 + 1, a reload 1 + 1. Storage holds strings, so the count reads back as the JSON text
  // "2" with its quotes.
  attributes.schemes["vtest"] = page_scheme({
      {"/", {.body = "<title>first</title><script>sessionStorage.loads = +(sessionStorage.loads || 0) + 1</script>"}},
      {"/next", {.body = "<title>next</title>"}},
  });
  return attributes;
}

// Reads a value off the WebKitWebView on the main thread.
template <class T>
T from_view(const WebviewDispatcher& webview, std::function<T(WebKitWebView*)> read) {
  // The callback runs on the main thread and fulfils the promise, while the calling thread blocks
  // on the future for at most five seconds. Calls therefore belong in the driver, not in on_ready
  // or on_event.
  std::promise<T> promise;
  auto sent = webview.with_webview([&](WebKitWebView* view) { promise.set_value(read(view)); });
  // A message that could not be sent gives T{}, as does an answer that takes too long. A caller
  // sees 0, false or an empty string then, not an error.
  if (!sent) return T{};
  auto future = promise.get_future();
  if (future.wait_for(5s) != std::future_status::ready) return T{};
  return future.get();
}

// Turns bounds into "x,y WxH", such as "20,30 200x100", or into the error's message if the getter
// failed. Both halves must hold the physical alternative; std::get throws on a logical one.
std::string describe(const RuntimeResult<Rect>& bounds) {
  if (!bounds) return bounds.error().message;
  auto position = std::get<PhysicalPosition>(bounds->position);
  auto size = std::get<PhysicalSize>(bounds->size);
  return std::to_string(position.x) + "," + std::to_string(position.y) + " " + std::to_string(size.width) + "x" +
         std::to_string(size.height);
}

// Each operation is followed by a read of the state it should have changed, taken from the page or
// from the WebKit widget itself. The return values of the setters are discarded, because the state
// read back is what counts.
TEST(WebviewMessages, PageOperations) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", site()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    // The expected value is JSON, so a string carries its own quotes. Waiting for
                    // the title makes sure the first page has loaded before its URL is read and
                    // the reload is asked for.
                    eval_until(webview, "document.title", "\"first\"");
                    say("url %s", webview.url().value_or("?").c_str());
                    (void)webview.reload();
                    // The title is the same before and after a reload, so it could not show that
                    // one happened. The load counter can: it reaches "2" only when the page's
                    // script has run a second time.
                    if (eval_until(webview, "sessionStorage.loads", "\"2\"")) say("reloaded");
                    (void)webview.navigate("vtest://localhost/next");
                    eval_until(webview, "document.title", "\"next\"");
                    say("url %s", webview.url().value_or("?").c_str());
                    (void)webview.set_zoom(1.5);
                    // WebKit's getter has the signature that from_view wants and is passed as it
                    // is. Nothing polls here, so the check relies on the new zoom being in place
                    // by the time the read runs.
                    say("zoom %.2f", from_view<double>(webview, webkit_web_view_get_zoom_level));
                    (void)webview.set_zoom(1);
                    say("zoom %.2f", from_view<double>(webview, webkit_web_view_get_zoom_level));
                    (void)webview.set_background_color(Rgba{255, 0, 0, 255});
                    // GDK prints a fully opaque colour as rgb(...) and uses rgba(...) only when
                    // alpha is below 1, hence the expected "rgb(255,0,0)". The text is copied into
                    // a std::string before GCharPtr releases GDK's buffer.
                    say("background %s", from_view<std::string>(webview, [](WebKitWebView* view) {
                                           GdkRGBA rgba;
                                           webkit_web_view_get_background_color(view, &rgba);
                                           glib::GCharPtr text(gdk_rgba_to_string(&rgba));
                                           return std::string(text.get());
                                         }).c_str());
                    (void)webview.hide();
                    say("visible %d", from_view<bool>(webview, [](WebKitWebView* view) {
                          return gtk_widget_get_visible(GTK_WIDGET(view)) != 0;
                        }));
                    (void)webview.show();
                    say("visible %d", from_view<bool>(webview, [](WebKitWebView* view) {
                          return gtk_widget_get_visible(GTK_WIDGET(view)) != 0;
                        }));
                    (void)webview.set_focus();
                    // gtk_widget_is_focus asks whether the view is the focus widget within its own
                    // toplevel. Unlike gtk_widget_has_focus it does not need the window to hold
                    // the keyboard focus, which a test display may not give it.
                    say("focus %d", from_view<bool>(webview, [](WebKitWebView* view) {
                          return gtk_widget_is_focus(GTK_WIDGET(view)) != 0;
                        }));
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "url vtest://localhost/")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "reloaded"));
  EXPECT_TRUE(contains(out, "url vtest://localhost/next"));
  EXPECT_TRUE(contains(out, "zoom 1.50"));
  EXPECT_TRUE(contains(out, "zoom 1.00"));
  EXPECT_TRUE(contains(out, "background rgb(255,0,0)"));
  EXPECT_TRUE(contains(out, "visible 0"));
  EXPECT_TRUE(contains(out, "visible 1"));
  EXPECT_TRUE(contains(out, "focus 1"));
}

// The print message being accepted does not show that a dialog opened, so the dialog is looked for
// from outside, as a window on the X server.
TEST(WebviewMessages, PrintOpensThePrintDialog) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", site()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"first\"");
                    say("print: %s", webview.print() ? "sent" : "failed");
                    X11Client x11;
                    std::optional<X11Window> dialog;
                    // The lambda stores each lookup in `dialog`, so when the wait ends the
                    // variable holds the window found, or is empty if the time ran out.
                    wait_until([&] { return (dialog = x11.find("Print")).has_value(); });
                    say(dialog ? "dialog shown" : "no dialog");
                    // The dialog is modal: closing it, as its window manager would, lets the page go on.
                    if (dialog) x11.request_close(dialog->id);
                    // The answer may have to wait until the dialog has gone, so this evaluation
                    // gets 10 seconds in place of the default 5.
                    say("page after %s", eval(webview, "document.title", 10s).value_or("?").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "print: sent")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "dialog shown"));
  EXPECT_TRUE(contains(out, "page after \"first\""));
}

TEST(WebviewMessages, ClearAllBrowsingDataRemovesCookies) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", site()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"first\"");
                    (void)webview.set_cookie(Cookie{.name = "a", .value = "1", .domain = "127.0.0.1", .expires = 4102444800});
                    // A failed read counts as no cookies here, which prints "before 0" and fails
                    // the check for exactly one.
                    say("before %zu", webview.cookies().value_or(std::vector<Cookie>{}).size());
                    (void)webview.clear_all_browsing_data();
                    // Clearing may finish after the call returns, so the cookies are polled. The
                    // fallback is a vector of one default cookie: a failed read then looks like
                    // "not empty yet" and cannot pass for a cleared store.
                    bool cleared = wait_until([&] { return webview.cookies().value_or(std::vector<Cookie>{1}).empty(); });
                    say(cleared ? "cleared" : "still there");
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "before 1")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "cleared"));
}

// The webview has no bounds of its own, so it takes the fixture's default window size of 640x480,
// and the set_bounds below must change nothing. Logical and physical sizes agree only at a scale
// factor of 1, which the numbers here assume.
TEST(WebviewMessages, ContentWebviewFillsItsWindowAndCannotBeMoved) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", site()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"first\"");
                    say("bounds %s", describe(webview.bounds()).c_str());
                    (void)webview.set_bounds(Rect{PhysicalPosition{10, 10}, PhysicalSize{100, 100}});
                    say("after set %s", describe(webview.bounds()).c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "bounds 0,0 640x480")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "after set 0,0 640x480"));
}

TEST(WebviewMessages, ChildWebviewAtBoundsMovesResizesAndFollowsItsWindow) {
  // Written by on_event and polled by the driver on its own thread, hence atomic. Zero stands for
  // "no Resized event since the last reset".
  std::atomic<unsigned> resized_width{0};
  auto out = run({.on_ready =
                      [](RuntimeHandle& handle) {
                        // A window without webview, then a child webview placed in it.
                        WindowId window = create_window(handle, "holder", WindowAttributes{.inner_size = LogicalSize{400, 300}});
                        WebviewId id = handle.allocate_webview_id();
                        // The bounds make this a child webview. They are given in logical units
                        // and read back as physical ones, 20,30 200x100.
                        auto attributes = site(Rect{LogicalPosition{20, 30}, LogicalSize{200, 100}});
                        attributes.label = "child";
                        (void)handle.create_webview(window, PendingWebview{id, webview_build(id, std::move(attributes))});
                      },
                  .driver = [&](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"first\"");
                    say("initial %s", describe(webview.bounds()).c_str());
                    (void)webview.set_position(PhysicalPosition{40, 50});
                    say("moved %s", describe(webview.bounds()).c_str());
                    (void)webview.set_size(LogicalSize{100, 150});
                    say("resized %s", describe(webview.bounds()).c_str());
                    (void)webview.set_bounds(Rect{PhysicalPosition{100, 75}, PhysicalSize{200, 150}});
                    say("bounds %s", describe(webview.bounds()).c_str());
                    // GTK hands out a new size in a later layout pass, so the widget's allocation
                    // can lag behind the bounds requested. Waiting for the width of 200 lets the
                    // auto-resize part start from a settled layout.
                    wait_until([&] {
                      return from_view<int>(webview, [](WebKitWebView* view) {
                               return gtk_widget_get_allocated_width(GTK_WIDGET(view));
                             }) == 200;
                    });
                    // Auto-resize: the window doubles, the webview follows its fractions.
                    (void)webview.set_auto_resize(true);
                    auto window = handle.window(0);
                    (void)window.set_size(LogicalSize{800, 600});
                    // In the 400x300 window the child sits at 100,75 with size 200x150, that is a
                    // quarter in and half as large each way. In 800x600 the same fractions give
                    // 200,150 and 400x300.
                    bool followed = wait_until([&] { return describe(webview.bounds()) == "200,150 400x300"; });
                    say("after window resize %s", describe(webview.bounds()).c_str());
                    (void)webview.set_auto_resize(false);
                    // Reset before the next set_size, since the width left from the earlier resize
                    // would end the wait below at once.
                    resized_width = 0;
                    (void)window.set_size(LogicalSize{400, 300});
                    // Auto-resize follows the Resized event, in the same turn of
                    // the loop: once it has come, a webview that followed would
                    // have. (The window stops at 600x450, the child's far corner,
                    // so the event is awaited, not a width.)
                    wait_until([&] { return resized_width.load() != 0; });
                    // The bounds must be the same as before the window shrank. A webview still
                    // following would have moved: a quarter of the 600 pixel width is 150, not
                    // 200.
                    say("without auto-resize %s", describe(webview.bounds()).c_str());
                    (void)followed;
                    (void)handle.request_exit(0);
                  },
                  .on_event = [&](RuntimeHandle&, const RunEvent& event) {
                    auto* window = std::get_if<run_event::Window>(&event);
                    auto* resized = window ? std::get_if<window_event::Resized>(&window->event) : nullptr;
                    if (resized) resized_width = resized->size.width;
                  }});
  EXPECT_TRUE(contains(out, "initial 20,30 200x100")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "moved 40,50 200x100"));
  EXPECT_TRUE(contains(out, "resized 40,50 100x150"));
  EXPECT_TRUE(contains(out, "bounds 100,75 200x150"));
  EXPECT_TRUE(contains(out, "after window resize 200,150 400x300"));
  EXPECT_TRUE(contains(out, "without auto-resize 200,150 400x300"));
}

// A dispatcher addresses a webview by window id and webview id together. Moving the webview
// changes the first and keeps the second, so it answers at (1, 0) afterwards and no longer at (0,
// 0).
TEST(WebviewMessages, ReparentMovesTheWebviewAndAFailedOneLeavesItInPlace) {
  auto out = run({.on_ready =
                      [](RuntimeHandle& handle) {
                        // The driver relies on the order of creation: this window gets id 0 and
                        // the next one id 1. The window's label "first" has nothing to do with the
                        // page title "first" that the driver waits for.
                        WindowId first = create_window(handle, "first", WindowAttributes{.inner_size = LogicalSize{400, 300}});
                        create_window(handle, "second", WindowAttributes{.inner_size = LogicalSize{500, 400}});
                        WebviewId id = handle.allocate_webview_id();
                        auto attributes = site(Rect{LogicalPosition{10, 10}, LogicalSize{100, 100}});
                        attributes.label = "moving";
                        (void)handle.create_webview(first, PendingWebview{id, webview_build(id, std::move(attributes))});
                      },
                  .driver = [](RuntimeHandle& handle) {
                    auto in_first = handle.webview(0, 0);
                    eval_until(in_first, "document.title", "\"first\"");
                    // No window has id 99, so this must return an error. The URL read after it
                    // shows that the webview was not detached from its old window on the way.
                    auto failed = in_first.reparent(99);
                    say("reparent to a missing window: %s", failed ? "ok" : failed.error().message.c_str());
                    say("still in first: %s", in_first.url().value_or("gone").c_str());
                    auto moved = in_first.reparent(1);
                    say("reparent to second: %s", moved ? "ok" : moved.error().message.c_str());
                    auto in_second = handle.webview(1, 0);
                    say("in second: %s", in_second.url().value_or("gone").c_str());
                    auto old = in_first.url();
                    say("in first: %s", old ? old->c_str() : old.error().message.c_str());
                    // It now fills the second window's box and the page still runs.
                    wait_until([&] { return describe(in_second.bounds()) == "0,0 500x400"; });
                    // The 10,10 100x100 rectangle it was created with is not carried over to the
                    // new window.
                    say("bounds in second %s", describe(in_second.bounds()).c_str());
                    say("page %s", eval(in_second, "document.title").value_or("?").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "reparent to a missing window: failed to receive message from webview"))
      << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "still in first: vtest://localhost/"));
  EXPECT_TRUE(contains(out, "reparent to second: ok"));
  EXPECT_TRUE(contains(out, "in second: vtest://localhost/"));
  EXPECT_TRUE(contains(out, "in first: failed to receive message from webview"));
  EXPECT_TRUE(contains(out, "bounds in second 0,0 500x400"));
  EXPECT_TRUE(contains(out, "page \"first\""));
}

// The getter rule: asking a webview that does not exist for a value gives an error, while a setter
// sent to it still reports success, because its result tells only that the message was sent.
TEST(WebviewMessages, CloseRemovesTheRecordAndMissingWebviewsFollowTheGetterRule) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) { create_webview_window(handle, "main", site()); },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    eval_until(webview, "document.title", "\"first\"");
                    // Making a dispatcher for an unknown id succeeds; the absence shows only when
                    // a getter is called on it.
                    auto missing = handle.webview(0, 77);
                    auto url = missing.url();
                    say("missing getter: %s", url ? "answered" : url.error().message.c_str());
                    say("missing setter: %s", missing.navigate("vtest://localhost/next") ? "ok" : "failed");
                    auto cookies = missing.cookies();
                    say("missing cookies: %s", cookies ? "answered" : cookies.error().message.c_str());
                    say("close: %s", webview.close() ? "ok" : "failed");
                    auto after = webview.url();
                    say("after close: %s", after ? "answered" : after.error().message.c_str());
                    auto window = handle.window(0);
                    // Counts the widgets in the window's box, to show that closing removed the
                    // widget as well as the record. The list belongs to the caller and is freed
                    // here, but the widgets in it do not.
                    auto children = window.read<int>([](NativeWindow& native) {
                      GList* list = gtk_container_get_children(GTK_CONTAINER(native.default_box()));
                      int count = static_cast<int>(g_list_length(list));
                      g_list_free(list);
                      return count;
                    });
                    // The fallback of -1 keeps a failed read from looking like an empty window.
                    say("widgets left in the window: %d", children.value_or(-1));
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "missing getter: failed to receive message from webview")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "missing setter: ok"));
  EXPECT_TRUE(contains(out, "missing cookies: failed to receive message from webview"));
  EXPECT_TRUE(contains(out, "close: ok"));
  EXPECT_TRUE(contains(out, "after close: failed to receive message from webview"));
  EXPECT_TRUE(contains(out, "widgets left in the window: 0"));
}

// No pointer is involved: the driver puts a DragOver for window 0, webview 0 on the loop's queue
// itself, and the listener registered on that webview must receive it.
TEST(WebviewMessages, ListenersReceiveTheWebviewsEvents) {
  auto out = run({.on_ready =
                      [](RuntimeHandle& handle) {
                        WindowId window = create_window(handle, "holder", WindowAttributes{.inner_size = LogicalSize{400, 300}});
                        WebviewId id = handle.allocate_webview_id();
                        auto attributes = site(Rect{LogicalPosition{0, 0}, LogicalSize{100, 100}});
                        attributes.label = "child";
                        (void)handle.create_webview(window, PendingWebview{id, webview_build(id, std::move(attributes))});
                      },
                  .driver = [](RuntimeHandle& handle) {
                    auto webview = handle.webview(0, 0);
                    // Static, so the listener can set it without a capture and it stays valid for
                    // as long as the listener may be called.
                    static std::atomic<bool> called{false};
                    auto id = webview.add_event_listener([](const WebviewEvent& event) {
                      say("listener got event %zu", event.index());
                      // Set after the line is printed: the driver asks for the exit once it sees
                      // the flag, and the output must be there by then.
                      called = true;
                    });
                    // The first listener gets id 0, so the fallback for a failed registration is
                    // 99, a number the check does not accept.
                    say("listener id %u", id.value_or(99));
                    // What the drop handler queues for a child webview.
                    (void)handle.context().queue.push(
                        Message(message::WebviewEvent{0, 0, window_event::DragOver{PhysicalPosition{3, 4}}}));
                    wait_until([] { return called.load(); });
                    (void)handle.request_exit(0);
                  }});
  EXPECT_TRUE(contains(out, "listener id 0")) << testing::PrintToString(out);
  // The index is the event's place in the WebviewEvent variant, where DragOver is alternative 1.
  // Reordering the variant's types changes this number.
  EXPECT_TRUE(contains(out, "listener got event 1"));
}

}  // namespace
}  // namespace veloro::test
