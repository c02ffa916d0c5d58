// Channel messages and events sent in one turn of the loop reach the page
// as they did one evaluation each: every one, in order, and a listener that
// throws stops nothing after it.
#include <gtest/gtest.h>

#include "core/events/listener_registry.hpp"
#include "ipc/channels/channel.hpp"
#include "ipc_page_fixture.hpp"

namespace veloro::test {
namespace {

// An application whose command `command` takes a channel and, in one go on
// the main thread, lets `send` push channel messages and events to the page.
IpcAppOptions pushing_app(const std::string& command,
                          std::function<void(CommandCall&, const ipc::Channel&, ListenerRegistry&)> send) {
  IpcAppOptions options;
  options.granted.push_back(command);
  options.granted.push_back("plugin:event|listen");
  options.invoke_handler = [command, send](CommandCall& call) {
    if (call.command() != command) return false;
    auto channel = ipc::args::required<ipc::Channel>(call, "channel", [&](const nlohmann::json& value) {
      return ipc::Channel::from_argument(call.webview(), value);
    });
    if (!channel) {
      call.resolver().reject("bad arguments");
      return true;
    }
    send(call, *channel, call.webview().app_handle().manager().listeners());
    call.resolver().resolve(nullptr);
    return true;
  };
  return options;
}

TEST(CoalescedScripts, MessagesAndEventsOfOneTurnArriveInOrderPastThrowingListeners) {
  // Interleaves, in one command on the main thread, a channel message and
  // an event for each number.
  IpcAppOptions options = pushing_app("burst", [](CommandCall& call, const ipc::Channel& channel, ListenerRegistry& listeners) {
    auto count = ipc::args::required<uint32_t>(call, "count");
    for (uint32_t i = 0; count && i < *count; ++i) {
      (void)channel.send_json(i);
      (void)listeners.emit_json("tick", i);
    }
  });
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        say("outcome %s", page.run_async(R"(
          const I = window.__VELORO_INTERNALS__
          const log = []
          // Both listeners throw now and then; what follows must still run.
          const channel = I.transformCallback((m) => {
            if (m.end) return
            log.push('c' + m.message)
            if (m.message % 3 === 0) throw new Error('channel listener throws')
          })
          await I.invoke('plugin:event|listen', {event: 'tick', target: {kind: 'Any'},
            handler: I.transformCallback((e) => { log.push('t' + e.payload); if (e.payload % 2) throw new Error('event listener throws') })})
          await I.invoke('burst', {channel: '__CHANNEL__:' + channel, count: 500})
          await new Promise((resolve) => {
            const deadline = performance.now() + 20000
            const check = () => (log.length >= 1000 || performance.now() > deadline ? resolve() : setTimeout(check, 5))
            check()
          })
          const expected = []
          for (let i = 0; i < 500; i++) expected.push('c' + i, 't' + i)
          const wrong = expected.findIndex((entry, i) => log[i] !== entry)
          return log.length === 1000 && wrong === -1 ? 'all in order'
            : log.length + ' entries, first difference at ' + wrong + ': ' + log.slice(Math.max(0, wrong - 2), wrong + 3).join(',')
        )").c_str());
      },
      options);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(has_line(result, "outcome all in order")) << result.out << result.err;
}

// Values that are delicate to carry (quotes, backslashes, line and
// paragraph separators, a closing script tag, pretty-printed text, a
// "__proto__" key, escapes, raw bytes among JSON): the page gets each as
// the framework's script for it would give it, in order.
TEST(CoalescedScripts, DelicateValuesArriveAsTheirScriptsWouldGiveThem) {
  static const std::vector<std::string> texts = {
      R"("it's a \"quote\" and a back\\slash")",
      R"({"text":"line\nbreak\ttab","u":"\u00e9"})",
      "\"caf\xc3\xa9 \xe2\x80\xa8 \xe2\x80\xa9 sep\"",
      "{\n  \"pretty\": [1, 2.5, -0, true, null, 12345678901234567890],\r\n  \"nested\": {\"a\": []}\n}",
      R"("</script><!--")",
      // Written in script, this key sets the prototype: {"y":2} with x inherited.
      R"({"__proto__":{"x":1},"y":2})",
  };
  IpcAppOptions options = pushing_app("values", [](CommandCall&, const ipc::Channel& channel, ListenerRegistry& listeners) {
    for (const std::string& text : texts) {
      (void)channel.send(ipc::JsonText{text});
      (void)listeners.emit("tick", text);
      // The same value as the JSON library writes it, which is not checked again.
      (void)channel.send_json(nlohmann::json::parse(text));
      (void)listeners.emit_json("tick", nlohmann::json::parse(text));
    }
    (void)channel.send_bytes({1, 2, 255});
  });
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        say("outcome %s", page.run_async(R"(
          const texts = )" + nlohmann::json(texts).dump() + R"(
          const I = window.__VELORO_INTERNALS__
          const seen = (v) => v instanceof ArrayBuffer ? 'bytes ' + new Uint8Array(v).join(',')
            : JSON.stringify(v) + (v && v.x === 1 && !Object.prototype.hasOwnProperty.call(v, 'x') ? ' inherits x' : '')
          const log = []
          const channel = I.transformCallback((m) => { if (!m.end) log.push('c ' + seen(m.message)) })
          await I.invoke('plugin:event|listen', {event: 'tick', target: {kind: 'Any'},
            handler: I.transformCallback((e) => log.push('e ' + seen(e.payload)))})
          await I.invoke('values', {channel: '__CHANNEL__:' + channel})
          // The JSON library writes an object's keys in sorted order.
          const sorted = (v) => v && typeof v === 'object' && !Array.isArray(v)
            ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, sorted(v[k])])) : v
          const expected = []
          for (const text of texts) {
            const proto = text.includes('__proto__')
            const value = proto ? '{"y":2} inherits x' : JSON.stringify(JSON.parse(text))
            const written = proto ? value : JSON.stringify(sorted(JSON.parse(text)))
            expected.push('c ' + value, 'e ' + value, 'c ' + written, 'e ' + written)
          }
          expected.push('c bytes 1,2,255')
          await new Promise((resolve) => {
            const deadline = performance.now() + 20000
            const check = () => (log.length >= expected.length || performance.now() > deadline ? resolve() : setTimeout(check, 5))
            check()
          })
          const wrong = expected.findIndex((entry, i) => log[i] !== entry)
          return log.length === expected.length && wrong === -1 ? 'all as written'
            : log.length + ' entries, first difference at ' + wrong + ': got ' + log[wrong] + ', wanted ' + expected[wrong]
        )").c_str());
      },
      options);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_TRUE(has_line(result, "outcome all as written")) << result.out << result.err;
}

}  // namespace
}  // namespace veloro::test
