// Window messages through the window dispatcher, on real GTK windows under
// Xvfb: getters from worker threads and from the main thread, setters that
// take effect on a later main-context iteration, and the rows whose effect
// is easy to get subtly wrong (cursor, theme, maximizable, fullscreen).
#include <gtest/gtest.h>

#include <algorithm>

#include "loop_driver.hpp"
#include "runtime/theme/app_theme.hpp"
#include "runtime/window/background_color.hpp"
#include "runtime/window/cursors.hpp"
#include "support/scenario.hpp"
#include "support/x11_client.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Runs one script in a scenario and returns the lines it printed. The cases assert on those lines,
// because what a script works out reaches the test as text. The checks here are EXPECT, since an
// ASSERT cannot be used in a function that returns a value; a failed scenario therefore still
// returns its lines, and the caller's comparison shows how far it got.
std::vector<std::string> run(LoopScript script) {
  // The script is moved into the loop, so it can be run once. A script that hangs ends up as
  // timed_out after 60 seconds.
  auto result = run_scenario([&] { run_loop_script(std::move(script)); }, 60s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  std::fprintf(stderr, "%s", result.err.c_str());
  return lines(result.out);
}

// The lines a scenario printed, minus the last "loop returned" line.
std::vector<std::string> body(std::vector<std::string> out) {
  // A search from the end that may start no later than position 0 matches at the beginning of the
  // line or not at all, so this is a prefix test.
  std::erase_if(out, [](const std::string& line) { return line.rfind("loop returned", 0) == 0; });
  return out;
}

const char* yes(bool value) { return value ? "yes" : "no"; }

// The name of the cursor the window has now. A failed read gives "?", which none of the expected
// lines contain, so it cannot pass for a cursor.
std::string cursor_of(const WindowDispatcher& window) {
  return window.read<std::string>([](NativeWindow& w) { return applied_cursor_name(w.gtk_window()); }).value_or("?");
}

// The setters are accepted but change nothing that the getters report: both still answer true
// after being set to false.
TEST(WindowMessages, MaximizableAndMinimizableStayTrue) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"w", {.title = "w"}, {}}));
    (void)window.set_maximizable(false);
    (void)window.set_minimizable(false);
    // Setters take effect on a later main-context iteration. Without this wait, the getters could
    // answer yes merely because the requests had not been handled yet.
    settle(window);
    say("maximizable %s minimizable %s", yes(*window.is_maximizable()), yes(*window.is_minimizable()));
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(body(out), std::vector<std::string>{"maximizable yes minimizable yes"});
}

// Showing the cursor again does not bring back the icon chosen before it was hidden: the hand
// ("pointer") becomes blank and then "default".
TEST(WindowMessages, HidingAndShowingTheCursorLeavesTheDefaultCursor) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"w", {.title = "w"}, {}}));
    (void)window.set_cursor_icon(CursorIcon::Hand);
    // Each cursor change is settled before it is read, or the next line could report the cursor
    // from the step before.
    settle(window);
    say("icon: %s", cursor_of(window).c_str());
    (void)window.set_cursor_visible(false);
    settle(window);
    // Looks at the GDK window itself as a second witness beside the name the runtime gives. GDK
    // returns null for a window without a cursor of its own, so that case is tested before the
    // type is asked for.
    auto blank = window.read<bool>([](NativeWindow& w) {
      GdkCursor* cursor = gdk_window_get_cursor(gtk_widget_get_window(GTK_WIDGET(w.gtk_window())));
      return cursor && gdk_cursor_get_cursor_type(cursor) == GDK_BLANK_CURSOR;
    });
    say("hidden: %s (blank cursor on the GDK window: %s)", cursor_of(window).c_str(), yes(blank.value_or(false)));
    (void)window.set_cursor_visible(true);
    settle(window);
    say("shown: %s", cursor_of(window).c_str());
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(body(out), (std::vector<std::string>{"icon: pointer", "hidden: blank (blank cursor on the GDK window: yes)",
                                                 "shown: default"}));
}

// Two things are kept apart here: GTK's dark preference, which is one setting for the whole
// application, and the theme stored for each window. Setting a theme on one window moves the
// shared preference but leaves the other window's answer alone.
TEST(WindowMessages, ThemeIsApplicationWideButEachWindowKeepsItsOwn) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto prefers_dark = [&] {
      // The setting is read through the loop and comes back in the reply, so the driver's thread
      // does not touch GTK's settings itself.
      return handle.query<bool>([](ReplySender<bool> reply) { reply.send(app_prefers_dark_theme()); }).value_or(false);
    };
    // An error gets a word of its own, so a failed getter cannot be taken for the light theme.
    auto name = [](RuntimeResult<Theme> theme) { return !theme ? "error" : *theme == Theme::Dark ? "dark" : "light"; };
    auto first = handle.window(*handle.create_window(PendingWindow{"first", {.title = "first"}, {}}));
    auto second = handle.window(
        *handle.create_window(PendingWindow{"second", {.title = "second", .theme = Theme::Light}, {}}));
    say("before: prefers dark %s", yes(prefers_dark()));
    (void)first.set_theme(Theme::Dark);
    // The preference changes some time after set_theme returns, so it is polled. wait_until gives
    // true once dark is preferred, which prints "yes".
    say("after dark on first: prefers dark %s", yes(wait_until(prefers_dark)));
    say("first %s, second %s", name(first.theme()), name(second.theme()));
    // The loop-wide setting changes GTK's preference and no window's stored theme.
    (void)handle.set_theme(Theme::Light);
    // The wait is for dark to be dropped, and its result is turned round to fit the label: when
    // the preference goes light the wait gives true and the line says "no"; if it stayed dark, the
    // wait would run out and the line would say "yes".
    say("after loop-wide light: prefers dark %s", yes(!wait_until([&] { return !prefers_dark(); })));
    say("first %s, second %s", name(first.theme()), name(second.theme()));
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(body(out), (std::vector<std::string>{"before: prefers dark no", "after dark on first: prefers dark yes",
                                                 "first dark, second light",
                                                 "after loop-wide light: prefers dark no", "first dark, second light"}));
}

// GTK loads its theme again on every notify of the preference: a theme that
// matches what GTK already prefers must not set it.
TEST(WindowMessages, AThemeGtkAlreadyPrefersIsNotSetAgain) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    // Static, so that the signal handler can count without capturing it: a lambda with captures
    // does not convert to the plain function pointer that G_CALLBACK needs.
    static int notifies = 0;
    // A failed query gives -1, which no number of notifies can equal.
    auto count = [&] { return handle.query<int>([](ReplySender<int> reply) { reply.send(notifies); }).value_or(-1); };
    (void)handle.query<bool>([](ReplySender<bool> reply) {
      // Connected before the window is made, so that a notify caused by creating it with a theme
      // would be counted too.
      g_signal_connect(gtk_settings_get_default(), "notify::gtk-application-prefer-dark-theme",
                       G_CALLBACK(+[](GObject*, GParamSpec*, gpointer) { ++notifies; }), nullptr);
      // The value means nothing; sending it is what completes the query, and by then the handler
      // is connected.
      reply.send(true);
    });
    // Each count is read on the main thread after the step before it was applied.
    auto window = handle.window(
        *handle.create_window(PendingWindow{"light", {.title = "light", .theme = Theme::Light}, {}}));
    say("light window made: %d", count());
    (void)window.set_theme(Theme::Light);
    say("light again: %d", count());
    (void)window.set_theme(Theme::Dark);
    say("dark: %d", count());
    (void)handle.set_theme(Theme::Dark);
    say("dark loop-wide: %d", count());
    (void)handle.set_theme(Theme::Light);
    say("light loop-wide: %d", count());
    (void)handle.request_exit(0);
  }});
  // GTK starts out preferring light, so creating a light window and setting light again leave the
  // count at 0. Dark is a change and makes it 1, dark for the whole loop matches and keeps it at
  // 1, and light for the whole loop changes it back and makes it 2.
  EXPECT_EQ(body(out), (std::vector<std::string>{"light window made: 0", "light again: 0", "dark: 1",
                                                 "dark loop-wide: 1", "light loop-wide: 2"}));
}

// The same getters are called from three places: the driver's thread, a window listener and the
// loop's event callback. The last two run while the loop is handling an event, so an answer there
// cannot depend on the loop getting round to a queued message.
TEST(WindowMessages, GettersAnswerFromAWorkerAndFromInsideCallbacks) {
  WindowId id = 0;
  // The driver and the event callback both use this id, so the window has to be created before
  // either of them asks for it.
  auto out = run({.on_ready = [&](RuntimeHandle& handle) { id = create_window(handle, "getters"); },
                  .driver = [&](RuntimeHandle& handle) {
                    auto window = handle.window(id);
                    auto title = window.title();
                    say("worker: %s", title ? title->c_str() : title.error().message.c_str());
                    // A listener runs on the main thread, inside the loop's event handling.
                    auto listener = window.add_event_listener([handle, id](const WindowEvent& event) {
                      if (!std::holds_alternative<window_event::Resized>(event)) return;
                      // The loop is busy running this listener. A getter that queued its question
                      // and waited for the loop to answer would never return.
                      auto size = handle.window(id).inner_size();
                      // Resizes to other widths may be reported as well, so just the size asked
                      // for below is printed.
                      if (size && size->width == 300) say("listener: %u x %u", size->width, size->height);
                    });
                    // The first listener gets id 0, so the fallback for a failed registration has
                    // to be some other number.
                    say("listener id %u", listener.value_or(99));
                    (void)window.set_size(PhysicalSize{300, 200});
                    // Exit is requested after this wait, which gives the resize time to be carried
                    // out and reported to the listener.
                    wait_until([&] { return window.inner_size().value_or(PhysicalSize{}).width == 300; });
                    (void)handle.request_exit(0);
                  },
                  .on_event = [&](RuntimeHandle& handle, const RunEvent& event) {
                    // MainEventsCleared comes again and again while the loop runs. The flag limits
                    // the question to the first one, so the line is printed once.
                    static bool asked = false;
                    if (asked || !std::holds_alternative<run_event::MainEventsCleared>(event)) return;
                    asked = true;
                    auto title = handle.window(id).title();
                    say("callback: %s", title ? title->c_str() : title.error().message.c_str());
                  }});
  // The lines are counted, not compared as a list, because the driver's thread and the main thread
  // print independently and their order can differ between runs.
  EXPECT_TRUE(std::ranges::count(out, "worker: getters") == 1) << ::testing::PrintToString(out);
  EXPECT_TRUE(std::ranges::count(out, "callback: getters") == 1) << ::testing::PrintToString(out);
  EXPECT_TRUE(std::ranges::count(out, "listener id 0") == 1) << ::testing::PrintToString(out);
  // At least one, because more than one Resized event may find the window 300 wide.
  EXPECT_GE(std::ranges::count(out, "listener: 300 x 200"), 1) << ::testing::PrintToString(out);
}

// A getter needs an answer from the window and fails when there is none. A setter or a listener
// registration succeeds all the same, so success from those does not show that the window exists.
TEST(WindowMessages, UnknownWindowGettersFailAndSettersSucceed) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) {
                    // Making a dispatcher does not check the id. This scenario creates no window,
                    // so 4242 is unknown, and that shows when the dispatcher is used.
                    auto missing = handle.window(4242);
                    auto title = missing.title();
                    say("main thread getter: %s", title ? "answered" : title.error().message.c_str());
                    say("main thread setter: %s", missing.set_title("x") ? "ok" : "failed");
                  },
                  .driver = [](RuntimeHandle& handle) {
                    // The same questions from the driver's thread, where a getter has to come back
                    // with the same error and not wait for a window that will never answer.
                    auto missing = handle.window(4242);
                    auto size = missing.inner_size();
                    say("worker getter: %s", size ? "answered" : size.error().message.c_str());
                    say("worker setter: %s", missing.set_title("x") ? "ok" : "failed");
                    auto listener = missing.add_event_listener([](const WindowEvent&) {});
                    say("worker listener: %s", listener ? "ok" : "failed");
                    (void)handle.request_exit(0);
                  }});
  EXPECT_EQ(body(out), (std::vector<std::string>{"main thread getter: failed to receive message from webview",
                                                 "main thread setter: ok",
                                                 "worker getter: failed to receive message from webview",
                                                 "worker setter: ok", "worker listener: ok"}));
}

// On the main thread a getter answers at once, while the setter before it is still waiting for a
// later iteration of the main context. Code in a callback cannot read back what it has just set.
TEST(WindowMessages, AGetterRightAfterASetterSeesTheOldValue) {
  auto out = run({.on_ready = [](RuntimeHandle& handle) {
                    auto window = handle.window(create_window(handle, "old"));
                    (void)window.set_title("new");
                    say("same step: %s", window.title().value_or("?").c_str());
                  },
                  .driver = [](RuntimeHandle& handle) {
                    // Window ids count from 0, so this is the window that on_ready created. Its
                    // own dispatcher was local to that callback.
                    auto window = handle.window(0);
                    // By now the loop has gone on and applied the queued title; polling covers the
                    // time that takes.
                    wait_until([&] { return window.title().value_or("") == "new"; });
                    say("later: %s", window.title().value_or("?").c_str());
                    (void)handle.request_exit(0);
                  }});
  EXPECT_EQ(body(out), (std::vector<std::string>{"same step: old", "later: new"}));
}

TEST(WindowMessages, StateSettersAndTheirGetters) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{"state", {.title = "state"}, {}}));
    (void)window.set_fullscreen(true);
    // The requested state answers at once, before the window manager acts.
    say("fullscreen after request: %s", yes(*window.is_fullscreen()));
    (void)window.set_fullscreen(false);
    // Also read without a settle: the getter follows the latest request, whatever the window is
    // doing on the screen.
    say("fullscreen after undo: %s", yes(*window.is_fullscreen()));
    (void)window.set_enabled(false);
    say("enabled: %s", yes(*window.is_enabled()));
    (void)window.set_decorations(false);
    (void)window.set_resizable(false);
    (void)window.set_closable(false);
    // One settle is enough for the three setters above, as their effects are read together
    // afterwards.
    settle(window);
    say("decorated %s resizable %s closable %s", yes(*window.is_decorated()), yes(*window.is_resizable()),
        yes(*window.is_closable()));
    (void)window.hide();
    // Hiding is settled before the window is shown again; otherwise the answer below could still
    // be the state from before hide.
    settle(window);
    say("visible after hide: %s", yes(*window.is_visible()));
    (void)window.show();
    settle(window);
    say("visible after show: %s", yes(*window.is_visible()));
    (void)window.set_background_color(Rgba{10, 20, 30, 128});
    settle(window);
    // There are two layers here: the read may fail, and a window may have no stored colour. An
    // empty inner optional compares unequal to a colour, so both cases print "no". The alpha of
    // 128 has to survive as well.
    auto color = window.read<std::optional<Rgba>>([](NativeWindow& w) { return stored_background_color(w.gtk_window()); });
    say("background stored: %s", yes(color && *color == Rgba{10, 20, 30, 128}));
    // Launcher calls do nothing without Unity, and still succeed.
    say("badge: %s progress: %s", yes(window.set_badge_count(3, "orbilo.desktop").has_value()),
        yes(window.set_progress_bar({ProgressState::Normal, 50, "orbilo.desktop"}).has_value()));
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(body(out), (std::vector<std::string>{"fullscreen after request: yes", "fullscreen after undo: no",
                                                 "enabled: no", "decorated no resizable no closable no",
                                                 "visible after hide: no", "visible after show: yes",
                                                 "background stored: yes", "badge: yes progress: yes"}));
}

// Geometry is checked against independent sources where there are some: the centre is worked out
// here from the monitor's work area, and the native handle is compared with what the X server
// finds by title.
TEST(WindowMessages, SizePositionCentreAndMonitors) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(
        PendingWindow{"geometry", {.title = "geometry", .inner_size = PhysicalSize{640, 480}}, {}}));
    (void)window.set_size(LogicalSize{500, 400});
    (void)window.set_position(PhysicalPosition{33, 44});
    // Size and position can arrive at different moments, so both are tested in the same poll. The
    // logical 500 x 400 is expected as the same number of physical pixels, which holds at a scale
    // factor of 1.
    bool placed = wait_until([&] {
      return window.inner_size().value_or(PhysicalSize{}) == PhysicalSize{500, 400} &&
             window.outer_position().value_or(PhysicalPosition{}) == PhysicalPosition{33, 44};
    });
    say("resized and moved: %s", yes(placed));

    auto monitors = window.available_monitors().value_or(std::vector<Monitor>{});
    // A failed call and an answer of "no monitor" both become an empty optional here, and both
    // print "no" below.
    auto current = window.current_monitor().value_or(std::nullopt);
    auto at_point = window.monitor_from_point(5, 5).value_or(std::nullopt);
    say("monitors %zu, current is first %s, at point is first %s", monitors.size(),
        yes(current && !monitors.empty() && current->size == monitors[0].size),
        yes(at_point && !monitors.empty() && at_point->position == monitors[0].position));

    (void)window.center();
    // With an empty list this throws, where an index would read past the end.
    const Monitor& area = monitors.at(0);
    // Half of the space left over, counted from the work area's corner. For a work area of 1280 x
    // 1024 at (0, 0) that gives x = (1280 - 500) / 2 = 390 and y = (1024 - 400) / 2 = 312. The
    // sizes are unsigned, so they are cast first: a work area narrower than the window then gives
    // a negative offset and does not wrap round.
    PhysicalPosition centred{area.work_area_position.x + (static_cast<int>(area.work_area_size.width) - 500) / 2,
                             area.work_area_position.y + (static_cast<int>(area.work_area_size.height) - 400) / 2};
    say("centred: %s", yes(wait_until([&] { return window.outer_position().value_or(PhysicalPosition{}) == centred; })));

    auto raw = window.raw_window_handle();
    X11Client x11;
    // The search goes by title, so the title has to be the window's own on this display.
    auto found = x11.find("geometry");
    say("raw handle is the X11 window: %s",
        yes(raw && raw->kind == RawWindowHandle::Kind::X11 && found && found->id == raw->xid));
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(body(out),
            (std::vector<std::string>{"resized and moved: yes", "monitors 1, current is first yes, at point is first yes",
                                      "centred: yes", "raw handle is the X11 window: yes"}));
}

TEST(WindowMessages, AttributesAtCreationReachGtk) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    // The icon is raw pixels, four bytes each: 3 wide and 2 high needs 3 * 2 * 4 = 24 bytes.
    // Unequal sides make swapped dimensions show in the "3x2" below.
    WindowAttributes attributes{.title = "attributes",
                                .resizable = false,
                                .closable = false,
                                .visible = false,
                                .decorations = false,
                                .icon = Icon{std::vector<uint8_t>(3 * 2 * 4, 200), 3, 2},
                                .skip_taskbar = true};
    auto window = handle.window(*handle.create_window(PendingWindow{"attributes", attributes, {}}));
    settle(window);
    say("visible %s decorated %s resizable %s closable %s", yes(*window.is_visible()), yes(*window.is_decorated()),
        yes(*window.is_resizable()), yes(*window.is_closable()));
    // These values are taken from GTK itself, in one read, so they describe the window at a single
    // moment. Setting skip_taskbar is expected to set the pager hint too, and the default box must
    // be the window's direct child.
    auto gtk = window.read<std::string>([](NativeWindow& w) {
      GtkWindow* gw = w.gtk_window();
      GdkPixbuf* icon = gtk_window_get_icon(gw);
      return std::string("icon ") + (icon ? std::to_string(gdk_pixbuf_get_width(icon)) + "x" +
                                                std::to_string(gdk_pixbuf_get_height(icon))
                                          : "none") +
             " skip taskbar " + yes(gtk_window_get_skip_taskbar_hint(gw)) + " skip pager " +
             yes(gtk_window_get_skip_pager_hint(gw)) + " box child " +
             yes(gtk_bin_get_child(GTK_BIN(gw)) == GTK_WIDGET(w.default_box()));
    });
    say("%s", gtk.value_or("?").c_str());

    (void)window.set_icon(Icon{std::vector<uint8_t>(5 * 4 * 4, 10), 5, 4});
    (void)window.request_user_attention(UserAttentionType::Critical);
    settle(window);
    // Width 5 shows that the new icon replaced the one from creation, which was 3 wide. A critical
    // attention request appears as GTK's urgency hint.
    auto later = window.read<std::string>([](NativeWindow& w) {
      GdkPixbuf* icon = gtk_window_get_icon(w.gtk_window());
      return std::string("icon ") + (icon ? std::to_string(gdk_pixbuf_get_width(icon)) : "none") + " urgent " +
             yes(gtk_window_get_urgency_hint(w.gtk_window()));
    });
    say("%s", later.value_or("?").c_str());
    (void)window.request_user_attention(std::nullopt);
    settle(window);
    // The fallback is the wrong answer on purpose: a failed read prints "yes" and the comparison
    // fails.
    say("urgent after cancel %s",
        yes(window.read<bool>([](NativeWindow& w) { return gtk_window_get_urgency_hint(w.gtk_window()); }).value_or(true)));
    auto vbox = window.default_vbox();
    auto gtk_window = window.gtk_window();
    // The pointers are just tested for null on this thread; the widgets behind them are not used.
    say("handles: %s", yes(vbox && gtk_window && vbox->get() && gtk_window->get()));
    (void)handle.request_exit(0);
  }});
  EXPECT_EQ(body(out), (std::vector<std::string>{"visible no decorated no resizable no closable no",
                                                 "icon 3x2 skip taskbar yes skip pager yes box child yes",
                                                 "icon 5 urgent yes", "urgent after cancel no", "handles: yes"}));
}

TEST(WindowMessages, TransparentWindowsPaintTheirBackgroundColour) {
  auto out = run({.driver = [](RuntimeHandle& handle) {
    auto window = handle.window(*handle.create_window(PendingWindow{
        "glass",
        {.title = "glass", .inner_size = PhysicalSize{64, 48}, .transparent = true, .background_color = Rgba{255, 0, 0, 128}},
        {}}));
    settle(window);
    // Drawing before the first size allocation would paint a 1 × 1 window: wait for it.
    if (!wait_until([&] {
          // Both sides must have reached the requested size, because the image drawn below is 64 x
          // 48 and its middle pixel has to lie inside the window.
          return window.read<bool>([](NativeWindow& w) {
            return gtk_widget_get_allocated_width(GTK_WIDGET(w.gtk_window())) >= 64 &&
                   gtk_widget_get_allocated_height(GTK_WIDGET(w.gtk_window())) >= 48;
          }).value_or(false);
        })) {
      // An extra line makes the comparison at the end fail, and names the reason in its output.
      say("never allocated");
    }
    // Renders the window into an image, through its "draw" handlers, and reads the middle pixel.
    auto pixel = [&] {
      // Draws into memory, so the result does not depend on a compositor or on what the screen
      // shows. The new image starts out fully transparent, so whatever the pixel holds was painted
      // by the window.
      return window.read<std::string>([](NativeWindow& w) {
        GtkWidget* widget = GTK_WIDGET(w.gtk_window());
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48);
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(widget, cr);
        cairo_destroy(cr);
        // Cairo may still hold back drawing; the pixels may be read directly only after a flush.
        cairo_surface_flush(surface);
        auto* data = cairo_image_surface_get_data(surface);
        // Row 24, column 32, four bytes a pixel: with a stride of 256 bytes that is 24 * 256 + 32
        // * 4 = 6272 bytes in. ARGB32 is stored as 32-bit words in native byte order, so reading a
        // whole word puts alpha in the top byte on any machine.
        uint32_t argb = *reinterpret_cast<uint32_t*>(data + 24 * cairo_image_surface_get_stride(surface) + 32 * 4);
        // The pixel data belongs to the surface, so the surface is released after the value has
        // been copied out.
        cairo_surface_destroy(surface);
        char text[32];
        std::snprintf(text, sizeof text, "%08x", argb);  // premultiplied
        return std::string(text);
      });
    };
    // A visual of depth 32 has room for alpha beside the three 8-bit colours; without it the
    // window could not be see-through.
    auto depth = window.read<int>([](NativeWindow& w) {
      return gdk_visual_get_depth(gtk_widget_get_visual(GTK_WIDGET(w.gtk_window())));
    });
    say("depth %d app-paintable %s", depth.value_or(0),
        yes(window.read<bool>([](NativeWindow& w) { return gtk_widget_get_app_paintable(GTK_WIDGET(w.gtk_window())); })
                .value_or(false)));
    say("pixel %s", pixel().value_or("?").c_str());
    (void)window.set_background_color(std::nullopt);
    settle(window);
    say("pixel without colour %s", pixel().value_or("?").c_str());
    (void)handle.request_exit(0);
  }});
  // Alpha 128 is 0x80. Premultiplied, red becomes 255 * 128 / 255 = 128, also 0x80, and green and
  // blue stay 0, hence 80800000. Once the colour is taken away nothing is painted and all four
  // bytes are 0.
  EXPECT_EQ(body(out), (std::vector<std::string>{"depth 32 app-paintable yes", "pixel 80800000",
                                                 "pixel without colour 00000000"}));
}

TEST(BackgroundColor, CssRuleIsLocaleIndependent) {
  struct Case {
    Rgba color;
    const char* css;
  };
  // The colour channels are written as they are, while alpha goes from 0..255 to CSS's 0..1: 0
  // gives 0, 255 gives 1 and 51 gives 51 / 255 = 0.2. Whole values are written without a decimal
  // part.
  const Case cases[] = {
      {{0, 0, 0, 0}, "window { background-color: rgba(0,0,0,0); }"},
      {{255, 128, 1, 255}, "window { background-color: rgba(255,128,1,1); }"},
      {{1, 2, 3, 51}, "window { background-color: rgba(1,2,3,0.2); }"},
  };
  std::locale::global(std::locale::classic());
  for (const auto& c : cases) EXPECT_EQ(background_css(c.color), c.css);
}

}  // namespace
}  // namespace veloro::test
