// The script-message road's call text: which repeated keys are refused, and
// what a repeated key that is allowed leaves behind. The page-side cases (each
// refusal reaching the page console) are in the fallback road test.
#include <gtest/gtest.h>

#include "ipc/transport/fallback_message.hpp"

namespace veloro::ipc {
namespace {

constexpr const char* kKey = R"("__VELORO_INVOKE_KEY__":"k")";

std::string message(const std::string& fields) {
  return R"({"cmd":"plugin:a|b","callback":1,"error":2,)" + fields + "," + kKey + "}";
}

TEST(FallbackMessage, RepeatedKeysAreRefusedOnlyInTheMessageAndItsOptions) {
  struct Case {
    const char* name;
    std::string text;
    const char* refusal;  // nullptr: accepted
  };
  const Case cases[] = {
      {"repeated cmd", R"({"cmd":"x","cmd":"y","callback":1,"error":2,"payload":{},)" + std::string(kKey) + "}",
       "duplicate field `cmd`"},
      {"repeated option", message(R"("payload":{},"options":{"headers":{},"headers":{}})"), "duplicate field `headers`"},
      {"repeated payload key", message(R"("payload":{"a":1,"a":2})"), nullptr},
      {"repeated header name", message(R"("payload":{},"options":{"headers":{"X-A":"1","X-A":"2"}})"), nullptr},
      {"an options key inside the payload", message(R"("payload":{"options":{"a":1,"a":2}})"), nullptr},
      {"options after an array", message(R"("payload":[{"a":1,"a":1}],"options":{"headers":{},"headers":{}})"),
       "duplicate field `headers`"},
      {"an object under options in an array", message(R"("payload":{},"options":[{"a":1,"a":2}])"),
       "invalid type: sequence, expected struct RequestOptions"},
      {"the first of two repeats is named",
       R"({"error":2,"error":2,"callback":1,"callback":1,"cmd":"a","payload":0,)" + std::string(kKey) + "}",
       "duplicate field `error`"},
  };
  for (const Case& one : cases) {
    auto parsed = parse_fallback_message(one.text, "veloro://localhost/");
    if (one.refusal) {
      ASSERT_FALSE(parsed) << one.name;
      EXPECT_EQ(parsed.error(), one.refusal) << one.name;
    } else {
      EXPECT_TRUE(parsed) << one.name << ": " << parsed.error();
    }
  }
}

TEST(FallbackMessage, ARepeatedPayloadKeyKeepsItsLastValue) {
  auto parsed = parse_fallback_message(message(R"("payload":{"a":1,"a":2})"), "veloro://localhost/");
  ASSERT_TRUE(parsed) << parsed.error();
  const auto* payload = std::get_if<nlohmann::json>(&parsed->request.body);
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(*payload, nlohmann::json({{"a", 2}}));
}

TEST(FallbackMessage, ASyntaxErrorAfterARepeatedKeyIsReportedAsTheSyntaxError) {
  auto parsed = parse_fallback_message(R"({"cmd":"a","cmd":"b",)", "veloro://localhost/");
  ASSERT_FALSE(parsed);
  EXPECT_TRUE(parsed.error().starts_with("parse error at line 1, column 22: syntax error")) << parsed.error();
}

}  // namespace
}  // namespace veloro::ipc
