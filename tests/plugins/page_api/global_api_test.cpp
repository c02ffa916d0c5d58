// An application that asks for the global API object gets the page API under
// window.__VELORO__ in its page, which loads no script of the API itself, and
// every part of it reaches the real commands.
#include <gtest/gtest.h>

#include "program_page.hpp"

namespace veloro::test {
namespace {

using nlohmann::json;

// One run of the program yields one report, and every check below reads a part of it. The ready
// script waits for a complete document and for window.globalApiReport, and the second script waits
// on that promise. A rejected promise is passed back as {"threw": ...}, so a failure in the page
// arrives as an answer carrying its reason. The ASSERTs stop the test at the first stage that
// failed, with the driver's output as the explanation.
TEST(GlobalApi, APageWithNoApiScriptUsesTheGlobalObject) {
  auto page = run_in_program_page(binary_dir() + "/tests/plugins/page_api/page_api_global_app",
                                  "return document.readyState === 'complete' && !!window.globalApiReport",
                                  "const done = arguments[arguments.length - 1];"
                                  "window.globalApiReport.then(done, (e) => done({ threw: String(e) }))");
  ASSERT_TRUE(page.session) << page.driver_output;
  ASSERT_TRUE(page.ready) << page.driver_output;
  const json& report = page.answer;
  // The answer is null when nothing came back, and indexing a const json needs an object that has
  // the key, so the shape is settled before any key is read.
  ASSERT_TRUE(report.is_object() && !report.contains("threw")) << report << page.driver_output;

  // Arrays compare in order: the names are expected alphabetically, not in the order the scripts
  // load.
  EXPECT_EQ(report["parts"],
            json({"app", "core", "event", "image", "menu", "opener", "path", "resources", "webview", "window"}));
  EXPECT_EQ(report["name"], "Global API");
  EXPECT_EQ(report["version"], "0.2.0");
  EXPECT_EQ(report["joined"], "a/c.txt");
  EXPECT_EQ(report["basename"], "file");
  ASSERT_TRUE(report["home"].is_array() && report["home"][0].is_string()) << report["home"];
  std::string home = report["home"][0];
  EXPECT_TRUE(home.starts_with("/")) << home;
  // The expected values are built from the home the page reported, so the test holds for whatever
  // home directory the program sees.
  EXPECT_EQ(report["home"], json({home, home + "/x", 1, 22, 23}));

  // Heard twice while listening, not after; `once` heard the first only.
  EXPECT_EQ(report["heard"], json::parse(R"([["listen", "global-ping", {"n": 1}], ["listen", "global-ping", {"n": 2}]])"));
  // A braced list made up of pairs that start with a string becomes an object, so this is {"n":
  // 1}, while json({1, 2, 3, 4}) below is an array.
  EXPECT_EQ(report["once"], json({{"n", 1}}));

  EXPECT_EQ(report["rgba"], json({1, 2, 3, 4}));
  EXPECT_EQ(report["size"], json({{"width", 1}, {"height", 1}}));
  ASSERT_TRUE(report["closedSize"].contains("message")) << report["closedSize"];
  EXPECT_EQ(report["closedSize"]["isError"], true);
  // Only the start of the message is compared, as the id that follows is not fixed here.
  EXPECT_TRUE(report["closedSize"]["message"].get<std::string>().starts_with("The resource id "))
      << report["closedSize"];

  EXPECT_EQ(report["title"], "Global API, renamed");
  // The page reports only the kind of size and whether it is positive, so the check does not
  // depend on the window's real dimensions.
  EXPECT_EQ(report["innerSize"], json({{"type", "Physical"}, {"positive", true}}));
  EXPECT_EQ(report["webviews"], json::parse(R"([["main", "main"]])"));
  EXPECT_EQ(report["units"], json::parse(R"([{"Physical": {"width": 152, "height": 75}},
                                             {"Physical": {"x": -6, "y": 14}},
                                             {"Logical": {"width": 1.5, "height": 22.5}},
                                             {"Logical": {"x": 20, "y": 30}}])"));

  // A WebviewWindow hears its window's events, payloads in their classes.
  EXPECT_EQ(report["windowEvents"], json::parse(R"([
      ["resized", {"type": "Physical", "width": 300, "height": 200}],
      ["scaleChanged", {"scaleFactor": 2, "size": {"type": "Physical", "width": 600, "height": 400}}],
      ["dragDrop", {"type": "drop", "paths": ["/tmp/a"], "position": {"type": "Physical", "x": 5, "y": 6}}],
      ["dragDrop", {"type": "leave"}]])"));
  // One pair for each event above, in the same order: the class of the payload, then that of the
  // size or position inside it. A resized payload is itself a PhysicalSize, so its second entry is
  // null; a drag that leaves has no position, so its second is null too.
  EXPECT_EQ(report["windowEventTypes"], json::parse(R"([["PhysicalSize", null], ["Object", "PhysicalSize"],
                                                        ["Object", "PhysicalPosition"], ["Object", null]])"));

  EXPECT_EQ(report["aboutWithIcon"], json({{"value", "Predefined"}}));
  EXPECT_EQ(report["predefined"], json({{"text", "Copy that"}, {"enabledState", false}}));
  EXPECT_EQ(report["nsAppRoles"], json({{"value", "answered"}}));
  EXPECT_EQ(report["childWebview"], json({{"isError", true},
                                          {"name", "InvokeError"},
                                          {"message", "adding a webview to an existing window is not enabled in this build"},
                                          {"command", "plugin:webview|create_webview"}}));

  // A refusal by the ACL reaches the page in the same form as the command's own failure above;
  // only the message tells them apart.
  EXPECT_EQ(report["refused"], json({{"isError", true},
                                     {"name", "InvokeError"},
                                     {"message", "Command plugin:window|set_fullscreen not allowed by ACL"},
                                     {"command", "plugin:window|set_fullscreen"}}));

  EXPECT_EQ(report["channel"], json({"first", "second", "third"}));
  ASSERT_TRUE(report["channelArgument"].is_string());
  EXPECT_TRUE(report["channelArgument"].get<std::string>().starts_with(R"({"handler":"__CHANNEL__:)"))
      << report["channelArgument"];
}

}  // namespace
}  // namespace veloro::test
