// The menu plugin's commands called by real pages through the bridge, seen
// in the real GTK widgets: menu bars built, changed and taken apart,
// activations (GTK's own and a key press through XTest) reaching the page's
// channel, popups opening where asked, and the application menu moving
// between windows. On an X server of its own with metacity, which gives the
// window the keyboard focus accelerators need.
#include <gtest/gtest.h>

#include "plugins/menu/menu_commands.hpp"
#include "runtime/menu/menu_widgets.hpp"
#include "runtime/window/native_window.hpp"
#include "window_app_fixture.hpp"
// X11 last: its headers define short macro names.
#include "../runtime/private_display.hpp"
#include <X11/keysym.h>

namespace veloro::test {
namespace {

using runtime::NativeWindow;

// Menu ids the page's channels heard, in order, kept in window.__heard.
constexpr const char* kChannelHelper = R"(
window.__heard = []
window.channel = () => '__CHANNEL__:' + window.__VELORO_INTERNALS__.transformCallback((m) => {
  if (m && m.message !== undefined) window.__heard.push(m.message)
})
0)";

class MenuPages : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<PrivateDisplay>(std::vector<std::string>{"metacity", "--sm-disable", "--no-composite"});
    ASSERT_TRUE(display_->ready()) << display_->error();
  }

  std::map<std::string, std::string> run(std::function<void(const AppHandle&, Page&)> driver) {
    WindowApp setup;
    for (const auto& name : plugins::menu::menu_commands().names()) setup.extra_grants.push_back("plugin:menu|" + name);
    std::string name = display_->name();
    auto result = run_scenario(
        [&] {
          ::setenv("DISPLAY", name.c_str(), 1);
          run_window_app(std::move(setup), [driver](const AppHandle& app, Page& page) {
            page.eval(kChannelHelper);
            driver(app, page);
          });
        },
        90s);
    EXPECT_FALSE(result.timed_out) << result.out << result.err;
    EXPECT_TRUE(result.exited && result.status == 0)
        << "status " << result.status << " signal " << result.signal << "\n" << result.out << result.err;
    return report_of(result);
  }

  std::unique_ptr<PrivateDisplay> display_;
};

std::string menu_call(const Page& page, const std::string& command, const std::string& args = "{}") {
  return page.invoke("plugin:menu|" + command, args);
}

// The JSON value of an "ok …" answer (null otherwise).
nlohmann::json value_of(const std::string& answer) {
  if (answer.rfind("ok ", 0) != 0) return nullptr;
  return nlohmann::json::parse(answer.substr(3), nullptr, false);
}

// "_Open <Primary>o" for an item: its label as GTK holds it, its check
// state and every accelerator installed for it.
std::string describe_item(GtkWidget* item) {
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return "---";
  std::string text;
  if (GtkLabel* label = runtime::menu::item_label(item)) text = gtk_label_get_label(label);
  if (GTK_IS_CHECK_MENU_ITEM(item)) text += gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) ? " [x]" : " [ ]";
  if (!gtk_widget_get_sensitive(item)) text += " (disabled)";
  GList* closures = gtk_widget_list_accel_closures(item);
  for (GList* it = closures; it; it = it->next) {
    auto* closure = static_cast<GClosure*>(it->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    GtkAccelKey* key = gtk_accel_group_find(
        group, [](GtkAccelKey*, GClosure* c, gpointer wanted) -> gboolean { return c == wanted; }, closure);
    if (key) {
      char* name = gtk_accelerator_name(key->accel_key, key->accel_mods);
      text += std::string(" ") + name;
      g_free(name);
    }
  }
  g_list_free(closures);
  return text;
}

// A shell's items, with submenus in braces: "_File{_Open <Primary>o, ---}, _Help".
std::string describe_shell(GtkWidget* shell) {
  std::string out;
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* it = children; it; it = it->next) {
    auto* item = GTK_WIDGET(it->data);
    if (!out.empty()) out += ", ";
    out += describe_item(item);
    if (GTK_IS_MENU_ITEM(item)) {
      if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) out += "{" + describe_shell(submenu) + "}";
    }
  }
  g_list_free(children);
  return out;
}

// The window's menu bar as GTK shows it, and whether it sits above the
// webview; "none" without one.
std::string menu_bar(const AppHandle& app, const std::string& label) {
  return window_of(app, label)
      .read<std::string>([](NativeWindow& w) -> std::string {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w.default_box()));
        std::string out = "none";
        for (GList* it = children; it; it = it->next) {
          if (!GTK_IS_MENU_BAR(it->data)) continue;
          out = (it == children ? "" : "(not first) ") + describe_shell(GTK_WIDGET(it->data));
        }
        g_list_free(children);
        return out;
      })
      .value_or("?");
}

// Runs `act` on the first menu item labelled `text`, found depth first in
// the window's menu bar.
bool act_on_item(const AppHandle& app, const std::string& label, const std::string& text,
                 std::function<void(GtkWidget*)> act) {
  return window_of(app, label)
      .read<bool>([text, act](NativeWindow& w) {
        std::function<GtkWidget*(GtkWidget*)> find = [&](GtkWidget* shell) -> GtkWidget* {
          GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
          GtkWidget* found = nullptr;
          for (GList* it = children; it && !found; it = it->next) {
            GtkWidget* item = GTK_WIDGET(it->data);
            GtkLabel* item_text = runtime::menu::item_label(item);
            if (item_text && text == gtk_label_get_label(item_text)) found = item;
            GtkWidget* submenu = GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
            if (!found && submenu) found = find(submenu);
          }
          g_list_free(children);
          return found;
        };
        GList* children = gtk_container_get_children(GTK_CONTAINER(w.default_box()));
        GtkWidget* item = nullptr;
        for (GList* it = children; it && !item; it = it->next) {
          if (GTK_IS_MENU_BAR(it->data)) item = find(GTK_WIDGET(it->data));
        }
        g_list_free(children);
        if (item) act(item);
        return item != nullptr;
      })
      .value_or(false);
}

std::string heard(const Page& page) { return page.run_async("return window.__heard.join(',')"); }

// A page's menu bar: File (an item, a check item, a separator, Copy and a
// submenu with an icon item) and Help, with handlers on the items.
constexpr const char* kMenuBar = R"({
  kind: 'Menu',
  handler: channel(),
  options: {
    id: 'bar',
    items: [
      { id: 'file', text: '&File', items: [
          { id: 'open', text: '&Open', accelerator: 'Ctrl+O', handler: channel() },
          { id: 'wrap', text: 'Word &Wrap', checked: true, accelerator: 'CmdOrCtrl+Shift+W', handler: channel() },
          { item: 'Separator' },
          { item: 'Copy' },
          { id: 'recent', text: 'Recent', items: [
              { id: 'red', text: 'red_dot.png', icon: { rgba: [255, 0, 0, 255], width: 1, height: 1 } },
              { id: 'bad', text: 'Bad &Key', accelerator: 'Ctrl+Foo', enabled: false },
          ] },
      ] },
      { id: 'help', text: '&Help', handler: channel() },
    ],
  },
})";

TEST_F(MenuPages, AMenuBarBuiltByThePageIsTheWindowsGtkMenuBar) {
  auto report = run([](const AppHandle& app, Page& page) {
    auto call = [&](const std::string& command, const std::string& args = "{}") {
      return menu_call(page, command, args);
    };
    say("before %s", menu_bar(app, "main").c_str());
    auto bar = value_of(call("new", kMenuBar));
    say("bar-id %s", bar.is_array() ? bar[1].dump().c_str() : "none");
    std::string rid = bar.is_array() ? bar[0].dump() : "0";
    say("set %s", call("set_as_window_menu", "{rid: " + rid + "}").c_str());
    say("shown %s", menu_bar(app, "main").c_str());
    say("again %s", call("set_as_window_menu", "{rid: " + rid + "}").c_str());

    // Real GTK activations reach the page's channel; the check item toggles.
    act_on_item(app, "main", "_Open", [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
    act_on_item(app, "main", "Word _Wrap", [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
    act_on_item(app, "main", "_Help", [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
    eventually([&] { return heard(page) == "open,wrap,help"; });
    say("heard %s", heard(page).c_str());
    auto wrap = value_of(call("get", "{rid: " + rid + ", kind: 'Menu', id: 'wrap'}"));
    std::string wrap_rid = wrap.is_array() ? wrap[0].dump() : "0";
    say("wrap %s", wrap.is_array() ? wrap[2].dump().c_str() : "none");
    say("wrap-checked %s", call("is_checked", "{rid: " + wrap_rid + "}").c_str());
    say("wrap-widget %s", menu_bar(app, "main").find("Word _Wrap [ ]") != std::string::npos ? "unchecked" : "?");
    call("set_checked", "{rid: " + wrap_rid + ", checked: true}");
    // Checked from the page: the widget follows and nothing is reported.
    say("rechecked %s", menu_bar(app, "main").find("Word _Wrap [x]") != std::string::npos ? "yes" : "no");

    // The accelerator, pressed on the keyboard, with the window focused.
    window_call(page, "set_focus");
    eventually([&] { return window_call(page, "is_focused") == "ok true"; });
    Display* display = XOpenDisplay(nullptr);
    auto key = [&](KeySym sym, bool down) { XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, 0); };
    key(XK_Control_L, true);
    key(XK_o, true);
    key(XK_o, false);
    key(XK_Control_L, false);
    XFlush(display);
    eventually([&] { return heard(page) == "open,wrap,help,open"; });
    say("heard-key %s", heard(page).c_str());
    XCloseDisplay(display);

    // Changes from the page reach the widgets.
    auto file = value_of(call("get", "{rid: " + rid + ", kind: 'Menu', id: 'file'}"));
    std::string file_rid = file.is_array() ? file[0].dump() : "0";
    say("remove %s", call("remove", "{rid: " + file_rid + ", kind: 'Submenu', item: [" + wrap_rid + ", 'Check']}").c_str());
    say("remove-again %s",
        call("remove", "{rid: " + file_rid + ", kind: 'Submenu', item: [" + wrap_rid + ", 'Check']}").c_str());
    say("insert %s", call("insert", "{rid: " + rid + ", kind: 'Menu', position: 1, items: ["
                                    "{id: 'view', text: '&View', items: [[" + wrap_rid + ", 'Check']]},"
                                    "{item: {About: {name: 'Menus'}}, text: 'About Menus'}]}").c_str());
    auto open = value_of(call("get", "{rid: " + rid + ", kind: 'Menu', id: 'open'}"));
    std::string open_rid = open.is_array() ? open[0].dump() : "0";
    call("set_text", "{rid: " + open_rid + ", kind: 'MenuItem', text: 'Open &Recent…'}");
    call("set_accelerator", "{rid: " + open_rid + ", kind: 'MenuItem', accelerator: 'Alt+Shift+F5'}");
    call("set_enabled", "{rid: " + open_rid + ", kind: 'MenuItem', enabled: false}");
    say("changed %s", menu_bar(app, "main").c_str());
    say("text %s", call("text", "{rid: " + open_rid + ", kind: 'MenuItem'}").c_str());
    say("removed-at %s", call("remove_at", "{rid: " + rid + ", kind: 'Menu', position: 3}").c_str());
    say("removed-past %s", call("remove_at", "{rid: " + rid + ", kind: 'Menu', position: 9}").c_str());
    say("after-remove-at %s", menu_bar(app, "main").c_str());

    // Items listed twice are the same objects under new ids.
    auto first = value_of(call("items", "{rid: " + rid + ", kind: 'Menu'}"));
    auto second = value_of(call("items", "{rid: " + rid + ", kind: 'Menu'}"));
    bool same_ids = first.size() == second.size() && !first.empty();
    bool new_rids = same_ids;
    for (size_t i = 0; same_ids && i < first.size(); ++i) {
      same_ids = first[i][1] == second[i][1] && first[i][2] == second[i][2];
      new_rids = new_rids && first[i][0] != second[i][0];
    }
    say("items %s same-ids %s new-rids %s", first.dump().size() > 2 ? "listed" : "empty", same_ids ? "yes" : "no",
        new_rids ? "yes" : "no");
  });
  EXPECT_EQ(report["before"], "none");
  EXPECT_EQ(report["bar-id"], "\"bar\"");
  EXPECT_EQ(report["set"], "ok null");
  EXPECT_EQ(report["shown"],
            "_File{_Open <Primary>o, Word _Wrap [x] <Primary><Shift>w, ---, _Copy <Primary>c, "
            "Recent{red__dot.png, Bad _Key (disabled)}}, _Help");
  EXPECT_EQ(report["again"], "error \"menu error: This menu has already been initialized for this gtk window`\"");
  EXPECT_EQ(report["heard"], "open,wrap,help");
  EXPECT_EQ(report["wrap"], "\"Check\"");
  EXPECT_EQ(report["wrap-checked"], "ok false");
  EXPECT_EQ(report["wrap-widget"], "unchecked");
  EXPECT_EQ(report["rechecked"], "yes");
  EXPECT_EQ(report["heard-key"], "open,wrap,help,open");
  EXPECT_EQ(report["remove"], "ok null");
  EXPECT_EQ(report["remove-again"],
            "error \"menu error: This menu item is not a child of this `Menu` or `Submenu`\"");
  EXPECT_EQ(report["insert"], "ok null");
  EXPECT_EQ(report["changed"],
            "_File{Open _Recent… (disabled) <Shift><Alt>F5, ---, _Copy <Primary>c, "
            "Recent{red__dot.png, Bad _Key (disabled)}}, _View{Word _Wrap [x] <Primary><Shift>w}, About Menus, _Help");
  EXPECT_EQ(report["text"], "ok \"Open &Recent…\"");
  EXPECT_EQ(report["removed-at"].substr(0, 4), "ok [") << report["removed-at"];
  EXPECT_NE(report["removed-at"].find("\"help\",\"MenuItem\"]"), std::string::npos) << report["removed-at"];
  EXPECT_EQ(report["removed-past"], "ok null");
  EXPECT_EQ(report["after-remove-at"],
            "_File{Open _Recent… (disabled) <Shift><Alt>F5, ---, _Copy <Primary>c, "
            "Recent{red__dot.png, Bad _Key (disabled)}}, _View{Word _Wrap [x] <Primary><Shift>w}, About Menus");
  EXPECT_EQ(report["items"], "listed same-ids yes new-rids yes");
}

}  // namespace
}  // namespace veloro::test
