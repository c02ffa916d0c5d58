// The global API scripts are compiled into a context only when its
// configuration asks for the global API object, one script per part of the
// page API, in the order in which the parts build on each other.
#include <gtest/gtest.h>

#include "orbilo_context/context.hpp"
#include "page_api_global_context/context.hpp"

namespace veloro {
namespace {

TEST(GlobalApiContext, ScriptsComeOnlyWhenAskedForInDependencyOrder) {
  Context asked = page_api_test::global_context();
  ASSERT_TRUE(asked.config.with_global_api);
  const std::vector<std::string> parts = {"core", "event", "image", "resources", "window",
                                          "webview", "app", "path", "menu", "opener"};
  ASSERT_EQ(asked.global_api_scripts.size(), parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& script = asked.global_api_scripts[i];
    EXPECT_TRUE(script.starts_with(";(function () {")) << parts[i];
    EXPECT_NE(script.find("\napi." + parts[i] + " = Object.freeze({"), std::string::npos) << parts[i];
    // Parts read only those hung on the global object before them.
    for (size_t later = i + 1; later < parts.size(); ++later) {
      EXPECT_EQ(script.find("} = api." + parts[later] + "\n"), std::string::npos) << parts[i] << " reads " << parts[later];
    }
  }

  Context not_asked = orbilo::generated_context();
  ASSERT_FALSE(not_asked.config.with_global_api);
  EXPECT_TRUE(not_asked.global_api_scripts.empty());
}

}  // namespace
}  // namespace veloro
