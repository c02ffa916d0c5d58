// Argument extraction: every failure text a page can receive, the resolver's
// single answer, and the resources plugin's `close` command end to end.
#include <gtest/gtest.h>

#include <csignal>

#include "ipc/args/args.hpp"
#include "ipc/reply/replies.hpp"
#include "ipc_page_fixture.hpp"

namespace veloro::test {
namespace {

using Json = nlohmann::json;

// Kept as managed state by ExtractionTable with the value 3, which differs from both the default 0
// and the -1 printed when the lookup fails.
struct Counter {
  int value = 0;
};

// A webview object of a built (not running) application: enough for calls
// that never reach a page.
Webview detached_webview(const AppHandle& app) {
  return Webview(std::make_shared<Webview::State>("main", "main", 0, 0, app, "vtest://localhost/"));
}

// The resolver holds the full name "plugin:probe|cmd" while the call itself is named "cmd", and it
// is this short name that the failure texts quote. The responder accepts and drops whatever it
// gets, because extraction reports through its returned Result and not through a reply.
CommandCall call_with(const Webview& webview, ipc::CallBody body) {
  ipc::CallResolver resolver(webview, "plugin:probe|cmd", 1, 2, [](auto&&...) {});
  return CommandCall(webview, "cmd", std::move(body), {}, nullptr, resolver);
}

// Prints "<case>: <value or error>" for each extraction.
template <class T>
void show(const char* name, const Result<T>& result) {
  if (!result) return say("%s: error %s", name, result.error().message().c_str());
  // Optionals need a branch of their own so that an absent value prints as "empty" and can't be
  // confused with an error. The first star unwraps the Result, the second the optional. Only the
  // two optional types used by the table are listed here.
  if constexpr (std::is_same_v<T, std::optional<bool>> || std::is_same_v<T, std::optional<uint32_t>>) {
    return say("%s: %s", name, *result ? Json(**result).dump().c_str() : "empty");
  } else {
    // Dumping as JSON keeps the quotes of a string, so the text s prints as "s" and stays distinct
    // from a number or a boolean.
    say("%s: %s", name, Json(*result).dump().c_str());
  }
}

TEST(Args, ExtractionTable) {
  // Only the exit status and the captured output come back from the scenario, so each result is
  // printed inside the body and compared after it.
  auto result = run_scenario([] {
    auto app = app_builder().manage(Counter{3}).build(make_context());
    // A failed build leaves with status 2, which the assertion after the scenario turns into a
    // test failure instead of a puzzling list mismatch.
    if (!app) std::_Exit(2);
    Webview webview = detached_webview(app->handle());
    auto json = [&](const char* text) { return call_with(webview, Json::parse(text)); };
    auto raw = call_with(webview, ipc::Bytes{1, 2, 3});
    using namespace ipc::args;

    show("bool", required<bool>(json(R"({"a":true})"), "a"));
    show("bool from string", required<bool>(json(R"({"a":"x"})"), "a"));
    show("bool from null", required<bool>(json(R"({"a":null})"), "a"));
    show("missing key", required<bool>(json("{}"), "a"));
    show("array body", required<bool>(json("[1,2]"), "a"));
    // A bytes body has no keys at all, so it is an error for an optional argument too. An array
    // body differs: it counts as a missing key, which fails when required and reads as empty when
    // optional.
    show("raw body", required<bool>(raw, "a"));
    show("raw body optional", optional<bool>(raw, "a"));
    // The body does hold a value under the empty key, yet an argument without a name is refused
    // before that value counts.
    show("no name", required<bool>(json(R"({"":true})"), ""));
    show("optional null", optional<bool>(json(R"({"a":null})"), "a"));
    show("optional absent", optional<bool>(json("{}"), "a"));
    show("optional absent from array", optional<bool>(json("[true]"), "a"));
    show("optional given", optional<uint32_t>(json(R"({"a":9})"), "a"));
    // The kind of number is right but 300 is above the u8 maximum of 255, so the text says
    // "invalid value". A value of the wrong kind, such as the fraction 1.5 for u32, gives "invalid
    // type" instead.
    show("u8 too large", required<uint8_t>(json(R"({"a":300})"), "a"));
    show("u32 negative", required<uint32_t>(json(R"({"a":-1})"), "a"));
    show("u32 fraction", required<uint32_t>(json(R"({"a":1.5})"), "a"));
    show("u64 string", required<uint64_t>(json(R"({"a":"1"})"), "a"));
    // 5000000000 is above the i32 maximum of 2147483647 and must be reported, not wrapped.
    show("i32 too large", required<int32_t>(json(R"({"a":5000000000})"), "a"));
    show("i32 negative", required<int32_t>(json(R"({"a":-5})"), "a"));
    show("i64 map", required<int64_t>(json(R"({"a":{}})"), "a"));
    show("f64", required<double>(json(R"({"a":2.5})"), "a"));
    show("f64 from bool", required<double>(json(R"({"a":false})"), "a"));
    show("string", required<std::string>(json(R"({"a":"s"})"), "a"));
    show("string from integer", required<std::string>(json(R"({"a":1})"), "a"));
    show("json value", required<Json>(json(R"({"a":{"x":[1]}})"), "a"));
    // A caller's own reader returns just the reason; extraction puts the usual argument and
    // command prefix before it, so 3 ends as the prefix followed by "not even".
    auto even = [](const Json& value) -> std::expected<uint32_t, std::string> {
      // The kind is tested first, so that get and the remainder run only on an unsigned number.
      if (!value.is_number_unsigned() || value.get<uint32_t>() % 2) return std::unexpected("not even");
      return value.get<uint32_t>();
    };
    show("own reader", required<uint32_t>(json(R"({"a":3})"), "a", even));
    // The state is found by its type. The second argument is the field name that the failure text
    // quotes, as the std::string lookup below shows with `label`.
    auto counter = state<Counter>(json("{}"), "counter");
    say("managed state: %d", counter ? counter->get().value : -1);
    auto missing = state<std::string>(json("{}"), "label");
    std::string missing_text = missing ? "managed" : "error " + missing.error().message();
    say("state not managed: %s", missing_text.c_str());
    const auto& whole = body(raw);
    say("whole body: %zu bytes", std::get<ipc::Bytes>(whole).size());
  });
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  // Shared by the failures of argument `a`. The nameless argument and the unmanaged state have
  // other openings and are spelled out in full.
  const std::string prefix = "invalid args `a` for command `cmd`: ";
  // The lists are compared whole and in order, so a case added above needs its line at the same
  // position here.
  const std::vector<std::string> expected = {
      "bool: true",
      "bool from string: error " + prefix + "invalid type: string \"x\", expected a boolean",
      "bool from null: error " + prefix + "invalid type: null, expected a boolean",
      "missing key: error " + prefix + "command cmd missing required key a",
      "array body: error " + prefix + "command cmd missing required key a",
      "raw body: error " + prefix + "command cmd expected a value for key a but the IPC call used a bytes payload",
      "raw body optional: error " + prefix +
          "command cmd expected a value for key a but the IPC call used a bytes payload",
      "no name: error invalid args `` for command `cmd`: command cmd has an argument with no name with a "
      "non-optional value",
      "optional null: empty",
      "optional absent: empty",
      "optional absent from array: empty",
      "optional given: 9",
      "u8 too large: error " + prefix + "invalid value: integer `300`, expected u8",
      "u32 negative: error " + prefix + "invalid value: integer `-1`, expected u32",
      "u32 fraction: error " + prefix + "invalid type: floating point `1.5`, expected u32",
      "u64 string: error " + prefix + "invalid type: string \"1\", expected u64",
      "i32 too large: error " + prefix + "invalid value: integer `5000000000`, expected i32",
      "i32 negative: -5",
      "i64 map: error " + prefix + "invalid type: map, expected i64",
      "f64: 2.5",
      "f64 from bool: error " + prefix + "invalid type: boolean `false`, expected f64",
      "string: \"s\"",
      "string from integer: error " + prefix + "invalid type: integer `1`, expected a string",
      "json value: {\"x\":[1]}",
      "own reader: error " + prefix + "not even",
      "managed state: 3",
      "state not managed: error state not managed for field `label` on command `cmd`. You must call `.manage()` "
      "before using this command",
      "whole body: 3 bytes",
  };
  auto got = lines(result.out);
  EXPECT_EQ(got, expected);
}

TEST(Args, ResolverAnsweredTwiceIsFatal) {
  auto result = run_scenario([] {
    auto app = app_builder().build(make_context());
    if (!app) std::_Exit(2);
    Webview webview = detached_webview(app->handle());
    // The std::get calls accept only a success reply with a JSON text body; another kind of reply
    // would throw here.
    ipc::CallResolver resolver(webview, "plugin:probe|cmd", 1, 2, [](const Webview&, const std::string& command,
                                                                     ipc::CallReply reply, uint32_t, uint32_t) {
      say("answered %s: %s", command.c_str(), std::get<ipc::JsonText>(std::get<ipc::CallSuccess>(reply).body).text.c_str());
    });
    resolver.resolve(1);
    ipc::CallResolver copy = resolver;  // copies share the one slot
    // The slot was emptied by the first answer, so this call must abort the process and the line
    // after it must not be printed.
    copy.resolve(2);
    say("still running");
  });
  EXPECT_FALSE(result.exited);
  EXPECT_EQ(result.signal, SIGABRT);
  // Exactly one line shows that the second value did not reach the responder either.
  EXPECT_EQ(result.out, "answered plugin:probe|cmd: 1\n");
  EXPECT_EQ(result.err, "resolver consumed\n");
}

// Has no content because the test only needs something the resource table can hold and drop.
struct Probe : Resource {};

TEST(Args, ResourcesCloseCommandFromThePage) {
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        auto webview = page.app().manager().get_webview("main");
        // The id is taken on the application side and then written into the page's script, so page
        // and table refer to the same entry.
        ResourceId rid = webview->resources().add(std::make_shared<Probe>());
        auto call = [&](const std::string& init) {
          // The init argument is JavaScript source, not data: it is pasted as the second argument
          // of post and evaluated in the page.
          return page.run_async("return await post('plugin:resources|close', " + init + ")");
        };
        say("close: %s", call("{headers: ipcHeaders(), body: JSON.stringify({rid: " + std::to_string(rid) + "})}").c_str());
        // The first close has already taken the entry out, so the same id must now give an error.
        say("close again: %s",
            call("{headers: ipcHeaders(), body: JSON.stringify({rid: " + std::to_string(rid) + "})}").c_str());
        say("no rid: %s", call("{headers: ipcHeaders(), body: '{}'}").c_str());
        say("rid text: %s", call("{headers: ipcHeaders(), body: '{\"rid\":\"1\"}'}").c_str());
        // The octet-stream content type makes the body arrive as bytes, which takes the call to
        // the same failure as "raw body" in ExtractionTable.
        say("raw body: %s",
            call("{headers: ipcHeaders({'Content-Type': 'application/octet-stream'}), body: new Uint8Array([1])}")
                .c_str());
        say("table size: %zu", webview->resources().size());
      },
      IpcAppOptions{.granted = {"plugin:resources|close"}});
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  // A failing command also comes back with status 200; the second field, ok or error, tells the
  // two apart.
  EXPECT_TRUE(has_line(result, "close: 200|ok|application/json|null")) << result.out;
  // The text goes on with the id, whose number this test does not fix, so finding the start of the
  // line is enough.
  EXPECT_TRUE(has_line(result, "close again: 200|error|application/json|\"The resource id " ) ||
              result.out.find("close again: 200|error|application/json|\"The resource id ") != std::string::npos)
      << result.out;
  EXPECT_TRUE(has_line(result,
                       "no rid: 200|error|application/json|\"invalid args `rid` for command `close`: command close "
                       "missing required key rid\""))
      << result.out;
  // The error text is sent as a JSON string, so the quotes around 1 arrive escaped once more.
  EXPECT_TRUE(has_line(result,
                       "rid text: 200|error|application/json|\"invalid args `rid` for command `close`: invalid type: "
                       "string \\\"1\\\", expected u32\""))
      << result.out;
  EXPECT_TRUE(has_line(result,
                       "raw body: 200|error|application/json|\"invalid args `rid` for command `close`: command close "
                       "expected a value for key rid but the IPC call used a bytes payload\""))
      << result.out;
  EXPECT_TRUE(has_line(result, "table size: 0")) << result.out;
}

}  // namespace
}  // namespace veloro::test
