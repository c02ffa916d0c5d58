// Real file drags onto a webview: a GTK drag source in the same program
// offers a URI list, and XTest's pointer carries it over the window's
// content webview and drops it there, through X11's drag-and-drop protocol
// exactly as a file manager's drag would arrive.
#include <gtest/gtest.h>

#include "drag_source.hpp"
#include "support/scenario.hpp"
#include "support/x11_client.hpp"
#include "webview_fixture.hpp"
// Last: the X11 headers define short macro names.
#include "display_scenario.hpp"
#include "input_fence.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

// Each scenario runs on an X server of its own: the pointer moves there, and
// nothing else running on the shared display can get in its way.
std::vector<std::string> run(LoopScript script) {
  PrivateDisplay display;
  EXPECT_TRUE(display.ready()) << display.error();
  if (!display.ready()) return {};
  auto result = run_loop_on(display, std::move(script));
  auto out = lines(result.out);
  // The driver's waits all came true.
  for (const auto& line : out) {
    EXPECT_FALSE(line.starts_with("input fence") || line.starts_with("the drag never") || line == "nothing dropped")
        << line << "\n" << result.out << result.err;
  }
  return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Moves the pointer in small steps, as a hand would, and lets the program
// handle each motion before the next, so that GTK sees motion all the way.
void glide(FakeInput& input, InputFence& fence, int from_x, int from_y, int to_x, int to_y) {
  for (int step = 1; step <= 20; ++step) {
    input.move(from_x + (to_x - from_x) * step / 20, from_y + (to_y - from_y) * step / 20);
    fence.pass();
  }
}

// What the scenario's process has seen so far.
std::atomic<bool> left{false}, dropped{false}, page_saw_enter{false}, page_saw_drop{false};
std::atomic<long> last_over{-1};  // x * 100000 + y of the last DragOver
long position_key(int x, int y) { return static_cast<long>(x) * 100000 + y; }

// Brings the pointer to (x, y) of the target until the target reports the
// drag there. GTK's drag source skips a motion that comes while it waits for
// the target's answer to the one before (seen here: a glide's last position
// never reported), so the hand moves off by a pixel and back, as a person
// would nudge the pointer, until the report comes.
bool arrive(FakeInput& input, InputFence& fence, int screen_x, int screen_y, int x, int y) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (wait_until([&] { return last_over == position_key(x, y); }, 500ms)) return true;
    input.move(screen_x - 1, screen_y);
    fence.pass();
    input.move(screen_x, screen_y);
    fence.pass();
  }
  return last_over == position_key(x, y);
}

// Waits until the loop has nothing left to do above low priority: the idle
// that reports a leave unless a drop came first has run by then.
bool loop_idle(const WindowDispatcher& window) {
  static std::atomic<int> rounds{0};
  int wanted = rounds + 1;
  (void)window.act([](NativeWindow&) {
    g_idle_add_full(
        G_PRIORITY_LOW, [](gpointer) -> gboolean {
          ++rounds;
          return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
  });
  return wait_until([&] { return rounds >= wanted; });
}

std::string paths(const std::vector<std::string>& list) {
  std::string text;
  for (const auto& path : list) text += "[" + path + "]";
  return text;
}

// Drags from the source and releases over the webview (or leaves it again when `drop` is false).
std::vector<std::string> drag_onto_webview(bool drop, bool drag_drop_enabled = true) {
  return run({.on_ready =
                  [drag_drop_enabled](RuntimeHandle& handle) {
                    create_drag_source({"file:///tmp/a%20b.txt", "file:///tmp/caf%C3%A9"});
                    WebviewAttributes attributes;
                    attributes.url = "vtest://localhost/";
                    attributes.drag_drop = drag_drop_enabled;
                    attributes.schemes["vtest"] = page_scheme({{"/",
                        {.body = "<title>target</title><body style='margin:0;height:100vh'><script>"
                                 "for (const type of ['dragenter', 'drop']) document.addEventListener(type, e => {"
                                 "  e.preventDefault(); window.ipc.postMessage('page saw ' + type); });"
                                 "document.addEventListener('dragover', e => e.preventDefault());"
                                 "</script>"}}});
                    attributes.ipc_handler = [](SchemeRequest request) {
                      std::string text(request.body.begin(), request.body.end());
                      say("%s", text.c_str());
                      if (text == "page saw dragenter") page_saw_enter = true;
                      if (text == "page saw drop") page_saw_drop = true;
                    };
                    create_webview_window(handle, "target", std::move(attributes),
                                          WindowAttributes{.title = "target", .inner_size = LogicalSize{400, 300},
                                                           .position = LogicalPosition{300, 200}});
                  },
              .driver = [drop, drag_drop_enabled](RuntimeHandle& handle) {
                auto webview = handle.webview(0, 0);
                eval_until(webview, "document.title", "\"target\"");
                X11Client x11;
                auto source = x11.find("drag source");
                auto target = x11.find("target");
                if (!source || !target) return (void)handle.request_exit(1);
                // The drag source lives in the same program: one fence covers both windows.
                auto window = handle.window(0);
                InputFence fence(window);
                FakeInput input;
                input.move(source->x + 40, source->y + 40);
                fence.pass();
                input.button(1, true);
                fence.pass();
                glide(input, fence, source->x + 40, source->y + 40, target->x + 100, target->y + 50);
                glide(input, fence, target->x + 100, target->y + 50, target->x + 120, target->y + 60);
                // The drag protocol's messages go on after the motion: wait for their outcome.
                bool arrived = drag_drop_enabled
                                   ? arrive(input, fence, target->x + 120, target->y + 60, 120, 60)
                                   : wait_until([] { return page_saw_enter.load(); });
                if (!arrived) say("the drag never arrived");
                if (!drop) {
                  glide(input, fence, target->x + 120, target->y + 60, source->x + 40, source->y + 40);
                  if (!wait_until([] { return left.load(); })) say("the drag never left");
                }
                input.button(1, false);
                if (drop && !wait_until([&] { return drag_drop_enabled ? dropped.load() : page_saw_drop.load(); }))
                  say("nothing dropped");
                // Whatever else the release set off has come in: the drop protocol's
                // messages (each fence lets the program answer the previous one), the
                // leave report's idle, and the page's answer to a later script.
                for (int round = 0; round < 3; ++round) fence.pass();
                loop_idle(window);
                eval(webview, "0");
                (void)handle.request_exit(0);
              },
              .on_event = [](RuntimeHandle&, const RunEvent& event) {
                auto* window = std::get_if<run_event::Window>(&event);
                if (!window) return;
                if (auto* enter = std::get_if<window_event::DragEnter>(&window->event)) {
                  say("%s enter %s", window->label.c_str(), paths(enter->paths).c_str());
                } else if (auto* over = std::get_if<window_event::DragOver>(&window->event)) {
                  say("%s over %d,%d", window->label.c_str(), over->position.x, over->position.y);
                  last_over = position_key(over->position.x, over->position.y);
                } else if (auto* drop = std::get_if<window_event::DragDrop>(&window->event)) {
                  say("%s drop %s at %d,%d", window->label.c_str(), paths(drop->paths).c_str(), drop->position.x,
                      drop->position.y);
                  dropped = true;
                } else if (std::holds_alternative<window_event::DragLeave>(window->event)) {
                  say("%s leave", window->label.c_str());
                  left = true;
                }
              }});
}

TEST(WebviewDrop, FilesDroppedOnTheContentWebviewBecomeWindowEvents) {
  auto out = drag_onto_webview(true);
  EXPECT_TRUE(contains(out, "target enter [/tmp/a b.txt][/tmp/caf\xC3\xA9]")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "target over 120,60"));
  EXPECT_TRUE(contains(out, "target drop [/tmp/a b.txt][/tmp/caf\xC3\xA9] at 120,60"));
  EXPECT_FALSE(contains(out, "target leave"));  // the drop took the leave's place
  EXPECT_FALSE(contains(out, "page saw drop"));  // the page receives no native drop
}

TEST(WebviewDrop, DragThatLeavesAgainEndsWithLeave) {
  auto out = drag_onto_webview(false);
  EXPECT_TRUE(contains(out, "target enter [/tmp/a b.txt][/tmp/caf\xC3\xA9]")) << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "target leave"));
  EXPECT_FALSE(std::any_of(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("target drop"); }));
}

TEST(WebviewDrop, WithDragAndDropOffThePageGetsTheDrop) {
  auto out = drag_onto_webview(true, false);
  EXPECT_FALSE(std::any_of(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("target enter"); }))
      << testing::PrintToString(out);
  EXPECT_TRUE(contains(out, "page saw drop"));
}

}  // namespace
}  // namespace veloro::test
