// The object watch the whole suite runs under: at the end of the loop the
// runtime lets go of its windows, webviews and web contexts, and a program
// in which one of them outlives that fails, naming it.
#include <gtest/gtest.h>

#include "support/scenario.hpp"
#include "webview_fixture.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

ScenarioResult run_watched(bool leak_the_webview) {
  return run_scenario(
      [&] {
        run_loop_script({.on_ready =
                             [&](RuntimeHandle& handle) {
                               WebviewAttributes attributes;
                               attributes.label = "kept";
                               attributes.html = "<p>x</p>";
                               auto ids = create_webview_window(handle, "holder", std::move(attributes));
                               if (!leak_the_webview) return;
                               // A reference nobody gives back: the leak under test.
                               (void)handle.webview(ids.window, ids.webview).with_webview([](WebKitWebView* view) {
                                 g_object_ref(view);
                               });
                             },
                         .driver = [](RuntimeHandle& handle) { (void)handle.request_exit(0); }});
      },
      60s);
}

TEST(ObjectWatch, ALeakedWebviewFailsTheProgramByName) {
  ASSERT_STREQ(std::getenv("VELORO_WATCH_OBJECTS"), "1") << "the suite runs with the watch on";
  auto leaked = run_watched(true);
  ASSERT_FALSE(leaked.timed_out) << leaked.err;
  EXPECT_TRUE(leaked.exited && leaked.status == 70) << leaked.out << leaked.err;
  EXPECT_NE(leaked.err.find("veloro: still alive after the loop ended: "), std::string::npos) << leaked.err;
  EXPECT_NE(leaked.err.find("WebKitWebView \"kept\" in window \"holder\""), std::string::npos) << leaked.err;
  // The window was let go; the web context stays only because the webview holds it.
  EXPECT_EQ(leaked.err.find("GtkWindow"), std::string::npos) << leaked.err;

  auto clean = run_watched(false);
  EXPECT_TRUE(clean.exited && clean.status == 0) << clean.out << clean.err;
  EXPECT_EQ(clean.err.find("still alive"), std::string::npos) << clean.err;
}

}  // namespace
}  // namespace veloro::test
