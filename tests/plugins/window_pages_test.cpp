// The window plugin's commands called by real pages through the bridge, each
// observed on the real GTK/X11 window: getters and setters, window creation
// from a page, close versus destroy, drag regions under a real window
// manager, and creation from inside another command's handler. Every case
// runs on an X server of its own with metacity (Debian package "metacity"),
// which carries out maximize, minimize, focus and moves.
#include <gtest/gtest.h>

#include "runtime/window/cursors.hpp"
#include "runtime/window/native_window.hpp"
#include "window_app_fixture.hpp"
// Last: the X11 headers define short macro names.
#include <gdk/gdkx.h>
#include "../runtime/private_display.hpp"

namespace veloro::test {
namespace {

using runtime::NativeWindow;

class WindowPages : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<PrivateDisplay>(std::vector<std::string>{"metacity", "--sm-disable", "--no-composite"});
    ASSERT_TRUE(display_->ready()) << display_->error();
  }

  // Runs the application in a child on the private display; its report,
  // one "key value" line each.
  std::map<std::string, std::string> run(WindowApp setup, std::function<void(const AppHandle&, Page&)> driver,
                                         bool expect_clean_exit = true) {
    std::string name = display_->name();
    auto result = run_scenario(
        [&] {
          ::setenv("DISPLAY", name.c_str(), 1);
          run_window_app(std::move(setup), std::move(driver));
        },
        90s);
    EXPECT_FALSE(result.timed_out) << result.out << result.err;
    if (expect_clean_exit) {
      EXPECT_TRUE(result.exited && result.status == 0)
          << "status " << result.status << " signal " << result.signal << "\n" << result.out << result.err;
    }
    std::map<std::string, std::string> report;
    for (const auto& line : lines(result.out)) {
      auto space = line.find(' ');
      report[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    report["(exit)"] = result.exited ? std::to_string(result.status) : "signal " + std::to_string(result.signal);
    return report;
  }

  std::unique_ptr<PrivateDisplay> display_;
};

// A page call's answer once `wanted` holds for it, or the last answer.
std::string answer_until(const Page& page, const std::string& command, const std::string& args,
                         const std::string& wanted) {
  std::string answer;
  eventually([&] { return (answer = window_call(page, command, args)) == wanted; });
  return answer;
}

// What the X server holds for the window: its name and its minimum and
// maximum size hints ("-" when absent).
std::string x11_hints(const AppHandle& app, const std::string& label) {
  return window_of(app, label)
      .read<std::string>([](NativeWindow& w) {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
        Display* display = GDK_WINDOW_XDISPLAY(gdk);
        XSizeHints hints{};
        long supplied = 0;
        XGetWMNormalHints(display, GDK_WINDOW_XID(gdk), &hints, &supplied);
        auto pair = [](bool set, int a, int b) { return set ? std::to_string(a) + "x" + std::to_string(b) : "-"; };
        return "min " + pair(hints.flags & PMinSize, hints.min_width, hints.min_height) + " max " +
               pair(hints.flags & PMaxSize, hints.max_width, hints.max_height);
      })
      .value_or("?");
}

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
        if (XGetWindowProperty(display, GDK_WINDOW_XID(gdk), name, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
          text.assign(reinterpret_cast<char*>(data), count);
          XFree(data);
        }
        return text;
      })
      .value_or("?");
}

TEST_F(WindowPages, GettersAndSettersActOnTheRealWindow) {
  // A command the plugin does not have on this platform, granted all the same.
  WindowApp setup{.extra_grants = {"plugin:window|set_badge_label"}};
  auto report = run(setup, [](const AppHandle& app, Page& page) {
    auto call = [&](const std::string& command, const std::string& args = "{}") {
      return window_call(page, command, args);
    };
    auto until = [&](const std::string& command, const std::string& wanted, const std::string& args = "{}") {
      return answer_until(page, command, args, wanted);
    };

    say("title-set %s", call("set_title", "{value: 'Fenêtre ✓'}").c_str());
    say("title %s", until("title", R"(ok "Fenêtre ✓")").c_str());
    eventually([&] { return x11_name(app, "main") == "Fenêtre ✓"; });
    say("x11-title %s", x11_name(app, "main").c_str());

    say("size-set %s", call("set_size", "{value: {Logical: {width: 640, height: 480}}}").c_str());
    say("inner-size %s", until("inner_size", R"(ok {"height":480,"width":640})").c_str());
    say("size-as-pair %s", call("set_size", "{value: {Physical: [700, 500]}}").c_str());
    say("inner-size-2 %s", until("inner_size", R"(ok {"height":500,"width":700})").c_str());
    auto outer = nlohmann::json::parse(call("outer_size").substr(3), nullptr, false);
    say("outer-at-least-inner %s", outer.is_object() && outer["width"].get<int>() >= 700 &&
                                           outer["height"].get<int>() >= 500 ? "yes" : outer.dump().c_str());

    say("min %s", call("set_min_size", "{value: {Physical: {width: 500, height: 400}}}").c_str());
    say("max %s", call("set_max_size", "{value: {Logical: {width: 1000, height: 900}}}").c_str());
    eventually([&] { return x11_hints(app, "main") == "min 500x400 max 1000x900"; });
    say("hints %s", x11_hints(app, "main").c_str());
    (void)call("set_min_size", "{value: null}");
    (void)call("set_max_size", "{}");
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
    for (const auto& [setter, args, getter, wanted] : states) {
      std::string set = call(setter, args);
      say("%s %s -> %s", (setter + ":" + getter).c_str(), set.c_str(), until(getter, wanted).c_str());
    }

    auto cursor = [&] {
      return window_of(app, "main")
          .read<std::string>([](NativeWindow& w) { return runtime::applied_cursor_name(w.gtk_window()); })
          .value_or("?");
    };
    (void)call("set_cursor_icon", "{value: 'nOtAlLoWeD'}");
    eventually([&] { return cursor() == "not-allowed"; });
    say("cursor %s", cursor().c_str());
    (void)call("set_cursor_icon", "{value: 'pointer'}");
    eventually([&] { return cursor() == "default"; });
    say("cursor-unknown %s", cursor().c_str());

    say("scale %s", call("scale_factor").c_str());
    say("monitors %s", call("available_monitors").c_str());
    say("primary %s", call("primary_monitor").c_str());
    say("current-is-primary %s", call("current_monitor") == call("primary_monitor") ? "yes" : "no");
    say("from-point %s", call("monitor_from_point", "{x: 10, y: 10}") == call("primary_monitor") ? "yes" : "no");
    say("from-far-point %s", call("monitor_from_point", "{x: -5000, y: -5000}") == call("primary_monitor") ? "yes" : "no");
    std::string position = call("cursor_position");
    auto cursor_position = nlohmann::json::parse(position.substr(3), nullptr, false);
    say("cursor-position %s",
        cursor_position.is_object() && cursor_position["x"].is_number() && cursor_position["y"].is_number()
            ? "xy"
            : position.c_str());

    say("empty-label %s", call("title", "{label: ''}").c_str());
    say("named-label %s", call("title", "{label: 'main'}").c_str());
    say("missing-label %s", call("set_title", "{label: 'nope', value: 'x'}").c_str());
    say("all-windows %s", call("get_all_windows").c_str());
    say("bad-colour %s", call("set_background_color", "{value: '#12345'}").c_str());
    say("colour %s", call("set_background_color", "{value: [10, 20, 30]}").c_str());
    say("bad-size %s", call("set_size", "{value: {Physical: {width: 10}}}").c_str());
    say("attention-null %s", call("request_user_attention", "{value: null}").c_str());
    say("attention %s", call("request_user_attention", "{value: {type: 'Critical'}}").c_str());
    say("progress %s", call("set_progress_bar", "{value: {status: 'normal', progress: 50}}").c_str());
    say("badge %s", call("set_badge_count", "{value: 3}").c_str());
    say("effects %s", call("set_effects", "{value: {effects: ['blur']}}").c_str());
    say("title-bar %s", call("set_title_bar_style", "{value: 'overlay'}").c_str());
    say("simple-fullscreen %s", call("set_simple_fullscreen", "{value: true}").c_str());
    say("no-such %s", call("set_badge_label", "{value: 'x'}").c_str());

    // Icons: an image made by the page, then ones GTK could not read.
    std::string id = page.invoke("plugin:image|new", "{rgba: Array(2 * 3 * 4).fill(200), width: 2, height: 3}");
    say("icon %s", call("set_icon", "{value: " + id.substr(3) + "}").c_str());
    auto icon_size = [&] {
      return window_of(app, "main")
          .read<std::string>([](NativeWindow& w) {
            GdkPixbuf* icon = gtk_window_get_icon(w.gtk_window());
            return icon ? std::to_string(gdk_pixbuf_get_width(icon)) + "x" + std::to_string(gdk_pixbuf_get_height(icon))
                        : std::string("none");
          })
          .value_or("?");
    };
    eventually([&] { return icon_size() == "2x3"; });
    say("icon-size %s", icon_size().c_str());
    say("icon-short %s", call("set_icon", "{value: {rgba: [1, 2, 3, 4], width: 2, height: 2}}").c_str());
    say("icon-empty %s", call("set_icon", "{value: {rgba: [], width: 0, height: 0}}").c_str());
    say("icon-path %s", call("set_icon", "{value: '/tmp/icon.png'}").c_str());
    say("icon-bytes %s", call("set_icon", "{value: [1, 2, 3]}").c_str());
    say("icon-bad-id %s", call("set_icon", "{value: 7}").c_str());
    say("icon-shape %s", call("set_icon", "{value: {width: 1}}").c_str());
    say("still-running %s", call("title").c_str());
  });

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
  for (const auto& [key, value] : report) {
    if (key.find(':') == std::string::npos) continue;
    auto arrow = value.find(" -> ");
    ASSERT_NE(arrow, std::string::npos) << key;
    EXPECT_EQ(value.substr(0, arrow), "ok null") << key;
  }
  EXPECT_EQ(report["maximize:is_maximized"], "ok null -> ok true");
  EXPECT_EQ(report["unmaximize:is_maximized"], "ok null -> ok false");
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
  EXPECT_EQ(report["monitors"],
            R"(ok [{"name":"screen","position":{"x":0,"y":0},"scaleFactor":1,"size":{"height":1024,"width":1280},)"
            R"("workArea":{"position":{"x":0,"y":0},"size":{"height":1024,"width":1280}}}])");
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

}  // namespace
}  // namespace veloro::test
