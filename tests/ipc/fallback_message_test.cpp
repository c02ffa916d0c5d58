// The script-message road's call text: which repeated keys are refused, and
// what a repeated key that is allowed leaves behind. The page-side cases (each
// refusal reaching the page console) are in the fallback road test.
#include <gtest/gtest.h>

#include "ipc/transport/fallback_message.hpp"
#include "ipc/transport/sender_document.hpp"

namespace veloro::ipc {
namespace {

// Feeds message texts to parse_fallback_message and checks either the exact refusal or the parsed
// request, then checks same_origin on pairs of addresses. The texts are raw JSON strings rather
// than serialized objects, because a JSON object built in code could not hold the same key twice.
// The key field defined here ends the messages that are meant to be complete.
constexpr const char* kKey = R"("__VELORO_INVOKE_KEY__":"k")";

// `fields` is one or more `"name":value` pairs without a comma at either end. It must not be
// empty, or two commas would meet and the text would be a syntax error.
std::string message(const std::string& fields) {
  return R"({"cmd":"plugin:a|b","callback":1,"error":2,)" + fields + "," + kKey + "}";
}

TEST(FallbackMessage, RepeatedKeysAreRefusedOnlyInTheMessageAndItsOptions) {
  struct Case {
    const char* name;
    std::string text;
    const char* refusal;  // nullptr: accepted
  };
  // Repeats are refused among the message's own fields and directly inside its options, but
  // allowed in the payload and among header names. Position decides, not the name: an "options"
  // key inside the payload is ordinary data, and an array before the real options must not throw
  // off the tracking. With two repeated fields, the one whose repeat comes first in the text is
  // named, here `error` before `callback`.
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
  // The request body can hold more than one type; get_if gives null if it is not parsed JSON.
  const auto* payload = std::get_if<nlohmann::json>(&parsed->request.body);
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(*payload, nlohmann::json({{"a", 2}}));
}

TEST(FallbackMessage, ASyntaxErrorAfterARepeatedKeyIsReportedAsTheSyntaxError) {
  auto parsed = parse_fallback_message(R"({"cmd":"a","cmd":"b",)", "veloro://localhost/");
  ASSERT_FALSE(parsed);
  // The text is 21 characters long and stops after a comma, so column 22 is where the input ends.
  // The repeated `cmd` comes earlier, yet the syntax error wins.
  EXPECT_TRUE(parsed.error().starts_with("parse error at line 1, column 22: syntax error")) << parsed.error();
}

TEST(FallbackMessage, TheSendersAddressIsReadWhenGiven) {
  auto given = parse_fallback_message(message(R"("payload":{},"__VELORO_PAGE_URL__":"http://127.0.0.1:8/a")"),
                                      "veloro://localhost/");
  ASSERT_TRUE(given) << given.error();
  EXPECT_EQ(given->sender_url, "http://127.0.0.1:8/a");
  auto absent = parse_fallback_message(message(R"("payload":{})"), "veloro://localhost/");
  ASSERT_TRUE(absent) << absent.error();
  // Without the field the optional stays empty, and the message is still accepted.
  EXPECT_FALSE(absent->sender_url);
  // A value of the wrong type refuses the whole message instead of counting as absent.
  auto wrong = parse_fallback_message(message(R"("payload":{},"__VELORO_PAGE_URL__":5)"), "veloro://localhost/");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "invalid type: integer `5`, expected a string");
}

// A message speaks for the committed document only while both have one origin.
TEST(FallbackMessage, TheSenderMustHaveTheOriginOfTheCommittedDocument) {
  struct Case {
    const char* sender;
    const char* committed;
    bool same;
  };
  // Scheme, host and port are compared, while path, query and fragment are ignored. The scheme's
  // letter case does not matter, and a default port equals an omitted one, so https with :443
  // matches https without it. Empty and relative addresses match nothing here, but about:blank
  // matches itself.
  const Case cases[] = {
      {"veloro://localhost/", "veloro://localhost/index.html", true},
      {"https://app.example/a?b#c", "https://app.example/other", true},
      {"https://app.example:443/", "https://app.example/", true},
      {"HTTP://127.0.0.1:8080/x", "http://127.0.0.1:8080/", true},
      {"about:blank", "about:blank", true},
      {"http://127.0.0.1:8080/", "veloro://localhost/", false},
      {"veloro://localhost/", "http://127.0.0.1:8080/", false},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8081/", false},
      {"https://app.example/", "http://app.example/", false},
      {"https://app.example/", "https://evil.example/", false},
      {"vtest://localhost/", "veloro://localhost/", false},
      {"", "veloro://localhost/", false},
      {"veloro://localhost/", "", false},
      {"/relative", "veloro://localhost/", false},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(same_origin(one.sender, one.committed), one.same) << one.sender << " from " << one.committed;
  }
}

}  // namespace
}  // namespace veloro::ipc
