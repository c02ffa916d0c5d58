// The webview plugin's commands called by real pages through the bridge,
// observed on real webviews: zoom and the page's layout, sizes and
// auto-resize, colours and visibility, creating and closing webview windows,
// clearing browsing data, and moving a webview between two plain windows.
#include <gtest/gtest.h>

#include "plugins/webview/webview_commands.hpp"
#include "runtime/webview/native_webview.hpp"
#include "window_app_fixture.hpp"

namespace veloro::test {
namespace {

// Names come from the plugin's own command table, so a command added there is granted here with no
// edit. The fixture's ACL covers window, image and event commands, and these webview ones reach it
// through `extra_grants`.
std::vector<std::string> webview_grants() {
  std::vector<std::string> grants;
  for (const auto& name : plugins::webview::webview_commands().names()) grants.push_back("plugin:webview|" + name);
  return grants;
}

// Runs `driver` inside a child process and hands back what it printed. Nothing the driver sets in
// memory reaches the test body, so each result has to leave through `say` as "key value". The key
// ends at the first space, a repeated key keeps its last value, and a key never printed reads as
// an empty string.
std::map<std::string, std::string> run(std::function<void(const AppHandle&, Page&)> driver,
                                       std::function<void(config::WindowConfig&)> adjust_main = nullptr) {
  WindowApp setup;
  setup.extra_grants = webview_grants();
  setup.adjust_main = std::move(adjust_main);
  // `setup` and `driver` are moved from, so this scenario body can run only once. `run_window_app`
  // does not return; it ends the child with status 0, which is what the check below looks for.
  auto result = run_scenario([&] { run_window_app(std::move(setup), std::move(driver)); }, 90s);
  // These are EXPECT and not ASSERT because a function that returns a value cannot use ASSERT. The
  // report is still compared after a failure here, which shows how far the driver got.
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  return report_of(result);
}

// `args` is JavaScript source pasted into the page's call, so unquoted keys and single quotes are
// fine. The answer is "ok " or "error " followed by JSON, which is why error texts are compared
// with their quotes.
std::string webview_call(const Page& page, const std::string& command, const std::string& args = "{}") {
  return page.invoke("plugin:webview|" + command, args);
}

// The WebKitWebView's GTK state, read on the main thread.
template <class T, class Read>
T on_view(const Webview& webview, T fallback, Read read) {
  // The read can fail, for instance when the webview is gone, and then `fallback` stands in.
  // String readers pass "?", which equals none of the expected values.
  auto answer = webview.dispatcher().read<T>(
      [read](runtime::WindowRecord&, runtime::WebviewRecord& record) { return read(record.webview->webview()); });
  return answer.value_or(fallback);
}

// The steps share one page and run in order: zoom is put back to 1 before the sizes are read, and
// the webview is shown again before focus is asked for.
TEST(WebviewPages, ZoomSizesColourAndVisibility) {
  auto report = run([](const AppHandle& app, Page& page) {
    auto call = [&](const std::string& command, const std::string& args = "{}") {
      return webview_call(page, command, args);
    };
    Webview self = *app.manager().get_webview("main");
    // `innerWidth` counts CSS pixels, so doubling the zoom halves it: a view that reports 800 at
    // zoom 1 reports 400 at zoom 2. The starting width is measured and not assumed.
    std::string width = page.run_async("return window.innerWidth");
    say("zoom-2 %s", call("set_webview_zoom", "{value: 2}").c_str());
    std::string halved = std::to_string(std::stoi(width) / 2);
    // The command's answer does not mean the page has been laid out again, so the width is polled.
    // The result of the wait is dropped because the next line reads the width afresh and reports
    // it.
    eventually([&] { return page.run_async("return window.innerWidth") == halved; });
    say("halved %s", page.run_async("return window.innerWidth") == halved ? "yes" : "no");
    say("zoom-1 %s", call("set_webview_zoom", "{value: 1}").c_str());
    eventually([&] { return page.run_async("return window.innerWidth") == width; });
    say("restored %s", page.run_async("return window.innerWidth") == width ? "yes" : "no");
    // A string fails while the arguments are being decoded, so the error names the argument and
    // the expected type.
    say("bad-zoom %s", call("set_webview_zoom", "{value: 'big'}").c_str());

    say("all %s", call("get_all_webviews").c_str());
    // Without a label the command acts on the webview that called it. `named` passes that
    // webview's own label and must give the same size, while `missing` shows that an unknown label
    // is an error and does not fall back to the caller.
    say("size %s", call("webview_size").c_str());
    say("position %s", call("webview_position").c_str());
    say("named %s", call("webview_size", "{label: 'main'}").c_str());
    say("missing %s", call("webview_size", "{label: 'nope'}").c_str());

    // The digits are red, green, blue, alpha. Alpha 0x80 is 128, and 128 / 255 = 0.502, which
    // prints as "0.50"; red 0xff comes back as 1.0 and prints as 255.
    say("colour %s", call("set_webview_background_color", "{value: '#ff000080'}").c_str());
    auto colour = [&] {
      return on_view<std::string>(self, "?", [](WebKitWebView* view) {
        GdkRGBA rgba;
        webkit_web_view_get_background_color(view, &rgba);
        char text[64];
        std::snprintf(text, sizeof text, "%.0f %.0f %.0f %.2f", rgba.red * 255, rgba.green * 255, rgba.blue * 255,
                      rgba.alpha);
        return std::string(text);
      });
    };
    eventually([&] { return colour() == "255 0 0 0.50"; });
    say("colour-seen %s", colour().c_str());
    // Null is a valid value for this command, unlike the string given for the zoom. Only the
    // answer is checked here, not the colour that results.
    say("colour-null %s", call("set_webview_background_color", "{value: null}").c_str());

    // `gtk_widget_get_visible` reads the widget's own flag and ignores its parents, so this
    // follows the webview's hide and show and not the state of the window around it.
    auto visible = [&] { return on_view<bool>(self, false, [](WebKitWebView* v) { return gtk_widget_get_visible(GTK_WIDGET(v)) != 0; }); };
    say("hide %s", call("webview_hide").c_str());
    eventually([&] { return !visible(); });
    say("hidden %s", visible() ? "no" : "yes");
    say("show %s", call("webview_show").c_str());
    eventually([&] { return visible(); });
    say("shown %s", visible() ? "yes" : "no");
    say("focus %s", call("set_webview_focus").c_str());
    say("unsupported %s", call("create_webview", "{label: 'x'}").c_str());
  });
  EXPECT_EQ(report["zoom-2"], "ok null");
  EXPECT_EQ(report["halved"], "yes");
  EXPECT_EQ(report["restored"], "yes");
  EXPECT_EQ(report["bad-zoom"],
            "error \"invalid args `value` for command `set_webview_zoom`: invalid type: string \\\"big\\\", expected f64\"");
  EXPECT_EQ(report["all"], R"(ok [{"window_label":"main","label":"main"}])");
  EXPECT_EQ(report["size"], R"(ok {"height":600,"width":800})");
  EXPECT_EQ(report["position"], R"(ok {"x":0,"y":0})");
  EXPECT_EQ(report["named"], report["size"]);
  EXPECT_EQ(report["missing"], R"(error "webview not found")");
  EXPECT_EQ(report["colour"], "ok null");
  EXPECT_EQ(report["colour-seen"], "255 0 0 0.50");
  EXPECT_EQ(report["colour-null"], "ok null");
  EXPECT_EQ(report["hidden"], "yes");
  EXPECT_EQ(report["shown"], "yes");
  EXPECT_EQ(report["focus"], "ok null");
  EXPECT_EQ(report["unsupported"], R"(error "adding a webview to an existing window is not enabled in this build")");
}

// The hot keys are switched on through `adjust_main`, which edits the configuration before the
// application is built. The zoom is read from WebKit itself, so the whole way from key press to
// webview is covered.
TEST(WebviewPages, TheZoomHotKeysZoomThroughTheCommand) {
  auto report = run(
      [](const AppHandle& app, Page& page) {
        Webview self = *app.manager().get_webview("main");
        auto zoom = [&] {
          return on_view<std::string>(self, "?", [](WebKitWebView* view) {
            char text[16];
            // Rounded to one decimal so that a level such as 1.4, which has no exact binary form,
            // can be compared as text.
            std::snprintf(text, sizeof text, "%.1f", webkit_web_view_get_zoom_level(view));
            return std::string(text);
          });
        };
        auto press = [&](const char* key) {
          // The event is made by script inside the page, so it exercises the page's key listener
          // and not GTK's key handling. The trailing 0 makes the script's value the same whatever
          // `dispatchEvent` returns.
          page.eval(std::string("window.dispatchEvent(new KeyboardEvent('keydown', {key: '") + key +
                    "', ctrlKey: true})); 0");
        };
        press("=");
        press("=");
        // Two presses take the level from 1.0 to 1.4, so both must count; one lost press would
        // leave it lower and this wait would run out.
        eventually([&] { return zoom() == "1.4"; });
        say("zoomed-in %s", zoom().c_str());
        press("0");
        eventually([&] { return zoom() == "1.0"; });
        say("reset %s", zoom().c_str());
      },
      [](config::WindowConfig& window) { window.zoom_hotkeys_enabled = true; });
  EXPECT_EQ(report["zoomed-in"], "1.4");
  EXPECT_EQ(report["reset"], "1.0");
}

TEST(WebviewPages, WebviewWindowsAreCreatedClosedAndNeverReparented) {
  auto report = run([](const AppHandle& app, Page& page) {
    auto call = [&](const std::string& command, const std::string& args = "{}") {
      return webview_call(page, command, args);
    };
    say("create %s", call("create_webview_window", "{options: {label: 'second', url: 'vtest://localhost/'}}").c_str());
    // Read straight after the answer with no polling: the new window and its webview must already
    // be registered when the command returns.
    say("registered %s %s", app.manager().has_window("second") ? "yes" : "no",
        app.manager().has_webview("second") ? "yes" : "no");
    say("duplicate %s", call("create_webview_window", "{options: {label: 'second'}}").c_str());
    say("bad-label %s", call("create_webview_window", "{options: {label: 'a.b'}}").c_str());
    // With no webview label the caller, `main`, is the one to move. It was created together with
    // its window, so it is refused even though `second` exists.
    say("reparent-main %s", call("reparent", "{window: 'second'}").c_str());
    // `main` could not be moved anyway, yet the expected error is about the window: the target is
    // looked up before the webview's kind is considered.
    say("reparent-nowhere %s", call("reparent", "{window: 'nowhere'}").c_str());
    say("close %s", call("webview_close", "{label: 'second'}").c_str());
    // Also read without waiting, so a closed webview has to be out of the list by the time the
    // close has answered.
    say("all %s", call("get_all_webviews").c_str());
    say("close-missing %s", call("webview_close", "{label: 'second'}").c_str());
  });
  EXPECT_EQ(report["create"], "ok null");
  EXPECT_EQ(report["registered"], "yes yes");
  EXPECT_EQ(report["duplicate"], "error \"a webview with label `second` already exists\"");
  EXPECT_EQ(report["bad-label"],
            "error \"runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.\"");
  EXPECT_EQ(report["reparent-main"], R"(error "cannot reparent when using a WebviewWindow")");
  EXPECT_EQ(report["reparent-nowhere"], R"(error "window not found")");
  EXPECT_EQ(report["close"], "ok null");
  EXPECT_EQ(report["all"], R"(ok [{"window_label":"main","label":"main"}])");
  EXPECT_EQ(report["close-missing"], R"(error "webview not found")");
}

TEST(WebviewPages, AWebviewMovesBetweenPlainWindowsAndFollowsItsWindowsSize) {
  auto report = run([](const AppHandle& app, Page& page) {
    auto call = [&](const std::string& command, const std::string& args = "{}") {
      return webview_call(page, command, args);
    };
    for (const char* label : {"left", "right"}) {
      // The label doubles as the title, which lets `holder` below tell the two windows apart by
      // title alone.
      auto config = window_config(label, label);
      config.width = 400;
      config.height = 300;
      // An early return leaves the later keys unprinted. They read as empty strings in the test
      // body, so the comparisons there fail and the printed reason is in the child's output.
      if (!create_bare_window(app, config)) return say("no %s", label);
    }
    auto child = window_config("roamer");
    child.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "vtest://localhost/"};
    auto roamer = add_webview(app, "left", child);
    if (!roamer) return say("no-roamer %s", roamer.error().message().c_str());
    Page moved(roamer->dispatcher());
    // The page must have loaded before the move, so that what is moved is a live document and its
    // title can be asked for again afterwards.
    wait_for_title(moved, "window page");

    say("reparent %s", call("reparent", "{label: 'roamer', window: 'right'}").c_str());
    say("all %s", call("get_all_webviews").c_str());
    auto holder = [&] {
      return on_view<std::string>(*app.manager().get_webview("roamer"), "?", [](WebKitWebView* view) {
        // For a widget that is in no window, GTK returns the topmost widget it finds, which may be
        // the webview itself. The window check turns that case into "none".
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
        const char* title = GTK_IS_WINDOW(top) ? gtk_window_get_title(GTK_WINDOW(top)) : nullptr;
        return std::string(title ? title : "none");
      });
    };
    say("held-by %s", holder().c_str());
    // The handle follows the move: its page still answers.
    Page after(app.manager().get_webview("roamer")->dispatcher());
    say("still-answers %s", after.eval("document.title").value_or("nothing").c_str());

    // Auto-resize: a webview placed at half a plain window's size keeps that
    // share when the window grows.
    auto config = window_config("framed", "framed");
    config.width = 400;
    config.height = 300;
    (void)create_bare_window(app, config);
    auto pane = window_config("pane");
    pane.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "vtest://localhost/"};
    // 200 by 150 in a window of 400 by 300 is half in each direction, the share that auto-resize
    // has to keep.
    auto placed = add_webview(app, "framed", pane,
                              runtime::Rect{runtime::PhysicalPosition{0, 0}, runtime::PhysicalSize{200, 150}});
    if (!placed) return say("no-pane %s", placed.error().message().c_str());
    say("placed %s",
        answer_until_value([&] { return call("webview_size", "{label: 'pane'}"); }, R"(ok {"height":150,"width":200})").c_str());
    say("auto %s", call("set_webview_auto_resize", "{label: 'pane', value: true}").c_str());
    (void)window_call(page, "set_size", "{label: 'framed', value: {Physical: {width: 800, height: 600}}}");
    // Half of 800 by 600 is 400 by 300. The answer of `set_size` is dropped because a window that
    // failed to grow shows up here as an unchanged size.
    say("followed %s",
        answer_until_value([&] { return call("webview_size", "{label: 'pane'}"); }, R"(ok {"height":300,"width":400})").c_str());
    say("moved-to %s", call("set_webview_position", "{label: 'pane', value: {Physical: {x: 10, y: 20}}}").c_str());
    say("position %s",
        answer_until_value([&] { return call("webview_position", "{label: 'pane'}"); }, R"(ok {"x":10,"y":20})").c_str());
  });
  EXPECT_EQ(report["reparent"], "ok null");
  // The list holds webviews, not windows, so the emptied `left` is absent. It was taken before
  // `framed` and `pane` were created.
  EXPECT_EQ(report["all"], R"(ok [{"window_label":"main","label":"main"},{"window_label":"right","label":"roamer"}])");
  EXPECT_EQ(report["held-by"], "right");
  // `eval` answers in JSON, so the title keeps its quotes, whereas `run_async` gives a string
  // bare, as in "1 yes" further down.
  EXPECT_EQ(report["still-answers"], R"("window page")");
  EXPECT_EQ(report["placed"], R"(ok {"height":150,"width":200})");
  EXPECT_EQ(report["auto"], "ok null");
  EXPECT_EQ(report["followed"], R"(ok {"height":300,"width":400})");
  EXPECT_EQ(report["moved-to"], "ok null");
  EXPECT_EQ(report["position"], R"(ok {"x":10,"y":20})");
}

TEST(WebviewPages, ClearingBrowsingDataEmptiesCookiesAndLocalStorage) {
  auto report = run([](const AppHandle& app, Page& page) {
    Webview self = *app.manager().get_webview("main");
    runtime::Cookie cookie;
    cookie.name = "session";
    cookie.value = "1";
    cookie.domain = "localhost";
    cookie.path = "/";
    (void)self.dispatcher().set_cookie(cookie);
    page.run_async("localStorage.setItem('kept', 'yes')");
    // A failed read counts as no cookies, so the wait goes on until the cookie is really seen.
    eventually([&] { return !self.dispatcher().cookies().value_or(std::vector<runtime::Cookie>{}).empty(); });
    say("before %zu %s", self.dispatcher().cookies().value_or(std::vector<runtime::Cookie>{}).size(),
        page.run_async("return localStorage.getItem('kept')").c_str());
    say("clear %s", webview_call(page, "clear_all_browsing_data").c_str());
    // Here the fallback is a list of one blank cookie, the reverse of the one above: a failed read
    // must not pass for an emptied store.
    eventually([&] { return self.dispatcher().cookies().value_or(std::vector<runtime::Cookie>{1}).empty(); });
    say("cookies-after %zu", self.dispatcher().cookies().value_or(std::vector<runtime::Cookie>{1}).size());
    // Local storage is read again from the store by a fresh document. The
    // old one is marked, so that the new one is known when it is there: a
    // call started in the old document would die with it unanswered. The
    // command returns once the clear is asked for, and WebKit empties each
    // kind of data in its own time (cookies may be gone before local
    // storage), so fresh documents are loaded until one finds it empty.
    std::string stored;
    eventually([&] {
      (void)page.eval("window.__beforeReload = true");
      (void)self.dispatcher().reload();
      // The mark lives on the old document's window, so its absence means the new document has
      // taken over, and `complete` means that it has finished loading.
      eventually([&] {
        return page.eval("window.__beforeReload === undefined && document.readyState === 'complete'") == "true";
      });
      // `getItem` gives null for a missing key, which arrives as the text "null". `stored` is
      // declared outside the loop so that the last value read is reported even if the wait runs
      // out.
      stored = page.run_async("return localStorage.getItem('kept')");
      return stored == "null";
    });
    say("storage-after %s", stored.c_str());
  });
  // Shows that there was one cookie and a stored value to clear; without it the empty results
  // below would prove nothing.
  EXPECT_EQ(report["before"], "1 yes");
  EXPECT_EQ(report["clear"], "ok null");
  EXPECT_EQ(report["cookies-after"], "0");
  EXPECT_EQ(report["storage-after"], "null");
}

}  // namespace
}  // namespace veloro::test
