// The menu plugin's commands called by real pages through the bridge, seen
// in the real GTK widgets: menu bars built, changed and taken apart,
// activations (GTK's own and a key press through XTest) reaching the page's
// channel, popups opening where asked, and the application menu moving
// between windows. On an X server of its own with metacity, which gives the
// window the keyboard focus accelerators need.
#include <gtest/gtest.h>

#include "core/plugin/plugin_builder.hpp"
#include "core/window/window_menu.hpp"
#include "plugins/menu/menu_commands.hpp"
#include "runtime/menu/menu_widgets.hpp"
#include "runtime/window/native_window.hpp"
#include "window_app_fixture.hpp"
// X11 last: its headers define short macro names.
#include "../runtime/display_scenario.hpp"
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

// The work of each test is split in two. A driver runs with the application, pokes it and prints
// one line per observation; the test body then compares the collected lines with literals. So a
// driver must print even when a step fails, and the expectations can be read without knowing the
// timing of the run.
class MenuPages : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<PrivateDisplay>(std::vector<std::string>{"metacity", "--sm-disable", "--no-composite"});
    // A fatal failure here makes gtest skip the test body, so no driver starts on a display that
    // never came up.
    ASSERT_TRUE(display_->ready()) << display_->error();
  }

  // Runs one application with `driver` and returns what it printed, keyed by the first word of
  // each line: "popup-shown 50,60 _Cut here" is read back as report["popup-shown"]. Keys therefore
  // must not contain spaces, which is why they are hyphenated.
  std::map<std::string, std::string> run(std::function<void(const AppHandle&, Page&)> driver,
                                         std::vector<PluginPtr> plugins = {}) {
    WindowApp setup;
    setup.plugins = std::move(plugins);
    // Every menu command is granted, so a refusal seen by a test comes from the command or its
    // argument readers and not from the permission table.
    for (const auto& name : plugins::menu::menu_commands().names()) setup.extra_grants.push_back("plugin:menu|" + name);
    auto result = run_scenario_on(
        *display_,
        [&] {
          // `setup` is captured by reference and moved from here, so this function is good for a
          // single call.
          run_window_app(std::move(setup), [driver](const AppHandle& app, Page& page) {
            // This has to come before the driver: the option literals the tests pass are evaluated
            // in the page and call channel(), and heard() reads window.__heard.
            page.eval(kChannelHelper);
            driver(app, page);
          });
        },
        90s);
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. The
    // lines printed before a timeout or crash are still returned, so the first missing key shows
    // how far the driver got.
    EXPECT_FALSE(result.timed_out) << result.out << result.err;
    // Catches a failure that comes after the last line was printed, for example while the
    // application shuts down, which the report alone would not show.
    EXPECT_TRUE(result.exited && result.status == 0)
        << "status " << result.status << " signal " << result.signal << "\n" << result.out << result.err;
    return report_of(result);
  }

  // A pointer, so that the display is made in SetUp, where its readiness can be asserted. The
  // fixture holds it until the test is over, longer than any call of run() that uses it.
  std::unique_ptr<PrivateDisplay> display_;
};

// `args` is JavaScript source and not JSON: keys may go unquoted and channel() is called in the
// page when the argument is built. The answer is text, "ok " or "error " followed by a JSON value.
std::string menu_call(const Page& page, const std::string& command, const std::string& args = "{}") {
  return page.invoke("plugin:menu|" + command, args);
}

// The JSON value of an "ok …" answer (null otherwise).
nlohmann::json value_of(const std::string& answer) {
  // An error answer becomes null, which fails the callers' is_array() checks; they then go on with
  // a fallback such as rid "0" instead of ending the driver.
  if (answer.rfind("ok ", 0) != 0) return nullptr;
  // With exceptions turned off, malformed text gives a discarded value instead of a throw. That is
  // not an array either, so callers treat it like an error answer.
  return nlohmann::json::parse(answer.substr(3), nullptr, false);
}

// "_Open <Primary>o" for an item: its label as GTK holds it, its check
// state and every accelerator installed for it.
std::string describe_item(GtkWidget* item) {
  // Must come first: a separator is a GtkMenuItem too and would otherwise be described as an item
  // with an empty label.
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return "---";
  std::string text;
  // gtk_label_get_label keeps the mnemonic markup that gtk_label_get_text would strip. So '&Open'
  // from the page is seen as "_Open", and a literal underscore is seen doubled: 'red_dot.png'
  // becomes "red__dot.png".
  if (GtkLabel* label = runtime::menu::item_label(item)) text = gtk_label_get_label(label);
  if (GTK_IS_CHECK_MENU_ITEM(item)) text += gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) ? " [x]" : " [ ]";
  if (!gtk_widget_get_sensitive(item)) text += " (disabled)";
  // The returned list belongs to the caller but the closures in it do not, so only the list is
  // freed below. An item whose accelerator was not installed has no closure and gets no suffix.
  GList* closures = gtk_widget_list_accel_closures(item);
  for (GList* it = closures; it; it = it->next) {
    auto* closure = static_cast<GClosure*>(it->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    // The group has no lookup by closure, so the predicate compares pointers for each entry. The
    // lambda captures nothing because GTK takes a plain function pointer; the closure sought
    // travels in the data argument.
    GtkAccelKey* key = gtk_accel_group_find(
        group, [](GtkAccelKey*, GClosure* c, gpointer wanted) -> gboolean { return c == wanted; }, closure);
    if (key) {
      // A newly allocated string, freed after it is copied. GTK writes Control as <Primary>, so
      // 'Ctrl+O' reads "<Primary>o".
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
  // Works for a menu bar, a submenu and a popup alike, as all are GtkMenuShell containers, and
  // calls itself for each submenu. The list from gtk_container_get_children is a copy to be freed,
  // while the widgets stay with the container.
  std::string out;
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* it = children; it; it = it->next) {
    auto* item = GTK_WIDGET(it->data);
    if (!out.empty()) out += ", ";
    out += describe_item(item);
    if (GTK_IS_MENU_ITEM(item)) {
      // The braces come from the submenu being attached, not from it having items: a plain
      // top-level item reads "_Help", one with an empty submenu would read "_Help{}".
      if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) out += "{" + describe_shell(submenu) + "}";
    }
  }
  g_list_free(children);
  return out;
}

// The window's menu bar as GTK shows it, and whether it sits above the
// webview; "none" without one.
std::string menu_bar(const AppHandle& app, const std::string& label) {
  // Widgets are touched only inside the function handed to read(), and what leaves it is a plain
  // string. "?" stands for read() giving no value, so that it cannot be mistaken for a window
  // without a menu bar.
  return window_of(app, label)
      .read<std::string>([](NativeWindow& w) -> std::string {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w.default_box()));
        std::string out = "none";
        for (GList* it = children; it; it = it->next) {
          if (!GTK_IS_MENU_BAR(it->data)) continue;
          // The box lays out its children in order, so a bar that is not the first child is not on
          // top; the prefix then makes the comparison with the expected text fail.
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
  // `text` is the label as GTK holds it, so a mnemonic must be written with its underscore:
  // "_Open", not "Open". Returns false without running `act` when no item matches or read() gives
  // no value.
  return window_of(app, label)
      .read<bool>([text, act](NativeWindow& w) {
        // A std::function because the lambda has to call itself for submenus, which it does
        // through the reference it captures. It is used only within this call, while that
        // reference is valid.
        std::function<GtkWidget*(GtkWidget*)> find = [&](GtkWidget* shell) -> GtkWidget* {
          GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
          GtkWidget* found = nullptr;
          for (GList* it = children; it && !found; it = it->next) {
            GtkWidget* item = GTK_WIDGET(it->data);
            GtkLabel* item_text = runtime::menu::item_label(item);
            // An item is tested before its submenu is entered, and `found` ends the loops at every
            // level, so a parent wins over a descendant with the same label.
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
        // Runs after the search is over and its lists are freed, because activating an item can
        // change the menu or close the window it belongs to.
        if (item) act(item);
        return item != nullptr;
      })
      .value_or(false);
}

// Comparing the whole joined text checks order and repetition too: an activation reported twice
// would give "open,open" and never match "open".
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

// What native listeners heard of menu activations, "<who>:<id>" in order.
std::mutex native_mutex;
// Guarded by native_mutex: listeners append to it while the driver reads it. Nothing empties it,
// so the entries add up for as long as the process lives.
std::vector<std::string> native_heard;
void hear(const std::string& entry) {
  std::lock_guard lock(native_mutex);
  native_heard.push_back(entry);
}
// Joins under the lock, so the result is a consistent copy and does not change when a listener
// adds an entry later.
std::string natively_heard() {
  std::lock_guard lock(native_mutex);
  std::string out;
  for (const auto& entry : native_heard) out += (out.empty() ? "" : ",") + entry;
  return out;
}

// One menu bar goes through the whole test, and the steps build on each other: the rids taken
// early are used later, and the page's log is never cleared, so each expected text includes the
// activations before it.
TEST_F(MenuPages, AMenuBarBuiltByThePageIsTheWindowsGtkMenuBar) {
  // A plugin sees activations as run events, a window's listener as its own.
  auto listener = PluginBuilder("menu-listener")
                      .on_event([](const AppHandle&, const RunEvent& event) {
                        // The plugin is given run events of other kinds as well; get_if returns
                        // null for those and they are left out.
                        if (const auto* menu = std::get_if<run_event::Menu>(&event)) hear("plugin:" + menu->event.id);
                      })
                      .build();
  auto report = run([](const AppHandle& app, Page& page) {
    // Registered before any activation. The entries carry the window's label, which tells them
    // from the plugin's and shows which of the two listeners ran first.
    on_window_menu_event(*app.manager().get_window("main"),
                         [](const Window& window, const MenuEvent& event) { hear(window.label() + ":" + event.id); });
    auto call = [&](const std::string& command, const std::string& args = "{}") {
      return menu_call(page, command, args);
    };
    say("before %s", menu_bar(app, "main").c_str());
    auto bar = value_of(call("new", kMenuBar));
    say("bar-id %s", bar.is_array() ? bar[1].dump().c_str() : "none");
    // `new` answers with [rid, id]. The rid is kept as text since it is only spliced into later
    // arguments. If creation failed, "0" lets the remaining calls answer with errors that show up
    // in the report.
    std::string rid = bar.is_array() ? bar[0].dump() : "0";
    say("set %s", call("set_as_window_menu", "{rid: " + rid + "}").c_str());
    say("shown %s", menu_bar(app, "main").c_str());
    // Setting the menu the window already shows must be refused. The later steps depend on the
    // refusal leaving the bar in place.
    say("again %s", call("set_as_window_menu", "{rid: " + rid + "}").c_str());

    // Real GTK activations reach the page's channel; the check item toggles.
    act_on_item(app, "main", "_Open", [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
    // GTK toggles a check item when it is activated. It started checked, so from here on it is
    // unchecked, which is-checked and the widget must both confirm below.
    act_on_item(app, "main", "Word _Wrap", [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
    act_on_item(app, "main", "_Help", [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
    // Activations reach the page asynchronously, so the log is polled. Waiting for the page also
    // settles the native log, because the listeners run first: by now it holds six entries, two
    // for each of three activations.
    eventually([&] { return heard(page) == "open,wrap,help"; });
    say("heard %s", heard(page).c_str());
    say("natively-heard %s", natively_heard().c_str());
    // The search goes into submenus: `wrap` sits under File but is asked of the bar. The answer is
    // [rid, id, kind], hence wrap[2] for the kind.
    auto wrap = value_of(call("get", "{rid: " + rid + ", kind: 'Menu', id: 'wrap'}"));
    std::string wrap_rid = wrap.is_array() ? wrap[0].dump() : "0";
    say("wrap %s", wrap.is_array() ? wrap[2].dump().c_str() : "none");
    say("wrap-checked %s", call("is_checked", "{rid: " + wrap_rid + "}").c_str());
    say("wrap-widget %s", menu_bar(app, "main").find("Word _Wrap [ ]") != std::string::npos ? "unchecked" : "?");
    // If this change were reported as an activation, the page's log would gain a second "wrap" and
    // the exact text awaited after the key press would never appear.
    call("set_checked", "{rid: " + wrap_rid + ", checked: true}");
    // Checked from the page: the widget follows and nothing is reported.
    say("rechecked %s", menu_bar(app, "main").find("Word _Wrap [x]") != std::string::npos ? "yes" : "no");

    // The accelerator, pressed on the keyboard, with the window focused.
    window_call(page, "set_focus");
    // Focus is granted by the window manager some time after the request. Key events sent before
    // that would not go to this window and the accelerator would not fire.
    eventually([&] { return window_call(page, "is_focused") == "ok true"; });
    // A connection of its own, apart from GTK's, to the display that DISPLAY names; it is closed
    // once the key has been heard.
    Display* display = XOpenDisplay(nullptr);
    // XTest wants keycodes, which depend on the server's keyboard mapping, so the keysym is
    // translated first. The last argument is the delay, none here.
    auto key = [&](KeySym sym, bool down) { XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, 0); };
    // Control goes down before the o and up after it, so that the o press carries the modifier.
    // Both are released, or the keys would stay held for the steps that follow.
    key(XK_Control_L, true);
    key(XK_o, true);
    key(XK_o, false);
    key(XK_Control_L, false);
    // Xlib buffers requests. Nothing else is sent on this connection while the log is polled, so
    // without the flush the key events could stay in the buffer.
    XFlush(display);
    eventually([&] { return heard(page) == "open,wrap,help,open"; });
    say("heard-key %s", heard(page).c_str());
    XCloseDisplay(display);

    // Changes from the page reach the widgets.
    auto file = value_of(call("get", "{rid: " + rid + ", kind: 'Menu', id: 'file'}"));
    std::string file_rid = file.is_array() ? file[0].dump() : "0";
    // An existing item is named by its [rid, kind] pair. Removing it takes it out of File but
    // keeps the object: the same rid is put into the new View submenu below, with its check state
    // and accelerator intact.
    say("remove %s", call("remove", "{rid: " + file_rid + ", kind: 'Submenu', item: [" + wrap_rid + ", 'Check']}").c_str());
    // The rid is still valid, but the item is no longer a child of File, so this must fail for
    // that reason and not as an unknown resource.
    say("remove-again %s",
        call("remove", "{rid: " + file_rid + ", kind: 'Submenu', item: [" + wrap_rid + ", 'Check']}").c_str());
    // Position 1 is between File and Help, and the two new items keep their order: the bar becomes
    // File, View, About Menus, Help. The list also mixes forms: a new submenu holding an existing
    // item, and a predefined item with its own text.
    say("insert %s", call("insert", "{rid: " + rid + ", kind: 'Menu', position: 1, items: ["
                                    "{id: 'view', text: '&View', items: [[" + wrap_rid + ", 'Check']]},"
                                    "{item: {About: {name: 'Menus'}}, text: 'About Menus'}]}").c_str());
    auto open = value_of(call("get", "{rid: " + rid + ", kind: 'Menu', id: 'open'}"));
    std::string open_rid = open.is_array() ? open[0].dump() : "0";
    // The widget shows the mnemonic as "Open _Recent…", while the `text` command must give back
    // the page's own spelling with the "&".
    call("set_text", "{rid: " + open_rid + ", kind: 'MenuItem', text: 'Open &Recent…'}");
    // Replaces the first accelerator: the expected bar has no "<Primary>o" left. GTK names
    // modifiers in its own order, so 'Alt+Shift+F5' reads "<Shift><Alt>F5".
    call("set_accelerator", "{rid: " + open_rid + ", kind: 'MenuItem', accelerator: 'Alt+Shift+F5'}");
    call("set_enabled", "{rid: " + open_rid + ", kind: 'MenuItem', enabled: false}");
    say("changed %s", menu_bar(app, "main").c_str());
    say("text %s", call("text", "{rid: " + open_rid + ", kind: 'MenuItem'}").c_str());
    // After the insertion the positions are File 0, View 1, About Menus 2, Help 3, so this takes
    // Help out and answers with its [rid, id, kind].
    say("removed-at %s", call("remove_at", "{rid: " + rid + ", kind: 'Menu', position: 3}").c_str());
    // Three items are left, so 9 is past the end; the answer is null and not an error, and the bar
    // stays as it was.
    say("removed-past %s", call("remove_at", "{rid: " + rid + ", kind: 'Menu', position: 9}").c_str());
    say("after-remove-at %s", menu_bar(app, "main").c_str());

    // Items listed twice are the same objects under new ids.
    auto first = value_of(call("items", "{rid: " + rid + ", kind: 'Menu'}"));
    auto second = value_of(call("items", "{rid: " + rid + ", kind: 'Menu'}"));
    // The check for an empty list matters: two failed or empty answers have equal sizes and would
    // otherwise count as the same items.
    bool same_ids = first.size() == second.size() && !first.empty();
    bool new_rids = same_ids;
    for (size_t i = 0; same_ids && i < first.size(); ++i) {
      // Index 0 is the rid, 1 the id and 2 the kind. Ids and kinds must agree pair by pair, while
      // every rid must differ from its counterpart.
      same_ids = first[i][1] == second[i][1] && first[i][2] == second[i][2];
      new_rids = new_rids && first[i][0] != second[i][0];
    }
    say("items %s same-ids %s new-rids %s", first.dump().size() > 2 ? "listed" : "empty", same_ids ? "yes" : "no",
        new_rids ? "yes" : "no");
  }, {listener});
  EXPECT_EQ(report["before"], "none");
  EXPECT_EQ(report["bar-id"], "\"bar\"");
  EXPECT_EQ(report["set"], "ok null");
  // The bad accelerator 'Ctrl+Foo' costs its item only the accelerator; the item itself is still
  // there. Copy was given no text or accelerator by the page, so both come from the predefined
  // item.
  EXPECT_EQ(report["shown"],
            "_File{_Open <Primary>o, Word _Wrap [x] <Primary><Shift>w, ---, _Copy <Primary>c, "
            "Recent{red__dot.png, Bad _Key (disabled)}}, _Help");
  EXPECT_EQ(report["again"], "error \"menu error: This menu has already been initialized for this gtk window`\"");
  EXPECT_EQ(report["heard"], "open,wrap,help");
  // The page heard them after the listeners, which run first.
  EXPECT_EQ(report["natively-heard"], "main:open,plugin:open,main:wrap,plugin:wrap,main:help,plugin:help");
  EXPECT_EQ(report["wrap"], "\"Check\"");
  EXPECT_EQ(report["wrap-checked"], "ok false");
  EXPECT_EQ(report["wrap-widget"], "unchecked");
  EXPECT_EQ(report["rechecked"], "yes");
  // Exactly one more "open" than before the key press: pressed once, reported once.
  EXPECT_EQ(report["heard-key"], "open,wrap,help,open");
  EXPECT_EQ(report["remove"], "ok null");
  EXPECT_EQ(report["remove-again"],
            "error \"menu error: This menu item is not a child of this `Menu` or `Submenu`\"");
  EXPECT_EQ(report["insert"], "ok null");
  EXPECT_EQ(report["changed"],
            "_File{Open _Recent… (disabled) <Shift><Alt>F5, ---, _Copy <Primary>c, "
            "Recent{red__dot.png, Bad _Key (disabled)}}, _View{Word _Wrap [x] <Primary><Shift>w}, About Menus, _Help");
  EXPECT_EQ(report["text"], "ok \"Open &Recent…\"");
  // The rid in front varies, so only the start of the answer and the id and kind at its end are
  // compared.
  EXPECT_EQ(report["removed-at"].substr(0, 4), "ok [") << report["removed-at"];
  EXPECT_NE(report["removed-at"].find("\"help\",\"MenuItem\"]"), std::string::npos) << report["removed-at"];
  EXPECT_EQ(report["removed-past"], "ok null");
  EXPECT_EQ(report["after-remove-at"],
            "_File{Open _Recent… (disabled) <Shift><Alt>F5, ---, _Copy <Primary>c, "
            "Recent{red__dot.png, Bad _Key (disabled)}}, _View{Word _Wrap [x] <Primary><Shift>w}, About Menus");
  EXPECT_EQ(report["items"], "listed same-ids yes new-rids yes");
}

// The mapped popup menu's offset from the window's origin and its items,
// or "none" while no popup menu is on screen.
std::string open_popup(const AppHandle& app, const std::string& label) {
  // Returns for example "50,60 _Cut here, ---, Paste [ ]". With the window at 100,80 on the screen
  // and the popup at 150,140, the offset is 50,60, so the result does not depend on where the
  // window manager put the window.
  return window_of(app, label)
      .read<std::string>([](NativeWindow& w) {
        std::string out = "none";
        int window_x = 0, window_y = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(w.gtk_window())), &window_x, &window_y);
        // GTK puts a popup menu in a toplevel window of its own, as that window's only child, so
        // it is found among the toplevels and not inside the application's window. The list is the
        // caller's to free, the windows are not.
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* it = toplevels; it; it = it->next) {
          GtkWidget* top = GTK_WIDGET(it->data);
          GtkWidget* child = GTK_IS_BIN(top) ? gtk_bin_get_child(GTK_BIN(top)) : nullptr;
          // A closed menu may keep its toplevel, merely unmapped; without the mapped check it
          // would still be taken for an open one.
          if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(top)) continue;
          int x = 0, y = 0;
          gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
          out = std::to_string(x - window_x) + "," + std::to_string(y - window_y) + " " + describe_shell(child);
        }
        g_list_free(toplevels);
        return out;
      })
      .value_or("?");
}

// Closes every open popup menu, as a click elsewhere would.
void close_popups(const AppHandle& app, const std::string& label) {
  // read() is used for the place it runs the function in, not for its result; the bool is there
  // because read() needs a type to return.
  window_of(app, label).read<bool>([](NativeWindow&) {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it; it = it->next) {
      GtkWidget* child = GTK_IS_BIN(it->data) ? gtk_bin_get_child(GTK_BIN(it->data)) : nullptr;
      if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(child)) gtk_menu_shell_deactivate(GTK_MENU_SHELL(child));
    }
    g_list_free(toplevels);
    return true;
  });
}

// The order of the steps matters: the main window gets its own menu before an application menu is
// set, and the second window is created after that, so one window must refuse the application menu
// and the other must receive it.
TEST_F(MenuPages, PopupsTheApplicationMenuAndTheDefaultMenu) {
  auto report = run([](const AppHandle& app, Page& page) {
    auto call = [&](const std::string& command, const std::string& args = "{}") {
      return menu_call(page, command, args);
    };
    // Takes the rid from an answer of the form [rid, …]; a failed call gives "0", so the next call
    // reports an error instead of the driver stopping.
    auto rid_of = [](const std::string& answer) {
      auto value = value_of(answer);
      return value.is_array() ? value[0].dump() : std::string("0");
    };

    std::string context = rid_of(call("new", "{kind: 'Menu', handler: channel(), options: {items: ["
                                             "{text: '&Cut here'}, {item: 'Separator'}, {text: 'Paste', checked: false}]}}"));
    say("popup %s", call("popup", "{rid: " + context + ", kind: 'Menu', at: {Logical: {x: 50, y: 60}}}").c_str());
    // The command's answer does not say that the menu is on screen yet, so the driver waits for it
    // to be mapped before reading its position.
    eventually([&] { return open_popup(app, "main") != "none"; });
    say("popup-shown %s", open_popup(app, "main").c_str());
    close_popups(app, "main");
    // Waits for the popup to be gone, so that no open menu holds the input during the window steps
    // that follow.
    eventually([&] { return open_popup(app, "main") == "none"; });
    say("popup-closed %s", open_popup(app, "main").c_str());
    say("popup-nowhere %s", call("popup", "{rid: " + context + ", kind: 'Menu', window: 'nope'}").c_str());

    // The application menu: windows without their own get it, and the next
    // one replaces it there, but not on a window with a menu of its own.
    std::string own = rid_of(call("new", "{kind: 'Menu', handler: channel(), options: {items: [{text: 'Own'}]}}"));
    call("set_as_window_menu", "{rid: " + own + "}");
    std::string first = rid_of(call("new", "{kind: 'Menu', handler: channel(), options: {id: 'first', items: [{text: 'First'}]}}"));
    say("app-first %s", call("set_as_app_menu", "{rid: " + first + "}").c_str());
    // Created while First is the application menu, and given none of its own, so it must come up
    // with First.
    say("create %s", window_call(page, "create", "{options: {label: 'second', title: 'Second', width: 400, height: 300}}").c_str());
    eventually([&] { return menu_bar(app, "second") == "First"; });
    say("second-bar %s", menu_bar(app, "second").c_str());
    std::string next = rid_of(call("new", "{kind: 'Menu', handler: channel(), options: {items: [{text: 'Next'}]}}"));
    // The answer describes the application menu that was replaced, as [rid, id], so index 1 must
    // be "first".
    auto replaced = value_of(call("set_as_app_menu", "{rid: " + next + "}"));
    say("app-next %s", replaced.is_array() ? replaced[1].dump().c_str() : "none");
    // Read without waiting: the bar is expected to be swapped by the time the answer to
    // set_as_app_menu arrives.
    say("second-bar-next %s", menu_bar(app, "second").c_str());
    say("main-bar %s", menu_bar(app, "main").c_str());

    // The default menu, in the second window; its Close Window item asks
    // that window to close, like its title bar's button.
    auto made = value_of(call("create_default"));
    std::string standard = made.is_array() ? made[0].dump() : "0";
    // Answers with the menu it replaced, here the application menu Next. That is why a list is
    // expected, where a window without a menu gives null.
    say("default-window %s", call("set_as_window_menu", "{rid: " + standard + ", window: 'second'}").c_str());
    say("default-bar %s", menu_bar(app, "second").c_str());
    auto window_menu = value_of(call("get", "{rid: " + standard + ", kind: 'Menu', id: '__veloro_window_menu__'}"));
    // Drops the varying rid, which is all up to the first comma: [12,"a","Submenu"] leaves
    // "a","Submenu"]. For a null answer there is no comma; npos + 1 wraps to 0 and the whole
    // "null" is printed.
    say("window-menu %s", window_menu.dump().substr(window_menu.dump().find(',') + 1).c_str());
    // Generated ids follow the order the objects were made in.
    auto menus = value_of(call("items", "{rid: " + standard + ", kind: 'Menu'}"));
    // Ids in the order shown, not the order made: Edit's seven at 0 to 6, separator included,
    // Window's three at 7 to 9, About at 10. They are converted to numbers because as text "10"
    // would sort before "9".
    std::vector<long> ids;
    for (const auto& submenu : menus) {
      for (const auto& item : value_of(call("items", "{rid: " + submenu[0].dump() + ", kind: 'Submenu'}"))) {
        ids.push_back(std::stol(item[1].get<std::string>()));
      }
    }
    long menu_id = made.is_array() ? std::stol(made[1].get<std::string>()) : 0;
    // Edit's seven, then Window's three, then About: made Window, About, Edit, menu.
    bool ordered = ids.size() == 11 && ids[7] < ids[8] && ids[8] < ids[9] && ids[9] < ids[10] && ids[10] < ids[0];
    // `ordered` already implies eleven ids, so the indexing stays in range. For example, Window 20
    // to 22, About 24, Edit 25 to 31 and a menu id of 33 pass.
    for (size_t i = 1; ordered && i < 7; ++i) ordered = ids[i - 1] < ids[i];
    say("ids-ordered %s", ordered && ids[6] < menu_id ? "yes" : "no");
    // About shows the desktop's About dialog with the application's name and version.
    act_on_item(app, "second", "_About", [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
    // The dialog is a toplevel of its own, so any window will do to get at GTK; the main one is
    // used because it stays open. A dialog that exists but is hidden does not count.
    auto about = [&] {
      return window_of(app, "main")
          .read<std::string>([](NativeWindow&) {
            std::string out = "none";
            GList* toplevels = gtk_window_list_toplevels();
            for (GList* it = toplevels; it; it = it->next) {
              if (!GTK_IS_ABOUT_DIALOG(it->data) || !gtk_widget_get_visible(GTK_WIDGET(it->data))) continue;
              auto* dialog = GTK_ABOUT_DIALOG(it->data);
              // GTK returns null when no version was set, and building a string from null is not
              // allowed, hence the "-".
              const char* version = gtk_about_dialog_get_version(dialog);
              out = std::string(gtk_about_dialog_get_program_name(dialog)) + " " + (version ? version : "-");
            }
            g_list_free(toplevels);
            return out;
          })
          .value_or("?");
    };
    eventually([&] { return about() != "none"; });
    // The test application has a version and no package name.
    say("about %s", about().c_str());
    act_on_item(app, "second", "C_lose Window", [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
    // The close is a request handled later, so the driver waits until the manager no longer knows
    // the window.
    eventually([&] { return !app.manager().get_window("second"); });
    say("second-closed %s", app.manager().get_window("second") ? "no" : "yes");

    // An item without a handler is heard by nobody: the fence after it is.
    call("set_as_window_menu", "{rid: " + rid_of(call("new", "{kind: 'Menu', handler: channel(), options: {items: ["
                                                           "{id: 'silent', text: 'Silent'}, {id: 'fence', text: 'Fence', handler: channel()}]}}")) +
                                   "}");
    // Silence cannot be awaited, so Silent is activated before an item that is heard. If it
    // reached the page, the log would read "silent,fence" and the comparison with "fence" would
    // fail.
    act_on_item(app, "main", "Silent", [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
    act_on_item(app, "main", "Fence", [](GtkWidget* item) { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
    eventually([&] { return heard(page) == "fence"; });
    say("heard %s", heard(page).c_str());
  });
  EXPECT_EQ(report["popup"], "ok null");
  EXPECT_EQ(report["popup-shown"], "50,60 _Cut here, ---, Paste [ ]");
  EXPECT_EQ(report["popup-closed"], "none");
  EXPECT_EQ(report["popup-nowhere"], "error \"window not found\"");
  EXPECT_EQ(report["app-first"], "ok null");
  EXPECT_EQ(report["create"].substr(0, 2), "ok") << report["create"];
  EXPECT_EQ(report["second-bar"], "First");
  EXPECT_EQ(report["app-next"], "\"first\"");
  EXPECT_EQ(report["second-bar-next"], "Next");
  EXPECT_EQ(report["main-bar"], "Own");
  EXPECT_EQ(report["default-window"].substr(0, 4), "ok [") << report["default-window"];
  EXPECT_EQ(report["default-bar"],
            "Edit{Undo <Primary>z, Redo <Primary>y, ---, Cu_t <Primary>x, _Copy <Primary>c, _Paste <Primary>v, "
            "Select _All <Primary>a}, Window{_Minimize <Primary>m, Ma_ximize, C_lose Window <Alt>F4}, Help{_About}");
  EXPECT_EQ(report["window-menu"], "\"__veloro_window_menu__\",\"Submenu\"]");
  EXPECT_EQ(report["ids-ordered"], "yes");
  // The program name is not fixed by this test, so only the version at the end is compared.
  EXPECT_TRUE(report["about"].ends_with(" 1.0.0")) << report["about"];
  EXPECT_EQ(report["second-closed"], "yes");
  EXPECT_EQ(report["heard"], "fence");
}

// What bad input gets: the invalid-arguments error with the reader's
// message, the bad-resource-id message, the kind check, the image checks.
TEST_F(MenuPages, BadInputIsRefusedWithItsMessage) {
  // The answers are collected first and printed in one go. The calls in a braced list run in the
  // order written, so a later case sees the effects of the earlier ones.
  auto report = run([](const AppHandle& app, Page& page) {
    auto call = [&](const std::string& command, const std::string& args) { return menu_call(page, command, args); };
    auto rid_of = [](const std::string& answer) {
      auto value = value_of(answer);
      return value.is_array() ? value[0].dump() : std::string("0");
    };
    std::string menu = rid_of(call("new", "{kind: 'Menu', handler: channel()}"));
    std::string item = rid_of(call("new", "{kind: 'MenuItem', handler: channel(), options: {text: 'Save', accelerator: 'Ctrl+Shift+S'}}"));
    // An image is a resource with a rid as well, but of another type, which makes it a good wrong
    // argument for a menu command. `image|new` answers with the bare rid, so rid_of, which expects
    // a list, does not fit. One pixel takes four bytes.
    std::string image = value_of(page.invoke("plugin:image|new", "{rgba: [0, 0, 0, 255], width: 1, height: 1}")).dump();
    const std::pair<const char*, std::string> cases[] = {
        {"item-text", call("text", "{rid: " + item + ", kind: 'MenuItem'}")},
        {"checked-on-item", call("set_checked", "{rid: " + item + ", checked: true}")},
        {"wrong-kind", call("text", "{rid: " + item + ", kind: 'Check'}")},
        {"text-of-menu", call("text", "{rid: " + menu + ", kind: 'Menu'}")},
        {"append-to-item", call("append", "{rid: " + item + ", kind: 'MenuItem', items: []}")},
        {"icon-on-item", call("set_icon", "{rid: " + item + ", kind: 'MenuItem', icon: 'Add'}")},
        {"image-as-menu", call("items", "{rid: " + image + ", kind: 'Menu'}")},
        {"unknown-rid", call("items", "{rid: 7, kind: 'Menu'}")},
        {"bad-kind", call("new", "{kind: 'Bogus', handler: channel()}")},
        {"no-handler", call("new", "{kind: 'Menu'}")},
        {"bad-entry", call("append", "{rid: " + menu + ", kind: 'Menu', items: [{foo: 1}]}")},
        {"menu-in-menu", call("append", "{rid: " + menu + ", kind: 'Menu', items: [[" + menu + ", 'Menu']]}")},
        {"bad-predefined", call("append", "{rid: " + menu + ", kind: 'Menu', items: [{item: 'Teleport'}]}")},
        {"icon-path", call("new", "{kind: 'Icon', handler: channel(), options: {text: 'x', icon: 'icons/x.png'}}")},
        {"icon-short", call("new", "{kind: 'Icon', handler: channel(), options: {text: 'x', icon: {rgba: [1, 2, 3], width: 2, height: 2}}}")},
        {"icon-neither", call("new", "{kind: 'Icon', handler: channel(), options: {text: 'x', icon: 5.5}}")},
        {"native-icon", call("new", "{kind: 'Icon', handler: channel(), options: {text: 'x', icon: 'Add'}}").substr(0, 4)},
        {"predefined-without-item", call("new", "{kind: 'Predefined', handler: channel()}")},
        {"nsapp", call("set_as_help_menu_for_nsapp", "{rid: " + item + "}")},
    };
    // Each name is a single word, since it becomes the key of its report line.
    for (const auto& [name, answer] : cases) say("%s %s", name, answer.c_str());
  });
  // The one plain success among the first cases: it shows that the item's rid is good, so the
  // refusals that follow are due to the kind or the command.
  EXPECT_EQ(report["item-text"], "ok \"Save\"");
  // set_checked takes no kind and looks the rid up as a check item, so a plain item is reported as
  // an invalid resource id. The number varies, so the message is checked in two pieces around it.
  EXPECT_NE(report["checked-on-item"].find("The resource id "), std::string::npos) << report["checked-on-item"];
  EXPECT_NE(report["checked-on-item"].find(" is invalid."), std::string::npos) << report["checked-on-item"];
  // Differs from the kind error below: 'Check' is a kind that has a text, but the resource under
  // this rid is not a check item, so the lookup fails.
  EXPECT_NE(report["wrong-kind"].find("is invalid."), std::string::npos) << report["wrong-kind"];
  // Here the rid and the kind agree, but a menu has no text, so the kind itself is refused.
  EXPECT_EQ(report["text-of-menu"], "error \"unexpected menu item kind\"");
  EXPECT_EQ(report["append-to-item"], "error \"unexpected menu item kind\"");
  EXPECT_EQ(report["icon-on-item"], "error \"unexpected menu item kind\"");
  EXPECT_NE(report["image-as-menu"].find("is invalid."), std::string::npos) << report["image-as-menu"];
  EXPECT_EQ(report["unknown-rid"], "error \"The resource id 7 is invalid.\"");
  EXPECT_NE(report["bad-kind"].find("unknown variant `Bogus`"), std::string::npos) << report["bad-kind"];
  EXPECT_NE(report["no-handler"].find("missing required key handler"), std::string::npos) << report["no-handler"];
  // An entry that fits none of the accepted forms fails the whole `items` argument, and the
  // message does not say which field was wrong.
  EXPECT_EQ(report["bad-entry"],
            "error \"invalid args `items` for command `append`: data did not match any variant of untagged enum "
            "MenuItemPayloadKind\"");
  EXPECT_EQ(report["menu-in-menu"], "error \"unexpected menu item kind\"");
  EXPECT_NE(report["bad-predefined"].find("MenuItemPayloadKind"), std::string::npos) << report["bad-predefined"];
  EXPECT_NE(report["icon-path"].find("found a file path"), std::string::npos) << report["icon-path"];
  // A 2 by 2 image needs 2 * 2 * 4 = 16 bytes of RGBA and gets 3.
  EXPECT_NE(report["icon-short"].find("invalid icon: "), std::string::npos) << report["icon-short"];
  EXPECT_NE(report["icon-neither"].find("data did not match any variant of untagged enum Icon"), std::string::npos)
      << report["icon-neither"];
  // The counterpart of icon-on-item: the same icon name is accepted when the item is of kind Icon.
  // The answer was cut to four characters because the rid after them varies.
  EXPECT_EQ(report["native-icon"], "ok [");
  EXPECT_NE(report["predefined-without-item"].find("missing field `item`"), std::string::npos)
      << report["predefined-without-item"];
  EXPECT_NE(report["nsapp"].find("is invalid."), std::string::npos) << report["nsapp"];
}

}  // namespace
}  // namespace veloro::test
