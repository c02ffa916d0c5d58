// The drag-and-drop state machine, driven by tables of GTK signal sequences.
//
// Real drags over a webview are in webview_drop_test.cpp; the tables here
// also cover orders of signals a pointer cannot easily produce (a drop with
// no leave before it, data arriving twice, a return before the idle leave).
#include <gtest/gtest.h>

#include "runtime/webview/drag_drop_state.hpp"

namespace veloro::runtime {
namespace {

// One signal of a drag: m = motion, r = data received, l = leave,
// s = the leave's idle callback ("settled"), d = drop.
struct Step {
  char signal;
  int x = 0, y = 0;
};

std::string describe(const std::optional<WebviewEvent>& event) {
  if (!event) return "-";
  if (auto* enter = std::get_if<window_event::DragEnter>(&*event)) {
    std::string paths;
    for (const auto& path : enter->paths) paths += (paths.empty() ? "" : ",") + path;
    return "enter[" + paths + "]@" + std::to_string(enter->position.x) + "," + std::to_string(enter->position.y);
  }
  if (auto* over = std::get_if<window_event::DragOver>(&*event)) {
    return "over@" + std::to_string(over->position.x) + "," + std::to_string(over->position.y);
  }
  if (auto* drop = std::get_if<window_event::DragDrop>(&*event)) {
    std::string paths;
    for (const auto& path : drop->paths) paths += (paths.empty() ? "" : ",") + path;
    return "drop[" + paths + "]@" + std::to_string(drop->position.x) + "," + std::to_string(drop->position.y);
  }
  return "leave";
}

// Runs the steps; what each step reported, space-separated ("-" for
// nothing, "idle" when a leave asks for the idle callback).
std::string run(const std::vector<Step>& steps) {
  DragDropState state;
  std::string out;
  for (const auto& step : steps) {
    std::string reported;
    switch (step.signal) {
      case 'm': reported = describe(state.motion({step.x, step.y})); break;
      case 'r': reported = describe(state.data_received({"/tmp/a b.txt", "/tmp/c"})); break;
      case 'l': reported = state.leave() ? "idle" : "-"; break;
      case 's': reported = describe(state.leave_settled()); break;
      case 'd': reported = describe(state.drop({step.x, step.y})); break;
    }
    out += (out.empty() ? "" : " ") + reported;
  }
  return out;
}

TEST(WebviewDragDrop, SignalSequences) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* reported;
  };
  const Case cases[] = {
      {"a drop: GTK sends leave just before drop, and the pending leave finds the drop done",
       {{'m', 5, 6}, {'r'}, {'m', 7, 8}, {'l'}, {'d', 9, 10}, {'s'}},
       "- enter[/tmp/a b.txt,/tmp/c]@5,6 over@7,8 idle drop[/tmp/a b.txt,/tmp/c]@9,10 -"},
      {"the pointer leaves without dropping", {{'m', 1, 1}, {'r'}, {'l'}, {'s'}}, "- enter[/tmp/a b.txt,/tmp/c]@1,1 idle leave"},
      {"motion before any data only remembers the position", {{'m', 3, 4}, {'m', 5, 6}}, "- -"},
      {"a leave with no drag in progress reports nothing", {{'l'}, {'s'}}, "- -"},
      {"a drop with no leave before it is not ours", {{'m', 1, 1}, {'r'}, {'d', 2, 2}}, "- enter[/tmp/a b.txt,/tmp/c]@1,1 -"},
      {"data received again in the same drag is not a second enter",
       {{'m', 1, 1}, {'r'}, {'r'}, {'m', 2, 2}}, "- enter[/tmp/a b.txt,/tmp/c]@1,1 - over@2,2"},
      {"a second drag after a drop starts afresh",
       {{'m', 1, 1}, {'r'}, {'l'}, {'d', 1, 1}, {'s'}, {'m', 4, 4}, {'r'}, {'l'}, {'s'}},
       "- enter[/tmp/a b.txt,/tmp/c]@1,1 idle drop[/tmp/a b.txt,/tmp/c]@1,1 - - enter[/tmp/a b.txt,/tmp/c]@4,4 idle leave"},
      {"coming back before the idle callback keeps one drag going",
       {{'m', 1, 1}, {'r'}, {'l'}, {'m', 2, 2}, {'r'}, {'s'}},
       "- enter[/tmp/a b.txt,/tmp/c]@1,1 idle - enter[/tmp/a b.txt,/tmp/c]@2,2 -"},
      {"motion after the drag has left is not over", {{'m', 1, 1}, {'r'}, {'l'}, {'s'}, {'m', 5, 5}},
       "- enter[/tmp/a b.txt,/tmp/c]@1,1 idle leave -"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.steps), c.reported) << c.what;
}

TEST(WebviewDragDrop, UriListEntriesBecomePaths) {
  EXPECT_EQ(uri_to_path("file:///home/user/a%20b.txt"), "/home/user/a b.txt");
  EXPECT_EQ(uri_to_path("file:///tmp/caf%C3%A9"), "/tmp/caf\xC3\xA9");
  EXPECT_EQ(uri_to_path("file:///tmp/plain"), "/tmp/plain");
  EXPECT_EQ(uri_to_path("file:///tmp/100%"), "/tmp/100%");          // invalid escape: left as it is
  EXPECT_EQ(uri_to_path("http://127.0.0.1/x%20y"), "http://127.0.0.1/x y");  // not a file URI: only decoded
}

}  // namespace
}  // namespace veloro::runtime
