// The main road: POST requests on the "ipc" scheme. Header checks in their
// order with every message, the answers that are not replies (OPTIONS, 405,
// 500), and replies of every kind as a page of another origin sees them.
#include <gtest/gtest.h>

#include <future>

#include "ipc/transport/transport.hpp"
#include "ipc_page_fixture.hpp"

namespace veloro::test {
namespace {

// A request as the page's bridge sends it, with the key filled in later.
struct Case {
  // Printed in front of the answer and used to find it again, so two rows need different names.
  const char* name;
  std::string method = "POST";
  // Percent-encoded because it becomes the path of the request URI: %3A is a colon and %7C a bar,
  // which gives plugin:probe|echo.
  std::string path = "plugin%3Aprobe%7Cecho";
  // Empty unless a row sets it; a row that wants the bridge's usual headers starts from
  // standard().
  runtime::Headers headers;
  std::string body;
  // Label of the webview that the request claims to come from, handed to the scheme handler beside
  // the request.
  std::string label = "main";
};

runtime::Headers standard(std::initializer_list<std::pair<std::string, std::string>> changes,
                          std::initializer_list<std::string> removed = {}) {
  // "KEY" stands in for the invoke key, which exists only once the scenario runs; handle()
  // replaces it there.
  runtime::Headers headers = {{"Content-Type", "application/json"},
                              {"Veloro-Callback", "1"},
                              {"Veloro-Error", "2"},
                              {"Veloro-Invoke-Key", "KEY"},
                              {"Origin", "vtest://localhost"}};
  // Removal runs before the changes, so a name given in both lists ends up present, at the end,
  // with its new value. Names are compared exactly, including case.
  for (const auto& name : removed) {
    std::erase_if(headers, [&](const auto& header) { return header.first == name; });
  }
  for (const auto& [name, value] : changes) {
    bool found = false;
    for (auto& header : headers) {
      // The comma joins both assignments into one statement under the if, so found is set only on
      // a match. Overwriting in place keeps the header's position.
      if (header.first == name) header.second = value, found = true;
    }
    if (!found) headers.emplace_back(name, value);
  }
  return headers;
}

// "status|name=value;...|body" with the body's bytes as numbers when it is raw.
std::string describe(const runtime::SchemeResponse& response) {
  std::string text = std::to_string(response.status) + "|";
  // Set by a header value that is exactly application/octet-stream. Such a body may hold bytes
  // that do not print, so it is written as decimal numbers: the bytes of "ab" become 97,98.
  bool raw = false;
  for (const auto& [name, value] : response.headers) {
    // Headers are written in the order the response holds them, so the expected strings check that
    // order as well as the values.
    text += name + "=" + value + ";";
    raw = raw || value == "application/octet-stream";
  }
  text += "|";
  if (raw) {
    for (size_t i = 0; i < response.body.size(); ++i) text += (i ? "," : "") + std::to_string(response.body[i]);
  } else {
    text.append(response.body.begin(), response.body.end());
  }
  return text;
}

// Calls the scheme handler directly on the main thread, as WebKit would.
std::string handle(PageDriver& page, Case c) {
  // c is a copy, so the table row keeps its "KEY" text. Any header with exactly that value is
  // replaced, whatever its name.
  for (auto& [name, value] : c.headers) {
    if (value == "KEY") value = page.key();
  }
  // Shared between this function and the responder. After a timeout this function returns while
  // the responder may still be called, and the promise has to be alive for that.
  auto answer = std::make_shared<std::promise<std::string>>();
  auto future = answer->get_future();
  (void)page.app().run_on_main_thread([app = page.app(), c, answer]() mutable {
    runtime::SchemeRequest request;
    request.method = c.method;
    // The path is appended as it stands, so a row can carry broken escapes, a query or a fragment
    // into the handler.
    request.uri = "ipc://localhost/" + c.path;
    request.headers = c.headers;
    request.body.assign(c.body.begin(), c.body.end());
    runtime::SchemeResponder responder([answer](runtime::SchemeResponse response) {
      // The response is turned into text on the answering side; the waiting thread receives only
      // the finished string.
      answer->set_value(describe(response));
    });
    ipc::ipc_scheme_handler(app)(c.label, std::move(request), std::move(responder));
  });
  // A request that is never answered becomes the text "no answer" after five seconds, so its row
  // fails by comparison and the rows after it still run.
  if (future.wait_for(5s) != std::future_status::ready) return "no answer";
  return future.get();
}

// Present in every expected answer, after the headers particular to that kind of answer.
// describe() keeps the order, so it matters in the helpers below.
const std::string kCors = "Access-Control-Allow-Origin=*;Access-Control-Expose-Headers=Veloro-Response;";
// For a request turned down before a command gives a result: plain text and no Veloro-Response
// header.
std::string failed(const std::string& message) { return "500|Content-Type=text/plain;" + kCors + "|" + message; }
std::string ok_json(const std::string& body) {
  return "200|Veloro-Response=ok;Content-Type=application/json;" + kCors + "|" + body;
}
// bytes is the decimal form that describe() writes, such as "97,98", not the body itself.
std::string ok_raw(const std::string& bytes) {
  return "200|Veloro-Response=ok;Content-Type=application/octet-stream;" + kCors + "|" + bytes;
}
// An error from a command still has status 200. The Veloro-Response header is what tells it from a
// success; status 500 is left to requests that fail earlier.
std::string error_json(const std::string& body) {
  return "200|Veloro-Response=error;Content-Type=application/json;" + kCors + "|" + body;
}

TEST(MainRoad, HeaderChecksInTheirOrderWithTheirMessages) {
  // The last two bytes are the UTF-8 form of an accented letter, which makes any header value
  // containing it non-ASCII.
  const std::string latin = "caf\xC3\xA9";
  // Rows with two defects fix the order of the checks: "a/b;" without a key reports the content
  // type, and a request without key and callback reports the key. The command is cut at ? and #
  // before it is decoded, so do%3Fx?y=1#z asks for do?x. In do%FF%41 the invalid byte becomes the
  // replacement character and %41 becomes A; the literal is split there because a hex escape would
  // otherwise swallow the A. Callback ids are unsigned 32-bit numbers: 4294967295 passes,
  // 4294967296 does not.
  std::vector<std::pair<Case, std::string>> table = {
      // Method and webview come first.
      {{.name = "OPTIONS", .method = "OPTIONS", .headers = {}},
       "200|Access-Control-Allow-Headers=*;" + kCors + "|"},
      {{.name = "GET", .method = "GET", .headers = standard({})},
       "405|Content-Type=text/plain;" + kCors + "|only POST and OPTIONS are allowed"},
      {{.name = "PUT", .method = "PUT", .headers = standard({})},
       "405|Content-Type=text/plain;" + kCors + "|only POST and OPTIONS are allowed"},
      {{.name = "unknown webview", .headers = standard({}), .label = "nowhere"},
       failed("failed to acquire webview reference")},
      // 1. Command.
      {{.name = "encoded command", .headers = standard({}), .body = "[1]"}, ok_json("[1]")},
      // (Application commands: a local page reaches the router without a grant.)
      {{.name = "non-UTF-8 command", .path = "do%FF%41", .headers = standard({})},
       error_json("\"Command do\xEF\xBF\xBD" "A not found\"")},
      {{.name = "stray percent", .path = "do%2", .headers = standard({})}, error_json("\"Command do%2 not found\"")},
      {{.name = "query and fragment", .path = "do%3Fx?y=1#z", .headers = standard({})},
       error_json("\"Command do?x not found\"")},
      // 2. Content type.
      {{.name = "no content type", .headers = standard({}, {"Content-Type"}), .body = "abc"}, ok_raw("97,98,99")},
      {{.name = "non-ASCII content type", .headers = standard({{"Content-Type", "application/j" + latin}}), .body = "ab"},
       ok_raw("97,98")},
      {{.name = "not a media type", .headers = standard({{"Content-Type", "json"}})}, failed("unknown content type")},
      {{.name = "not a media type before missing key",
        .headers = standard({{"Content-Type", "a/b;"}}, {"Veloro-Invoke-Key"})},
       failed("unknown content type")},
      // 3. Invoke key.
      {{.name = "missing key and callback", .headers = standard({}, {"Veloro-Invoke-Key", "Veloro-Callback"})},
       failed("missing Veloro-Invoke-Key header")},
      {{.name = "non-ASCII key", .headers = standard({{"Veloro-Invoke-Key", latin}})},
       failed("Veloro invoke key header value must be a string")},
      // 4. Origin.
      {{.name = "missing origin", .headers = standard({}, {"Origin", "Veloro-Callback"})},
       failed("missing Origin header")},
      {{.name = "non-ASCII origin", .headers = standard({{"Origin", "https://" + latin}})},
       failed("Origin header value must be a string")},
      {{.name = "opaque origin", .headers = standard({{"Origin", "null"}})}, failed("Origin header is not a valid URL")},
      {{.name = "host-less https origin", .headers = standard({{"Origin", "https://"}})},
       failed("Origin header is not a valid URL")},
      // 5. Success callback.
      {{.name = "missing callback", .headers = standard({}, {"Veloro-Callback", "Veloro-Error"})},
       failed("missing Veloro-Callback header")},
      {{.name = "non-ASCII callback", .headers = standard({{"Veloro-Callback", latin}})},
       failed("Veloro callback header value must be a string")},
      {{.name = "callback +7", .headers = standard({{"Veloro-Callback", "+7"}}), .body = "7"}, ok_json("7")},
      {{.name = "callback -7", .headers = standard({{"Veloro-Callback", "-7"}})},
       failed("Veloro callback header value must be a numeric string")},
      {{.name = "callback space 7", .headers = standard({{"Veloro-Callback", " 7"}})},
       failed("Veloro callback header value must be a numeric string")},
      {{.name = "callback 2^32", .headers = standard({{"Veloro-Callback", "4294967296"}})},
       failed("Veloro callback header value must be a numeric string")},
      {{.name = "callback 2^32-1", .headers = standard({{"Veloro-Callback", "4294967295"}}), .body = "1"},
       ok_json("1")},
      {{.name = "callback +", .headers = standard({{"Veloro-Callback", "+"}})},
       failed("Veloro callback header value must be a numeric string")},
      // 6. Error callback.
      {{.name = "missing error", .headers = standard({}, {"Veloro-Error"})}, failed("missing Veloro-Error header")},
      {{.name = "non-ASCII error", .headers = standard({{"Veloro-Error", latin}})},
       failed("Veloro error header value must be a string")},
      {{.name = "error 1.5", .headers = standard({{"Veloro-Error", "1.5"}})},
       failed("Veloro error header value must be a numeric string")},
      // 7. Body.
      {{.name = "empty JSON body", .headers = standard({}), .body = ""}, ok_json("{}")},
      {{.name = "bad JSON", .headers = standard({}), .body = "{"},
       failed("parse error at line 1, column 2: syntax error while parsing object key - unexpected end of input; "
              "expected string literal")},
      {{.name = "JSON nested too deep", .headers = standard({}), .body = std::string(200, '[') + std::string(200, ']')},
       failed("recursion limit exceeded")},
      {{.name = "JSON with charset", .headers = standard({{"Content-Type", "application/json; charset=utf-8"}})},
       failed("content type application/json; charset=utf-8 is not implemented")},
      {{.name = "octet-stream with parameter",
        .headers = standard({{"Content-Type", "application/octet-stream;x=1"}})},
       failed("content type application/octet-stream;x=1 is not implemented")},
      {{.name = "text/plain", .headers = standard({{"Content-Type", "text/plain"}})},
       failed("content type text/plain is not implemented")},
      {{.name = "upper-case JSON type", .headers = standard({{"Content-Type", "Application/JSON"}}), .body = "true"},
       ok_json("true")},
  };
  // Every row goes through one running application, in table order. The answers are printed there
  // and compared once the scenario has ended.
  auto result = run_ipc_scenario([&](PageDriver& page) {
    for (const auto& [c, expected] : table) say("%s => %s", c.name, handle(page, c).c_str());
  });
  // Checked before the rows, since a scenario that died early would otherwise show up as a long
  // list of missing lines.
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  for (const auto& [c, expected] : table) {
    EXPECT_TRUE(has_line(result, std::string(c.name) + " => " + expected)) << c.name << "\n" << result.out;
  }
}

TEST(MainRoad, RepliesAsAPageOfAnotherOriginReadsThem) {
  auto result = run_ipc_scenario([](PageDriver& page) {
    // init is pasted into the script as JavaScript source, so it can call ipcHeaders() or build a
    // typed array. command is data and goes through js_string to become a quoted literal.
    auto show = [&](const char* name, const std::string& init, const std::string& command = "plugin:probe|echo") {
      say("%s: %s", name, page.run_async("return await post(" + js_string(command) + ", " + init + ")").c_str());
    };
    show("json both ways", "{headers: ipcHeaders(), body: JSON.stringify({a: [1, 'b']})}");
    // 0 and 255 are included because they would not survive a detour through text: one is a
    // terminator in C strings, the other is never valid UTF-8.
    show("raw both ways",
         "{headers: ipcHeaders({'Content-Type': 'application/octet-stream'}), body: new Uint8Array([0, 1, 255])}");
    // The probe command fails with an object, which has to reach the page as JSON and not as a
    // plain message.
    show("failure value", "{headers: ipcHeaders(), body: '{}'}", "plugin:probe|fail");
    // A negative id is refused while the headers are read, so the command does not run and the
    // page sees a 500.
    show("parse failure", "{headers: ipcHeaders({'Veloro-Callback': '-1'}), body: '{}'}");
    show("options", "{method: 'OPTIONS'}");
    show("get", "{method: 'GET'}");
    show("request headers reach the command",
         "{headers: ipcHeaders({'Veloro-Channel-Id': '12', 'X-Extra': 'yes'}), body: '{}'}", "plugin:probe|headers");
    // The bridge's own invoke, when the page scripts are in.
    say("invoke: %s",
        page.run_async("return window.__VELORO_INTERNALS__.invoke('plugin:probe|echo', {x: 1}).then(v => JSON.stringify(v))")
            .c_str());
    // The reply to a binary payload is binary too. It is wrapped in a Uint8Array and joined with
    // commas because the scenario prints text.
    say("invoke raw: %s",
        page.run_async("const v = await window.__VELORO_INTERNALS__.invoke('plugin:probe|echo', new Uint8Array([5,6]));"
                       "return Array.from(new Uint8Array(v)).join(',')")
            .c_str());
  });
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  // The fields are status, Veloro-Response, content type and body, as the page's own script reads
  // them. Unlike the direct calls above, this also shows that the response headers are exposed to
  // another origin.
  EXPECT_TRUE(has_line(result, "json both ways: 200|ok|application/json|{\"a\":[1,\"b\"]}")) << result.out;
  EXPECT_TRUE(has_line(result, "raw both ways: 200|ok|application/octet-stream|0,1,255")) << result.out;
  EXPECT_TRUE(has_line(result, "failure value: 200|error|application/json|{\"code\":7}")) << result.out;
  // null is what a script gets for a header that is absent; this answer carries no
  // Veloro-Response.
  EXPECT_TRUE(
      has_line(result, "parse failure: 500|null|text/plain|Veloro callback header value must be a numeric string"))
      << result.out;
  EXPECT_TRUE(has_line(result, "options: 200|null|null|")) << result.out;
  EXPECT_TRUE(has_line(result, "get: 405|null|text/plain|only POST and OPTIONS are allowed")) << result.out;
  // The headers are searched for one by one because the web engine adds others and their order is
  // not fixed here.
  auto headers_line = result.out.substr(result.out.find("request headers reach the command: "));
  EXPECT_NE(headers_line.find("\"Veloro-Channel-Id\":\"12\""), std::string::npos) << headers_line;
  EXPECT_NE(headers_line.find("\"X-Extra\":\"yes\""), std::string::npos) << headers_line;
  // The page did not set this header itself; the engine filled in the page's own origin, which is
  // not that of the ipc scheme.
  EXPECT_NE(headers_line.find("\"Origin\":\"vtest://localhost\""), std::string::npos) << headers_line;
  EXPECT_TRUE(has_line(result, "invoke: {\"x\":1}")) << result.out;
  EXPECT_TRUE(has_line(result, "invoke raw: 5,6")) << result.out;
}

TEST(MainRoad, WrongKeyGetsNoAnswerAndOneLineWithoutTheKey) {
  std::string key;
  auto result = run_ipc_scenario([&](PageDriver& page) {
    // The test learns the key only through this line, since it is created inside the scenario. The
    // prefix lets the loop below pick it out.
    std::fprintf(stderr, "KEY:%s\n", page.key().c_str());
    // The wrong key has the right length, twenty characters, so its content is what gets it
    // refused. As no answer is expected, the request races a timer of 1500 ms, and "pending" means
    // that the timer won.
    say("wrong key: %s", page.run_async("const answer = post('plugin:probe|echo', {headers: ipcHeaders("
                                        "{'Veloro-Invoke-Key': 'x'.repeat(20)}), body: '{}'});"
                                        "return await Promise.race([answer, new Promise(r => setTimeout(() => "
                                        "r('pending'), 1500))])")
                             .c_str());
    // A request with the right key still has to be answered afterwards, which shows that the
    // dropped one does not block the page's later calls.
    say("later call: %s",
        page.run_async("return await post('plugin:probe|answer', {headers: ipcHeaders(), body: '{}'})").c_str());
  });
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  EXPECT_TRUE(has_line(result, "wrong key: pending")) << result.out;
  EXPECT_TRUE(has_line(result, "later call: 200|ok|application/json|42")) << result.out;
  auto err = lines(result.err);
  std::vector<std::string> own;
  for (const auto& line : err) {
    // The key line is taken out first, so it is not counted among the messages. The other branch
    // keeps lines that mention invoke in either case and leaves unrelated output of the libraries
    // aside.
    if (line.starts_with("KEY:")) key = line.substr(4);
    else if (line.find("invoke") != std::string::npos || line.find("INVOKE") != std::string::npos) own.push_back(line);
  }
  // Stops the test here, because own[0] is read next. A second matching line would fail as well,
  // so the refusal is reported exactly once.
  ASSERT_EQ(own.size(), 1u) << result.err;
  EXPECT_EQ(own[0], "bad __VELORO_INVOKE_KEY__ value received in ipc message");
  // Guards the search that follows: if the key line had been missing, key would be empty, and an
  // empty string is found at position 0 of any text.
  ASSERT_EQ(key.size(), 20u);
  EXPECT_EQ(result.err.find(key), result.err.find("KEY:" + key) + 4) << "the key appears elsewhere on stderr";
}

}  // namespace
}  // namespace veloro::test
