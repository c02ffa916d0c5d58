// The fallback road: one JSON text per call through the "ipc" script message
// handler, replies evaluated as callback scripts or carried by the reply
// channel, and the page console errors of messages that cannot be read.
#include <gtest/gtest.h>

#include "ipc/reply/callback_script.hpp"
#include "ipc/reply/fallback_responder.hpp"
#include "ipc_page_fixture.hpp"

namespace veloro::test {
namespace {

// An object whose JSON text is exactly `size` bytes: {"p":"xxx"}.
std::string object_of(size_t size) { return "{\"p\":\"" + std::string(size - 8, 'x') + "\"}"; }

// Pins how a reply becomes a script: the JSON text is pasted in as a literal, or, for objects and
// arrays above 10240 bytes, quoted and passed to JSON.parse. The text is parsed in either case, so
// invalid JSON gives an error instead of a script.
TEST(CallbackScript, LiteralOrJsonParseForm) {
  const std::string prefix = "window.__VELORO_INTERNALS__.runCallback(";
  EXPECT_EQ(ipc::callback_script(5, "42").value(), prefix + "5, 42)");
  // 4294967295 is the largest 32-bit callback id and must be printed unsigned. The apostrophe
  // stays as it is because a literal is not wrapped in single quotes.
  EXPECT_EQ(ipc::callback_script(4294967295u, "\"it's\"").value(), prefix + "4294967295, \"it's\")");
  // The limit is inclusive: 10240 bytes still go in as a literal, and one byte more switches the
  // form.
  EXPECT_EQ(ipc::callback_script(1, object_of(10240)).value(), prefix + "1, " + object_of(10240) + ")");
  EXPECT_EQ(ipc::callback_script(1, object_of(10241)).value(), prefix + "1, JSON.parse('" + object_of(10241) + "'))");
  // 5120 ones: 10241 bytes. (One number of 10239 digits would not do: it is
  // beyond a double, and the JSON reader refuses it.)
  std::string array = "[1";
  // "[1" is 2 bytes, 5119 rounds of ",1" add 10238, and the closing bracket makes 10241, one past
  // the limit.
  for (int i = 1; i < 5120; ++i) array += ",1";
  array += "]";
  // Guards the arithmetic above, because a shorter array would test the literal form instead.
  ASSERT_EQ(array.size(), 10241u);
  EXPECT_EQ(ipc::callback_script(1, array).value(), prefix + "1, JSON.parse('" + array + "'))");
  // Only objects and arrays take the JSON.parse form.
  std::string long_string = "\"" + std::string(20000, 'y') + "\"";
  EXPECT_EQ(ipc::callback_script(1, long_string).value(), prefix + "1, " + long_string + ")");
  // Quotes, backslashes and line breaks are escaped inside the single-quoted form.
  std::string awkward = "{\"q\":\"it's \\\\ \\\"x\\\"\",\n\"p\":\"" + std::string(10240, 'z') + "\"}";
  // The escaping adds one layer for the JavaScript string: a backslash is doubled, an apostrophe
  // gains a backslash and a line break becomes backslash and n. Double quotes gain nothing of
  // their own, so the JSON pair \" turns into \\". The long run of z pushes the text over the
  // limit so that this form is used.
  std::string escaped = "{\"q\":\"it\\'s \\\\\\\\ \\\\\"x\\\\\"\",\\n\"p\":\"" + std::string(10240, 'z') + "\"}";
  EXPECT_EQ(ipc::callback_script(1, awkward).value(), prefix + "1, JSON.parse('" + escaped + "'))");
  // At 402 bytes this text is far below the limit, so it shows that short literals are checked
  // too. The number does not fit a double and is refused.
  auto overflow = ipc::callback_script(1, "[" + std::string(400, '9') + "]");
  ASSERT_FALSE(overflow.has_value());
  EXPECT_NE(overflow.error().find("number overflow"), std::string::npos) << overflow.error();
  EXPECT_EQ(ipc::callback_script(1, "{").error(),
            "parse error at line 1, column 2: syntax error while parsing object key - unexpected end of input; "
            "expected string literal");
  // The values sit on both sides of the changes from one to two and from two to three digits, and
  // at the ends of the byte range.
  EXPECT_EQ(ipc::bytes_as_json_array({0, 9, 10, 99, 100, 255}), "[0,9,10,99,100,255]");
  EXPECT_EQ(ipc::bytes_as_json_array({}), "[]");
}

// Page-side helpers shared by the road tests. call fills in callback ids, the key and an empty
// payload, but fields of the message win because Object.assign applies them last; after two
// seconds it settles with "no answer", and a later reply has no effect. postRaw sends text
// untouched, waits 300 ms and returns just the console errors added since. show marks an
// ArrayBuffer with "bytes", so it cannot be mistaken for an array of numbers. The closing 0 makes
// the script evaluate to a plain number instead of a function.
const char* kHelpers = R"(
window.show = (v) => v instanceof ArrayBuffer ? 'bytes ' + Array.from(new Uint8Array(v)).join(',') : JSON.stringify(v);
window.call = (message) => new Promise((resolve) => {
  const I = window.__VELORO_INTERNALS__;
  const ok = I.transformCallback((v) => resolve('ok ' + show(v)), true);
  const err = I.transformCallback((v) => resolve('error ' + show(v)), true);
  const full = Object.assign({callback: ok, error: err, __VELORO_INVOKE_KEY__: window.KEY, payload: {}}, message);
  window.ipc.postMessage(JSON.stringify(full));
  setTimeout(() => resolve('no answer'), 2000);
});
window.postRaw = async (text) => {
  const before = window.consoleErrors.length;
  window.ipc.postMessage(text);
  await new Promise(r => setTimeout(r, 300));
  return window.consoleErrors.slice(before).join(' / ') || 'no console error';
};
0)";

// Sends one call per reply form and prints what the page's callback received. The prefix "ok" or
// "error" shows which of the two callback ids was run.
TEST(FallbackRoad, RepliesByCallbackScriptAndReplyChannel) {
  IpcAppOptions options;
  options.granted.push_back("plugin:nope|x");  // past the access check, to the router
  auto result = run_ipc_scenario([](PageDriver& page) {
    // Has to come before the first call, since the scripts below use window.call and window.show.
    page.evaluate(kHelpers);
    auto call = [&](const char* name, const std::string& message) {
      say("%s: %s", name, page.run_async("return await call(" + message + ")").c_str());
    };
    // With this flag the reply is evaluated as a callback script; without it the tests expect the
    // reply channel. Raw bytes show the difference: [0,1,2] as a JSON array in the script form, an
    // ArrayBuffer by channel.
    const std::string blocked = "options: {customProtocolIpcBlocked: true}";
    call("number", "{cmd: 'plugin:probe|answer', " + blocked + "}");
    call("object, scheme blocked", "{cmd: 'plugin:probe|echo', payload: {a: [1]}, " + blocked + "}");
    call("object by channel", "{cmd: 'plugin:probe|echo', payload: {a: [2]}}");
    call("big object by channel", "{cmd: 'plugin:probe|sized_json', payload: {size: 20000}}");
    call("raw, scheme blocked", "{cmd: 'plugin:probe|sized_raw', payload: {size: 3}, " + blocked + "}");
    call("raw by channel", "{cmd: 'plugin:probe|sized_raw', payload: {size: 4}}");
    call("failure", "{cmd: 'plugin:probe|fail', " + blocked + "}");
    call("no plugin", "{cmd: 'plugin:nope|x'}");
    // The probe command returns the headers it saw, which shows that headers given in the message
    // options reach the command.
    call("option headers", "{cmd: 'plugin:probe|headers', options: {headers: {'Veloro-Channel-Id': '5'}}}");
    // An unknown top-level field is ignored, whereas a repeated known one is refused, as the next
    // test shows.
    call("extra key", "{cmd: 'plugin:probe|answer', extra: 1, " + blocked + "}");
    // The first two sizes lie on either side of the switch from literal to JSON.parse, and the
    // third is far beyond it. The printed length is the size plus 3 for "ok ", so 10240 gives
    // 10243. The slice of 12 characters is that prefix and the first nine of the object.
    for (size_t size : {10240, 10241, 300000}) {
      say("object of %zu: %s", size,
          page.run_async("const r = await call({cmd: 'plugin:probe|sized_json', payload: {size: " +
                         std::to_string(size) + "}, " + blocked +
                         "}); return r.length + ' ' + r.slice(0, 12)")
              .c_str());
    }
    // Repeated payload keys are the payload's business: the last one wins.
    say("payload repeats a key: %s",
        page.run_async("const I = window.__VELORO_INTERNALS__; return await new Promise(resolve => {"
                       "const ok = I.transformCallback(v => resolve('ok ' + JSON.stringify(v)), true);"
                       "window.ipc.postMessage('{\"cmd\":\"plugin:probe|echo\",\"callback\":' + ok + ',\"error\":1,"
                       "\"payload\":{\"a\":1,\"a\":2},\"options\":{\"customProtocolIpcBlocked\":true},"
                       "\"__VELORO_INVOKE_KEY__\":\"' + KEY + '\"}'); setTimeout(() => resolve('no answer'), 2000)})")
            .c_str());
  }, options);
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  for (const char* line : {
           "number: ok 42",
           "object, scheme blocked: ok {\"a\":[1]}",
           "object by channel: ok {\"a\":[2]}",
           "raw, scheme blocked: ok [0,1,2]",
           "raw by channel: ok bytes 0,1,2,3",
           "failure: error {\"code\":7}",
           "no plugin: error \"plugin nope not found\"",
           "option headers: ok {\"Veloro-Channel-Id\":\"5\"}",
           "extra key: ok 42",
           "object of 10240: 10243 ok {\"p\":\"xxx",
           "object of 10241: 10244 ok {\"p\":\"xxx",
           "object of 300000: 300003 ok {\"p\":\"xxx",
           "payload repeats a key: ok {\"a\":2}",
       }) {
    EXPECT_TRUE(has_line(result, line)) << line << "\n" << result.out;
  }
  // Checks the start of the reply only, because the full line would hold a 20000-byte object.
  EXPECT_NE(result.out.find("big object by channel: ok {\"p\":\"xxxx"), std::string::npos) << result.out;
}

// Each case spoils one thing in a message and expects the reader's complaint among the page's
// console errors. The wording depends on the kind of mistake: a string as callback is an invalid
// type, while -1 is an integer outside the u32 range and so an invalid value.
TEST(FallbackRoad, UnreadableMessagesWriteToThePageConsoleAndGetNoReply) {
  auto result = run_ipc_scenario([](PageDriver& page) {
    page.evaluate(kHelpers);
    // Takes a JavaScript expression rather than finished text, so the page itself can insert KEY
    // while building the message.
    auto raw = [&](const char* name, const std::string& text_expression) {
      say("%s: %s", name, page.run_async("return await postRaw(" + text_expression + ")").c_str());
    };
    // Puts braces around fields that are already JavaScript expressions. Three layers of quoting
    // meet here: the C++ string, the single-quoted JavaScript string and the JSON inside it.
    auto message = [](const std::string& fields) {
      return "'{' + " + fields + " + '}'";
    };
    const std::string ids = "'\"callback\":1,\"error\":2,'";
    const std::string key = "'\"__VELORO_INVOKE_KEY__\":\"' + KEY + '\"'";
    raw("missing payload", message("'\"cmd\":\"plugin:probe|answer\",' + " + ids + " + " + key));
    raw("missing cmd", message(ids + " + '\"payload\":{},' + " + key));
    raw("missing key", message("'\"cmd\":\"x\",' + " + ids + " + '\"payload\":{}'"));
    raw("repeated cmd", message("'\"cmd\":\"a\",\"cmd\":\"b\",' + " + ids + " + '\"payload\":{},' + " + key));
    // Repeats are refused inside options as well, unlike inside payload, where the last value
    // wins.
    raw("repeated option", message("'\"cmd\":\"a\",' + " + ids +
                                   " + '\"payload\":{},\"options\":{\"headers\":{},\"headers\":{}},' + " + key));
    raw("callback not a number", message("'\"cmd\":\"a\",\"callback\":\"1\",\"error\":2,\"payload\":{},' + " + key));
    raw("negative callback", message("'\"cmd\":\"a\",\"callback\":-1,\"error\":2,\"payload\":{},' + " + key));
    raw("cmd not a string", message("'\"cmd\":5,' + " + ids + " + '\"payload\":{},' + " + key));
    raw("not JSON", "'nope'");
    raw("not an object", "'[1]'");
    raw("header name with a space",
        message("'\"cmd\":\"a\",' + " + ids + " + '\"payload\":{},\"options\":{\"headers\":{\"bad name\":\"v\"}},' + " +
                key));
    // Each layer removes one level of backslashes: C++ leaves \\r\\n, JavaScript turns that into
    // \r\n, and the JSON reader makes a real carriage return and line feed of it. The header check
    // therefore sees an actual line break.
    raw("header value with a line break",
        message("'\"cmd\":\"a\",' + " + ids +
                " + '\"payload\":{},\"options\":{\"headers\":{\"X-A\":\"1\\\\r\\\\nX-B: 2\"}},' + " + key));
    raw("header value not a string",
        message("'\"cmd\":\"a\",' + " + ids + " + '\"payload\":{},\"options\":{\"headers\":{\"X-A\":1}},' + " + key));
    raw("blocked flag not a boolean",
        message("'\"cmd\":\"a\",' + " + ids + " + '\"payload\":{},\"options\":{\"customProtocolIpcBlocked\":1},' + " +
                key));
    // The message also lacks the callback, error and key fields, yet the depth is what gets
    // reported, so the limit applies before missing fields are noticed.
    raw("nested too deep", "'{\"cmd\":\"a\",\"payload\":' + '['.repeat(300) + ']'.repeat(300) + '}'");
  });
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  for (const char* line : {
           "missing payload: missing field `payload`",
           "missing cmd: missing field `cmd`",
           "missing key: missing field `__VELORO_INVOKE_KEY__`",
           "repeated cmd: duplicate field `cmd`",
           "repeated option: duplicate field `headers`",
           "callback not a number: invalid type: string \"1\", expected u32",
           "negative callback: invalid value: integer `-1`, expected u32",
           "cmd not a string: invalid type: integer `5`, expected a string",
           "not an object: invalid type: sequence, expected struct Message",
           "header name with a space: invalid header `bad name` `v`",
           "header value with a line break: invalid header `X-A` `1\r\nX-B: 2`",
           "header value not a string: invalid type: integer `1`, expected a string",
           "blocked flag not a boolean: invalid type: integer `1`, expected a boolean",
           "nested too deep: recursion limit exceeded",
       }) {
    // Searches the whole output instead of single lines, because the expected text for the broken
    // header value contains a line break itself.
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
  EXPECT_NE(result.out.find("not JSON: parse error at line 1, column 2: syntax error while parsing value - invalid "
                            "literal; last read: 'no'"),
            std::string::npos)
      << result.out;
}

// Sends a call with a changed key and then one with the right key, so it also shows that a refused
// message does not stop the road from working.
TEST(FallbackRoad, WrongKeyGetsNoAnswerAndOneLineWithoutTheKey) {
  auto result = run_ipc_scenario([](PageDriver& page) {
    page.evaluate(kHelpers);
    // Passes the key to the test through stderr, where the loop below picks it up by its marker.
    std::fprintf(stderr, "KEY:%s\n", page.key().c_str());
    // Dropping the first character and appending one keeps the length at 20, so the refusal cannot
    // rest on length. "no answer" is the text of the two-second timeout in call.
    say("wrong key: %s",
        page.run_async("return await call({cmd: 'plugin:probe|answer', __VELORO_INVOKE_KEY__: KEY.slice(1) + 'x', "
                       "options: {customProtocolIpcBlocked: true}})")
            .c_str());
    say("right key: %s",
        page.run_async("return await call({cmd: 'plugin:probe|answer', options: {customProtocolIpcBlocked: true}})")
            .c_str());
  });
  ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
  EXPECT_TRUE(has_line(result, "wrong key: no answer")) << result.out;
  EXPECT_TRUE(has_line(result, "right key: ok 42")) << result.out;
  std::string key;
  int reports = 0;
  // The report must equal the whole line, so one with anything appended would not be counted.
  // substr(4) cuts off the "KEY:" marker.
  for (const auto& line : lines(result.err)) {
    if (line.starts_with("KEY:")) key = line.substr(4);
    if (line == "bad __VELORO_INVOKE_KEY__ value received in ipc message") ++reports;
  }
  EXPECT_EQ(reports, 1) << result.err;
  // An empty key would mean that the marker line was not found in the output.
  ASSERT_EQ(key.size(), 20u);
  EXPECT_EQ(result.err.find(key), result.err.find("KEY:") + 4) << result.err;
}

}  // namespace
}  // namespace veloro::test
