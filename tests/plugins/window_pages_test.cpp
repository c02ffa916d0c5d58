// The window plugin's commands called by real pages through the bridge, each
// observed on the real GTK/X11 window: getters and setters, window creation
// from a page, close versus destroy, drag regions under a real window
// manager, and creation from inside another command's handler. Every case
// runs on an X server of its own with metacity (Debian package "metacity"),
// which carries out maximize, minimize, focus and moves.
#include <gtest/gtest.h>

#include "runtime/window/cursors.hpp"
#include "runtime/window/native_window.hpp"
#include "plugins/window/window_script.hpp"
#include "window_app_fixture.hpp"
// Last: the X11 headers define short macro names.
#include <gdk/gdkx.h>
#include "../runtime/display_scenario.hpp"

namespace veloro::test {
namespace {

using runtime::NativeWindow;

// GoogleTest builds a new fixture object for each test, so no window, focus or pointer state
// carries over from one case to the next. The application lives in a child process, and what a
// driver learns reaches the test only as printed lines.
class WindowPages : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so a missing X server or window
  // manager is reported as such and not as a list of wrong answers.
  void SetUp() override {
    // metacity runs without a session manager and without compositing, neither of which the cases
    // need.
    display_ = std::make_unique<PrivateDisplay>(std::vector<std::string>{"metacity", "--sm-disable", "--no-composite"});
    ASSERT_TRUE(display_->ready()) << display_->error();
  }

  // Runs the application in a child on the private display; its report,
  // one "key value" line each.
  std::map<std::string, std::string> run(WindowApp setup, std::function<void(const AppHandle&, Page&)> driver,
                                         bool expect_clean_exit = true) {
    // Both arguments can be moved from because the child runs the lambda once. run_window_app
    // never returns, so the child ends inside it; 90 seconds bounds a child that hangs, for
    // example in a deadlock.
    auto result = run_scenario_on(*display_, [&] { run_window_app(std::move(setup), std::move(driver)); }, 90s);
    // These are EXPECTs, not ASSERTs: the report is still returned after a bad end, and the test's
    // own comparisons then show how far the driver got.
    EXPECT_FALSE(result.timed_out) << result.out << result.err;
    // Status 2 means the build or a plugin failed, 3 that there was no webview and 4 that the page
    // never loaded. The child's output is printed with the failure because it names the cause.
    if (expect_clean_exit) {
      EXPECT_TRUE(result.exited && result.status == 0)
          << "status " << result.status << " signal " << result.signal << "\n" << result.out << result.err;
    }
    // Each line is split at its first space, so a key must contain none while its value may:
    // "clicks down 1,down 2" gives the key "clicks". A key printed twice keeps the later value.
    return report_of(result);
  }

  // Has to outlive the child that runs on it, which holds because run() returns only with the
  // child's result.
  std::unique_ptr<PrivateDisplay> display_;
};

// A page call's answer once `wanted` holds for it, or the last answer.
std::string answer_until(const Page& page, const std::string& command, const std::string& args,
                         const std::string& wanted) {
  // Every poll overwrites this, and eventually() asks once more after its deadline, so after a
  // timeout the caller prints the newest wrong answer. The comparison is on text, including the
  // leading "ok ".
  std::string answer;
  eventually([&] { return (answer = window_call(page, command, args)) == wanted; });
  return answer;
}

// What the X server holds for the window: its name and its minimum and
// maximum size hints ("-" when absent).
std::string x11_hints(const AppHandle& app, const std::string& label) {
  // A read that gives no value turns into "?", which equals no wanted text, so a caller that polls
  // simply keeps asking.
  return window_of(app, label)
      .read<std::string>([](NativeWindow& w) {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
        Display* display = GDK_WINDOW_XDISPLAY(gdk);
        // Zeroed first because the call below leaves the structure alone when the window has no
        // such property. The flags then stay 0 and both limits print as "-", which is why the
        // return value can be ignored.
        XSizeHints hints{};
        long supplied = 0;
        // Asks the X server and not GTK, so the result is what the window manager goes by.
        XGetWMNormalHints(display, GDK_WINDOW_XID(gdk), &hints, &supplied);
        // The flag decides, not the numbers: a limit of 0x0 whose flag is set prints "0x0", and
        // one without its flag prints "-".
        auto pair = [](bool set, int a, int b) { return set ? std::to_string(a) + "x" + std::to_string(b) : "-"; };
        return "min " + pair(hints.flags & PMinSize, hints.min_width, hints.min_height) + " max " +
               pair(hints.flags & PMaxSize, hints.max_width, hints.max_height);
      })
      .value_or("?");
}

// Reads _NET_WM_NAME, the UTF-8 title property, so a title with accents or symbols can be compared
// byte for byte with the one that was set.
std::string x11_name(const AppHandle& app, const std::string& label) {
  return window_of(app, label)
      .read<std::string>([](NativeWindow& w) {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
        Display* display = GDK_WINDOW_XDISPLAY(gdk);
        Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        // The length is counted in 32-bit units, so 1024 reads at most 4096 bytes of title. The
        // data pointer is tested as well because the call can succeed for a window that lacks the
        // property.
        if (XGetWindowProperty(display, GDK_WINDOW_XID(gdk), name, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
          // For this 8-bit property count is the number of bytes. The text is copied before the
          // buffer, which Xlib allocated, is released.
          text.assign(reinterpret_cast<char*>(data), count);
          XFree(data);
        }
        return text;
      })
      .value_or("?");
}

// One long driver changes a single window step by step, and the order matters: the title set first
// is what the label checks and the final "still-running" line expect to read back.
TEST_F(WindowPages, GettersAndSettersActOnTheRealWindow) {
  // A command the plugin does not have on this platform, granted all the same.
  WindowApp setup{.extra_grants = {"plugin:window|set_badge_label"}};
  // The driver runs on a thread of the child, where a failed EXPECT would not reach this process.
  // It therefore only prints, and all the checks come after run() returns.
  auto report = run(setup, [](const AppHandle& app, Page& page) {
    auto call = [&](const std::string& command, const std::string& args = "{}") {
      return window_call(page, command, args);
    };
    // The wanted answer comes before the arguments here, the reverse of answer_until, so that
    // getters without arguments can leave them out.
    auto until = [&](const std::string& command, const std::string& wanted, const std::string& args = "{}") {
      return answer_until(page, command, args, wanted);
    };

    // "ok null" shows only that the setter was accepted. The change itself is polled for twice,
    // through the page's getter and then on the X server. The argument text is a JavaScript
    // expression, hence the unquoted keys.
    say("title-set %s", call("set_title", "{value: 'Fenêtre ✓'}").c_str());
    say("title %s", until("title", R"(ok "Fenêtre ✓")").c_str());
    eventually([&] { return x11_name(app, "main") == "Fenêtre ✓"; });
    say("x11-title %s", x11_name(app, "main").c_str());

    // Logical and physical sizes are the same numbers here because the scale factor is 1, which a
    // later line checks. The second call uses the pair form, width first: [700, 500] must read
    // back as width 700, height 500.
    say("size-set %s", call("set_size", "{value: {Logical: {width: 640, height: 480}}}").c_str());
    say("inner-size %s", until("inner_size", R"(ok {"height":480,"width":640})").c_str());
    say("size-as-pair %s", call("set_size", "{value: {Physical: [700, 500]}}").c_str());
    say("inner-size-2 %s", until("inner_size", R"(ok {"height":500,"width":700})").c_str());
    // substr(3) drops the "ok " in front of the JSON. An "error ..." answer leaves text that does
    // not parse, and with exceptions turned off that gives a value that is no object, where a
    // throw would end the child.
    auto outer = nlohmann::json::parse(call("outer_size").substr(3), nullptr, false);
    // The outer size may include the window manager's frame, whose thickness depends on its theme,
    // so only a lower bound is checked.
    say("outer-at-least-inner %s", outer.is_object() && outer["width"].get<int>() >= 700 &&
                                           outer["height"].get<int>() >= 500 ? "yes" : outer.dump().c_str());

    // The current 700x500 lies between the two limits, so setting them does not force a resize.
    // One is given as physical and the other as logical, and both must arrive in the same hints.
    say("min %s", call("set_min_size", "{value: {Physical: {width: 500, height: 400}}}").c_str());
    say("max %s", call("set_max_size", "{value: {Logical: {width: 1000, height: 900}}}").c_str());
    eventually([&] { return x11_hints(app, "main") == "min 500x400 max 1000x900"; });
    say("hints %s", x11_hints(app, "main").c_str());
    (void)call("set_min_size", "{value: null}");
    (void)call("set_max_size", "{}");
    // One limit was lifted with an explicit null and the other by leaving the value out; both
    // forms have to reach the X server.
    eventually([&] { return x11_hints(app, "main") == "min 0x0 max -"; });
    say("hints-removed %s", x11_hints(app, "main").c_str());

    // Each pair: a setter, then the getter that must come to show it.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> states = {
        {"maximize", "{}", "is_maximized", "ok true"},
        {"unmaximize", "{}", "is_maximized", "ok false"},
        {"toggle_maximize", "{}", "is_maximized", "ok true"},
        {"toggle_maximize", "{}", "is_maximized", "ok false"},
        {"set_fullscreen", "{value: true}", "is_fullscreen", "ok true"},
        {"set_fullscreen", "{value: false}", "is_fullscreen", "ok false"},
        {"set_decorations", "{value: false}", "is_decorated", "ok false"},
        {"set_decorations", "{value: true}", "is_decorated", "ok true"},
        {"set_resizable", "{value: false}", "is_resizable", "ok false"},
        {"set_resizable", "{value: true}", "is_resizable", "ok true"},
        {"set_always_on_top", "{value: true}", "is_always_on_top", "ok true"},
        {"set_always_on_top", "{value: false}", "is_always_on_top", "ok false"},
        {"hide", "{}", "is_visible", "ok false"},
        {"show", "{}", "is_visible", "ok true"},
        {"minimize", "{}", "is_minimized", "ok true"},
        {"unminimize", "{}", "is_minimized", "ok false"},
        {"set_focus", "{}", "is_focused", "ok true"},
        {"set_theme", "{value: 'dark'}", "theme", R"(ok "dark")"},
        {"set_theme", "{value: 'light'}", "theme", R"(ok "light")"},
    };
    // Each row starts from the state the row before it left. The first toggle_maximize expects
    // true only because unmaximize has just been seen to take effect, so rows cannot be reordered
    // freely.
    for (const auto& [setter, args, getter, wanted] : states) {
      std::string set = call(setter, args);
      // The setter's answer is taken in a statement of its own because C++ does not fix the order
      // in which arguments are evaluated, and the getter must be polled after the setter. The
      // colon in the key marks these rows for the loop over the report.
      say("%s %s -> %s", (setter + ":" + getter).c_str(), set.c_str(), until(getter, wanted).c_str());
    }

    // No getter for the cursor is used here, so the name is read from the GTK window itself.
    auto cursor = [&] {
      return window_of(app, "main")
          .read<std::string>([](NativeWindow& w) { return runtime::applied_cursor_name(w.gtk_window()); })
          .value_or("?");
    };
    (void)call("set_cursor_icon", "{value: 'nOtAlLoWeD'}");
    // The odd capitals check that cursor names are matched without regard to case.
    eventually([&] { return cursor() == "not-allowed"; });
    say("cursor %s", cursor().c_str());
    (void)call("set_cursor_icon", "{value: 'pointer'}");
    // The name 'pointer' is not recognised and falls back to the default cursor. Since the cursor
    // was "not-allowed" just before, a call that did nothing would not pass.
    eventually([&] { return cursor() == "default"; });
    say("cursor-unknown %s", cursor().c_str());

    say("scale %s", call("scale_factor").c_str());
    say("monitors %s", call("available_monitors").c_str());
    say("primary %s", call("primary_monitor").c_str());
    // Two equal error answers would also compare equal. That is ruled out by the separate check
    // that the primary monitor is the one in the monitor list.
    say("current-is-primary %s", call("current_monitor") == call("primary_monitor") ? "yes" : "no");
    say("from-point %s", call("monitor_from_point", "{x: 10, y: 10}") == call("primary_monitor") ? "yes" : "no");
    say("from-far-point %s", call("monitor_from_point", "{x: -5000, y: -5000}") == call("primary_monitor") ? "yes" : "no");
    std::string position = call("cursor_position");
    // Where the pointer rests is not fixed, so only the shape of the answer is checked. A missing
    // x or y reads as null, fails the number test and gets the raw answer printed.
    auto cursor_position = nlohmann::json::parse(position.substr(3), nullptr, false);
    say("cursor-position %s",
        cursor_position.is_object() && cursor_position["x"].is_number() && cursor_position["y"].is_number()
            ? "xy"
            : position.c_str());

    // An empty label stands for the calling window, so this must give the same title as naming
    // 'main'. An unknown label is an error and does not fall back to the caller.
    say("empty-label %s", call("title", "{label: ''}").c_str());
    say("named-label %s", call("title", "{label: 'main'}").c_str());
    say("missing-label %s", call("set_title", "{label: 'nope', value: 'x'}").c_str());
    say("all-windows %s", call("get_all_windows").c_str());
    // Five hex digits match none of the accepted lengths 3, 6 and 8. The next call gives the
    // colour as three numbers, without alpha, which is accepted.
    say("bad-colour %s", call("set_background_color", "{value: '#12345'}").c_str());
    say("colour %s", call("set_background_color", "{value: [10, 20, 30]}").c_str());
    say("bad-size %s", call("set_size", "{value: {Physical: {width: 10}}}").c_str());
    // From here to the simple fullscreen call only the answer is checked, not an effect on the
    // window.
    say("attention-null %s", call("request_user_attention", "{value: null}").c_str());
    say("attention %s", call("request_user_attention", "{value: {type: 'Critical'}}").c_str());
    say("progress %s", call("set_progress_bar", "{value: {status: 'normal', progress: 50}}").c_str());
    say("badge %s", call("set_badge_count", "{value: 3}").c_str());
    say("effects %s", call("set_effects", "{value: {effects: ['blur']}}").c_str());
    say("title-bar %s", call("set_title_bar_style", "{value: 'overlay'}").c_str());
    say("simple-fullscreen %s", call("set_simple_fullscreen", "{value: true}").c_str());
    // The extra grant in setup gets this call past the permission check, so the answer is about
    // the missing command and not about a refusal.
    say("no-such %s", call("set_badge_label", "{value: 'x'}").c_str());

    // Icons: an image made by the page, then ones GTK could not read.
    std::string id = page.invoke("plugin:image|new", "{rgba: Array(2 * 3 * 4).fill(200), width: 2, height: 3}");
    // The image has 2 x 3 pixels of 4 bytes, 24 in all. The page gets back "ok " and a resource
    // id, and substr(3) passes that number on as the icon.
    say("icon %s", call("set_icon", "{value: " + id.substr(3) + "}").c_str());
    auto icon_size = [&] {
      return window_of(app, "main")
          .read<std::string>([](NativeWindow& w) {
            // GTK keeps ownership of the returned pixbuf, so it is not released here. It is null
            // when the window has no icon.
            GdkPixbuf* icon = gtk_window_get_icon(w.gtk_window());
            return icon ? std::to_string(gdk_pixbuf_get_width(icon)) + "x" + std::to_string(gdk_pixbuf_get_height(icon))
                        : std::string("none");
          })
          .value_or("?");
    };
    // Width and height differ on purpose: if they were swapped on the way, this would read 3x2.
    eventually([&] { return icon_size() == "2x3"; });
    say("icon-size %s", icon_size().c_str());
    // A 2 x 2 image needs 16 bytes and gets 4. This and the empty image must be refused with an
    // error before GTK reads past the data.
    say("icon-short %s", call("set_icon", "{value: {rgba: [1, 2, 3, 4], width: 2, height: 2}}").c_str());
    say("icon-empty %s", call("set_icon", "{value: {rgba: [], width: 0, height: 0}}").c_str());
    // The type of the value selects its meaning: a string is a path, an array is raw bytes, a
    // number is a resource id and an object is RGBA data. The first two are understood but
    // refused, 7 names no resource, and an object without rgba fits no form.
    say("icon-path %s", call("set_icon", "{value: '/tmp/icon.png'}").c_str());
    say("icon-bytes %s", call("set_icon", "{value: [1, 2, 3]}").c_str());
    say("icon-bad-id %s", call("set_icon", "{value: 7}").c_str());
    say("icon-shape %s", call("set_icon", "{value: {width: 1}}").c_str());
    // Shows that the program survived the bad icons and that its window still answers with the
    // title set at the start.
    say("still-running %s", call("title").c_str());
  });

  // A line the driver never printed reads as an empty string here, so a missing answer fails its
  // comparison like a wrong one.
  EXPECT_EQ(report["title-set"], "ok null");
  EXPECT_EQ(report["title"], R"(ok "Fenêtre ✓")");
  EXPECT_EQ(report["x11-title"], "Fenêtre ✓");
  EXPECT_EQ(report["size-set"], "ok null");
  EXPECT_EQ(report["inner-size"], R"(ok {"height":480,"width":640})");
  EXPECT_EQ(report["inner-size-2"], R"(ok {"height":500,"width":700})");
  EXPECT_EQ(report["outer-at-least-inner"], "yes");
  EXPECT_EQ(report["hints"], "min 500x400 max 1000x900");
  // GTK keeps a minimum of 0 x 0 once one was set: no limit either way.
  EXPECT_EQ(report["hints-removed"], "min 0x0 max -");
  // Checks the setter's half of every row, the part before the arrow. This also covers
  // toggle_maximize, which has no line of its own below.
  for (const auto& [key, value] : report) {
    if (key.find(':') == std::string::npos) continue;
    auto arrow = value.find(" -> ");
    ASSERT_NE(arrow, std::string::npos) << key;
    EXPECT_EQ(value.substr(0, arrow), "ok null") << key;
  }
  EXPECT_EQ(report["maximize:is_maximized"], "ok null -> ok true");
  EXPECT_EQ(report["unmaximize:is_maximized"], "ok null -> ok false");
  // Setters that appear twice in the table share one key, so this and the similar lines see the
  // second row: fullscreen was turned on, then off, and false is what remains.
  EXPECT_EQ(report["set_fullscreen:is_fullscreen"], "ok null -> ok false");
  EXPECT_EQ(report["set_decorations:is_decorated"], "ok null -> ok true");
  EXPECT_EQ(report["set_resizable:is_resizable"], "ok null -> ok true");
  EXPECT_EQ(report["set_always_on_top:is_always_on_top"], "ok null -> ok false");
  EXPECT_EQ(report["hide:is_visible"], "ok null -> ok false");
  EXPECT_EQ(report["show:is_visible"], "ok null -> ok true");
  EXPECT_EQ(report["minimize:is_minimized"], "ok null -> ok true");
  EXPECT_EQ(report["unminimize:is_minimized"], "ok null -> ok false");
  EXPECT_EQ(report["set_focus:is_focused"], "ok null -> ok true");
  EXPECT_EQ(report["set_theme:theme"], R"(ok null -> ok "light")");
  EXPECT_EQ(report["cursor"], "not-allowed");
  EXPECT_EQ(report["cursor-unknown"], "default");
  EXPECT_EQ(report["scale"], "ok 1");
  // The private server has a single 1280x1024 screen. The work area equals the full screen because
  // no panel reserves a part of it.
  EXPECT_EQ(report["monitors"],
            R"(ok [{"name":"screen","position":{"x":0,"y":0},"scaleFactor":1,"size":{"height":1024,"width":1280},)"
            R"("workArea":{"position":{"x":0,"y":0},"size":{"height":1024,"width":1280}}}])");
  // Wrapping the primary monitor's JSON in brackets must give the whole list, which proves that it
  // is the only monitor and is described identically by both commands.
  EXPECT_EQ("ok [" + report["primary"].substr(3) + "]", report["monitors"]);
  EXPECT_EQ(report["current-is-primary"], "yes");
  EXPECT_EQ(report["from-point"], "yes");
  // Like GDK, the nearest monitor answers for a point outside every monitor.
  EXPECT_EQ(report["from-far-point"], "yes");
  EXPECT_EQ(report["cursor-position"], "xy");
  EXPECT_EQ(report["empty-label"], R"(ok "Fenêtre ✓")");
  EXPECT_EQ(report["named-label"], R"(ok "Fenêtre ✓")");
  EXPECT_EQ(report["missing-label"], R"(error "window not found")");
  EXPECT_EQ(report["all-windows"], R"(ok ["main"])");
  EXPECT_EQ(report["bad-colour"],
            "error \"invalid args `value` for command `set_background_color`: Invalid hex color length, must be "
            "either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff\"");
  EXPECT_EQ(report["colour"], "ok null");
  EXPECT_EQ(report["bad-size"], "error \"invalid args `value` for command `set_size`: missing field `height`\"");
  EXPECT_EQ(report["attention-null"], "ok null");
  EXPECT_EQ(report["attention"], "ok null");
  EXPECT_EQ(report["progress"], "ok null");
  EXPECT_EQ(report["badge"], "ok null");
  EXPECT_EQ(report["effects"], "ok null");
  EXPECT_EQ(report["title-bar"], "ok null");
  EXPECT_EQ(report["simple-fullscreen"], "ok null");
  EXPECT_EQ(report["no-such"], R"(error "Command set_badge_label not found")");
  EXPECT_EQ(report["icon"], "ok null");
  EXPECT_EQ(report["icon-size"], "2x3");
  // Only the start of the message is fixed; the rest is printed if the check fails.
  EXPECT_TRUE(report["icon-short"].starts_with("error \"invalid icon: ")) << report["icon-short"];
  EXPECT_TRUE(report["icon-empty"].starts_with("error \"invalid icon: ")) << report["icon-empty"];
  EXPECT_EQ(report["icon-path"], R"(error "expected RGBA image data, found a file path")");
  EXPECT_EQ(report["icon-bytes"], R"(error "expected RGBA image data, found raw bytes")");
  EXPECT_EQ(report["icon-bad-id"], R"(error "The resource id 7 is invalid.")");
  EXPECT_EQ(report["icon-shape"],
            "error \"invalid args `value` for command `set_icon`: data did not match any variant of untagged enum "
            "JsImage\"");
  EXPECT_EQ(report["still-running"], R"(ok "Fenêtre ✓")");
}

// How many windows GTK still holds with this title (destroyed ones are gone at once).
int gtk_windows_titled(const AppHandle& app, const std::string& title) {
  // The driver's thread must not touch GTK itself, so the walk is handed to the runtime and the
  // number comes back through the reply.
  auto count = app.runtime().query<int>([title](runtime::ReplySender<int> reply) {
    int found = 0;
    // The caller owns the list but not the windows in it, so only the list is freed after the
    // loop.
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item; item = item->next) {
      // A window without a title gives null, which must be ruled out before it is compared with a
      // std::string.
      const char* text = gtk_window_get_title(GTK_WINDOW(item->data));
      if (text && title == text) ++found;
    }
    g_list_free(all);
    reply.send(found);
  });
  // A failed query gives -1, so it cannot be mistaken for "no window left".
  return count.value_or(-1);
}

// The steps build on one another: the duplicate check needs 'second' still open, and the list of
// labels is taken before 'child' and 'broken' are created.
TEST_F(WindowPages, PagesCreateWindowsAndCreationIsChecked) {
  auto report = run({}, [](const AppHandle& app, Page& page) {
    auto call = [&](const std::string& command, const std::string& args = "{}") {
      return window_call(page, command, args);
    };
    say("create %s", call("create", "{options: {label: 'second', title: 'Second window', width: 400, height: 300}}").c_str());
    eventually([&] { return x11_name(app, "second") == "Second window"; });
    say("x11-title %s", x11_name(app, "second").c_str());
    say("second-size %s", answer_until(page, "inner_size", "{label: 'second'}", R"(ok {"height":300,"width":400})").c_str());
    // The labels are sorted so that the check does not depend on the order in which windows are
    // listed. An answer that is no array becomes an empty list and fails the comparison.
    auto labels = nlohmann::json::parse(call("get_all_windows").substr(3), nullptr, false);
    std::vector<std::string> sorted = labels.is_array() ? labels.get<std::vector<std::string>>() : std::vector<std::string>{};
    std::sort(sorted.begin(), sorted.end());
    say("all %s", nlohmann::json(sorted).dump().c_str());
    // The answer is turned round: "yes" means that the command made a bare window and registered
    // no webview under the label.
    say("no-webview %s", app.manager().has_webview("second") ? "no" : "yes");
    say("rename %s", call("set_title", "{label: 'second', value: 'Renamed'}").c_str());
    eventually([&] { return x11_name(app, "second") == "Renamed"; });
    say("x11-renamed %s", x11_name(app, "second").c_str());

    say("duplicate %s", call("create", "{options: {label: 'second'}}").c_str());
    say("main-again %s", call("create", "{options: {label: 'main'}}").c_str());
    say("bad-label %s", call("create", "{options: {label: 'a b'}}").c_str());
    say("bad-options %s", call("create", "{options: {width: 'wide'}}").c_str());
    // The missing parent must make the whole creation fail, so the next line checks that the label
    // was not left registered.
    say("orphan %s", call("create", "{options: {label: 'orphan', parent: 'missing'}}").c_str());
    say("orphan-registered %s", app.manager().has_window("orphan") ? "yes" : "no");

    say("child %s", call("create", "{options: {label: 'child', title: 'Child', parent: 'main', alwaysOnTop: true}}").c_str());
    // main_gtk stays in scope through the read below, which uses the raw pointer only to compare
    // it. If it is empty, the pointer is null and the answer is "no".
    auto main_gtk = window_of(app, "main").gtk_window();
    auto transient = window_of(app, "child").read<bool>([main = main_gtk ? main_gtk->get() : nullptr](NativeWindow& w) {
      return main && gtk_window_get_transient_for(w.gtk_window()) == main;
    });
    say("transient %s", transient.value_or(false) ? "yes" : "no");
    say("on-top %s", call("is_always_on_top", "{label: 'child'}").c_str());

    // A window whose webview cannot be built: the error, and nothing left behind.
    auto config = window_config("broken", "Broken");
    // The ftp scheme is not accepted for a proxy, which makes the webview fail. create_window is
    // called directly from the driver, with a configuration it can change and use again.
    config.proxy_url = "ftp://nowhere";
    auto broken = create_window(app, config);
    say("broken %s", broken ? "created" : broken.error().message().c_str());
    say("broken-registered %s %s", app.manager().has_window("broken") ? "yes" : "no",
        app.manager().has_webview("broken") ? "yes" : "no");
    // Asks GTK as well as the manager: a window could be gone from the registry and still exist as
    // a toplevel.
    say("broken-on-screen %d", gtk_windows_titled(app, "Broken"));
    // The label is free again.
    config.proxy_url.reset();
    // Only the proxy was cleared, so this asks for the same label and title again. It succeeds
    // only if the failed attempt gave the label back.
    say("retry %s", create_window(app, config) ? "created" : "failed");
  });
  EXPECT_EQ(report["create"], "ok null");
  EXPECT_EQ(report["x11-title"], "Second window");
  EXPECT_EQ(report["second-size"], R"(ok {"height":300,"width":400})");
  EXPECT_EQ(report["all"], R"(["main","second"])");
  EXPECT_EQ(report["no-webview"], "yes");
  EXPECT_EQ(report["rename"], "ok null");
  EXPECT_EQ(report["x11-renamed"], "Renamed");
  EXPECT_EQ(report["duplicate"], "error \"a window with label `second` already exists\"");
  EXPECT_EQ(report["main-again"], "error \"a window with label `main` already exists\"");
  EXPECT_EQ(report["bad-label"],
            "error \"runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.\"");
  EXPECT_EQ(report["bad-options"],
            "error \"invalid args `options` for command `create`: invalid type: string \\\"wide\\\", expected f64\"");
  EXPECT_EQ(report["orphan"], R"(error "window not found")");
  EXPECT_EQ(report["orphan-registered"], "no");
  EXPECT_EQ(report["child"], "ok null");
  EXPECT_EQ(report["transient"], "yes");
  EXPECT_EQ(report["on-top"], "ok true");
  EXPECT_EQ(report["broken"], "runtime error: Invalid proxy url");
  EXPECT_EQ(report["broken-registered"], "no no");
  EXPECT_EQ(report["broken-on-screen"], "0");
  EXPECT_EQ(report["retry"], "created");
}

// The same close command meets a window without a listener and then one whose page listens.
// 'second' must be gone before the destroy, since only the end of the last window ends the
// program.
TEST_F(WindowPages, CloseIsHeldBackByAListeningPageAndDestroyIsNot) {
  auto report = run({}, [](const AppHandle& app, Page& page) {
    auto call = [&](const std::string& command, const std::string& args = "{}") {
      return window_call(page, command, args);
    };
    // A second window without listeners closes on request.
    (void)call("create", "{options: {label: 'second', title: 'Second'}}");
    say("close-second %s", call("close", "{label: 'second'}").c_str());
    // Closing is only a request, and its answer can arrive before the window is gone, hence the
    // polling.
    eventually([&] { return !app.manager().has_window("second"); });
    say("second-gone %s", app.manager().has_window("second") ? "no" : "yes");

    // The awaited listen call finishes before the script does, so the listener is in place when
    // the close below is sent. The handler adds the event's name to the page's log, where the
    // driver can read it.
    page.run_async(R"(
      const handler = window.__VELORO_INTERNALS__.transformCallback((e) => window.__log.push(e.event))
      await window.__VELORO_INTERNALS__.invoke('plugin:event|listen',
          {event: 'veloro://close-requested', target: {kind: 'Window', label: 'main'}, handler}))");
    say("close %s", call("close").c_str());
    // The page hears the request only after it was held back.
    eventually([&] { return page.run_async("return window.__log.join()") == "veloro://close-requested"; });
    say("heard %s", page.run_async("return window.__log.join()").c_str());
    // Goes through the window itself, so "ok true" shows that it still exists and was not merely
    // hidden.
    say("still-open %s", call("is_visible").c_str());
    // The program may end before this line is printed, so the test does not check it.
    say("destroy %s", call("destroy").c_str());
    // Destroying the last window ends the program with status 0: the driver
    // waits for that end, bounded by the scenario's timeout.
    for (;;) ::pause();
  });
  EXPECT_EQ(report["close-second"], "ok null");
  EXPECT_EQ(report["second-gone"], "yes");
  EXPECT_EQ(report["close"], "ok null");
  EXPECT_EQ(report["heard"], "veloro://close-requested");
  EXPECT_EQ(report["still-open"], "ok true");
  // The driver never returns, so this 0 cannot come from the exit that follows a finished driver.
  // It is the program's own end after its last window was destroyed.
  EXPECT_EQ(report["(exit)"], "0");
}

// The drag region's centre on the screen, from the webview's origin.
std::optional<std::pair<int, int>> drag_region_on_screen(const AppHandle& app, Page& page) {
  // With the page 800 wide and the usual 8-pixel body margin, the centre is 8 + 784 / 2 = 400
  // across and 8 + 200 / 2 = 108 down. A failed evaluation becomes the text "null", which is no
  // array and leads to nullopt.
  auto rect = nlohmann::json::parse(
      page.eval("(() => { const r = document.getElementById('drag').getBoundingClientRect();"
                " return [r.left + r.width / 2, r.top + r.height / 2] })()")
          .value_or("null"),
      nullptr, false);
  // A child without a GdkWindow of its own shares its parent's, so the origin alone could miss an
  // offset. Adding the allocation gives the content's corner on the screen.
  auto origin = window_of(app, "main").read<std::pair<int, int>>([](NativeWindow& w) {
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(w.gtk_window()));
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(content), &x, &y);
    GtkAllocation box;
    gtk_widget_get_allocation(content, &box);
    return std::pair{x + box.x, y + box.y};
  });
  if (!rect.is_array() || !origin) return std::nullopt;
  // Page units are added to screen pixels unchanged, which is right at the scale factor of 1 used
  // here. Dropping the fraction does not matter in a region 200 pixels high.
  return std::pair{origin->first + static_cast<int>(rect[0].get<double>()),
                   origin->second + static_cast<int>(rect[1].get<double>())};
}

void double_click(FakeInput& input, std::pair<int, int> at) {
  // A person's pause between gestures, longer than the double-click time:
  // without it the engine counts on (a triple click, ...) and the drag
  // region, rightly, ignores anything past a double click.
  std::this_thread::sleep_for(600ms);
  input.move(at.first, at.second);
  // The two clicks follow each other with no pause and at one spot, so the engine counts them
  // together and the page sees e.detail 1, then 2.
  for (int i = 0; i < 2; ++i) {
    input.button(1, true);
    input.button(1, false);
  }
}

// The window plugin, with a count of finished double-click toggles, so a
// test can tell when one that must do nothing has run. The count lives in
// the scenario's child process.
std::atomic<int> finished_toggles{0};

// Puts a wrapper around one command of the real window plugin and leaves the others as they are,
// so the page behaves as usual while the driver can see when a toggle is over.
WindowApp counting_toggles() {
  ipc::CommandTable table = plugins::window::window_commands();
  // Registered under the built-in name, so the drag region's script reaches the wrapper without
  // change. The original handler is captured and still does the work.
  table.spawned("internal_toggle_maximize", [original = plugins::window::internal_toggle_maximize()](
                                                CommandCall& call) -> Result<ipc::CommandTable::Task> {
    auto task = original(call);
    // If the original handler refuses the call there is no task to wait for; its error is passed
    // on and nothing is counted.
    if (!task) return task;
    return ipc::CommandTable::Task([inner = std::move(*task)]() mutable {
      auto reply = inner();
      // Counted only after the inner task has returned, so a count above 0 means that the decision
      // to maximize or not has been made.
      finished_toggles.fetch_add(1);
      return reply;
    });
  });
  WindowApp setup;
  // The name "window" makes this plugin take the place of the built-in one. It therefore has to
  // bring the page script and the full command table, or drag regions and the other commands would
  // stop working.
  setup.plugins = {PluginBuilder("window")
                       .js_init_script(plugins::window::page_script(), true)
                       .invoke_handler(table.handler())
                       .build()};
  return setup;
}

// Each gesture runs in a fresh program: the engine counts clicks across
// gestures whose releases the window manager took during a move.
TEST_F(WindowPages, MouseDownOnADragRegionMovesTheWindow) {
  auto report = run({}, [](const AppHandle& app, Page& page) {
    FakeInput input;
    auto region = drag_region_on_screen(app, page);
    // Ends the driver early and the child still exits with 0, but the "moved" line is then missing
    // and its check fails.
    if (!region) return say("no-region");
    auto position = [&] { return nlohmann::json::parse(window_call(page, "outer_position").substr(3), nullptr, false); };
    auto before = position();
    input.move(region->first, region->second);
    // As a hand does: the press comes a moment after the pointer arrived,
    // and the button stays down while the pointer travels.
    std::this_thread::sleep_for(200ms);
    input.button(1, true);
    // Ten steps of 15 and 8 pixels carry the pointer 150 to the right and 80 down. The check asks
    // for only 100 and 50, which leaves room for travel before the window manager takes over the
    // move.
    for (int step = 1; step <= 10; ++step) input.glide_to(region->first + step * 15, region->second + step * 8);
    auto moved = [&](const nlohmann::json& after) {
      return after.is_object() && before.is_object() && after["x"].get<int>() - before["x"].get<int>() >= 100 &&
             after["y"].get<int>() - before["y"].get<int>() >= 50;
    };
    nlohmann::json after;
    // Stores each position as it is polled, so the last one is at hand for the message if the
    // window did not move far enough.
    eventually([&] { return moved(after = position()); });
    // The button is released only now, because a release ends the window manager's move.
    input.button(1, false);
    say("moved %s", moved(after) ? "yes" : (before.dump() + " -> " + after.dump()).c_str());
  });
  EXPECT_EQ(report["moved"], "yes");
}

TEST_F(WindowPages, DoubleClickOnADragRegionMaximizesAResizableWindow) {
  auto report = run({}, [](const AppHandle& app, Page& page) {
    FakeInput input;
    auto region = drag_region_on_screen(app, page);
    if (!region) return say("no-region");
    double_click(input, *region);
    say("maximized %s", answer_until(page, "is_maximized", "{}", "ok true").c_str());
    // The log shows that the engine saw exactly one double click, which separates a toggle that
    // failed from a gesture that was miscounted.
    say("clicks %s", page.run_async("return window.__log.join()").c_str());
  });
  EXPECT_EQ(report["maximized"], "ok true");
  EXPECT_EQ(report["clicks"], "down 1,down 2");
}

// Nothing happening cannot be polled for, so the test waits for two things first: the toggle
// command has finished, and a later change has made the trip through the window manager. Only then
// does "not maximized" mean anything.
TEST_F(WindowPages, DoubleClickOnADragRegionLeavesAFixedSizeWindowAlone) {
  WindowApp setup = counting_toggles();
  // Applied to the configuration before the application is built, so the window has a fixed size
  // from the start.
  setup.adjust_main = [](config::WindowConfig& window) { window.resizable = false; };
  auto report = run(setup, [](const AppHandle& app, Page& page) {
    FakeInput input;
    auto region = drag_region_on_screen(app, page);
    if (!region) return say("no-region");
    double_click(input, *region);
    // The counter is read here because the driver shares the child's memory with the plugin. In
    // the test's own process it stays 0.
    eventually([&] { return finished_toggles.load() > 0; });
    say("toggled %s", finished_toggles.load() > 0 ? "yes" : page.run_async("return window.__log.join()").c_str());
    // Fence: a later state change of the same window has reached the window
    // manager and come back, so a maximize sent before it would show too.
    (void)window_call(page, "set_fullscreen", "{value: true}");
    say("fence %s", answer_until(page, "is_fullscreen", "{}", "ok true").c_str());
    // Read once, without polling: false is the expected answer and also the starting state, so
    // waiting for it would prove nothing.
    say("maximized %s", window_call(page, "is_maximized").c_str());
  });
  EXPECT_EQ(report["toggled"], "yes");
  EXPECT_EQ(report["fence"], "ok true");
  EXPECT_EQ(report["maximized"], "ok false");
}

// A deadlock in either path would keep the child from finishing and show up as the timeout checked
// in run().
TEST_F(WindowPages, HandlersAndHooksCreateWindowsWithoutDeadlock) {
  // A command that builds a whole window with its webview inside its handler,
  // on the main thread, and a page-load hook that does the same once.
  ipc::CommandTable nested;
  // The answer is the new window's label, so the page receives "from-command" only after the
  // nested creation has returned.
  nested.at_once("open", [](CommandCall& call) {
    auto created = create_window(call.webview().app_handle(), window_config("from-command", "From a command"));
    return created ? ipc::success(created->label()) : ipc::failure(created.error());
  });
  // Shared because the hook may be copied and an atomic cannot be; all copies must see the same
  // flag.
  auto hooked = std::make_shared<std::atomic<bool>>(false);
  WindowApp setup;
  setup.extra_grants = {"plugin:nested|open"};
  setup.plugins = {PluginBuilder("nested")
                       .invoke_handler(nested.handler())
                       .on_page_load([hooked](const Webview& webview, const PageLoadPayload& payload) {
                         // The new windows load pages too and call this hook again; without the
                         // flag each load would try to create "from-hook" once more. The event is
                         // tested first, so that only a finished load uses up the flag.
                         if (payload.event != PageLoadPayload::Event::Finished || hooked->exchange(true)) return;
                         auto created = create_window(webview.app_handle(), window_config("from-hook", "From a hook"));
                         say("hook %s", created ? "created" : created.error().message().c_str());
                       })
                       .build()};
  auto report = run(setup, [](const AppHandle& app, Page& page) {
    say("command %s", page.invoke("plugin:nested|open", "{}").c_str());
    // The command's window exists once its answer is in, but the hook runs on its own schedule, so
    // it is waited for before the windows are listed.
    eventually([&] { return app.manager().has_window("from-hook"); });
    auto labels = nlohmann::json::parse(window_call(page, "get_all_windows").substr(3), nullptr, false);
    std::vector<std::string> sorted = labels.is_array() ? labels.get<std::vector<std::string>>() : std::vector<std::string>{};
    std::sort(sorted.begin(), sorted.end());
    say("all %s", nlohmann::json(sorted).dump().c_str());
  });
  EXPECT_EQ(report["command"], R"(ok "from-command")");
  EXPECT_EQ(report["hook"], "created");
  // The exact list also shows that neither window was created twice and that nothing else was
  // opened.
  EXPECT_EQ(report["all"], R"(["from-command","from-hook","main"])");
}

}  // namespace
}  // namespace veloro::test
