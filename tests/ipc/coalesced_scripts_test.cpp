// Channel messages and events sent in one turn of the loop reach the page
// as they did one evaluation each: every one, in order, and a listener that
// throws stops nothing after it.
#include <gtest/gtest.h>

#include "core/events/listener_registry.hpp"
#include "ipc/channels/channel.hpp"
#include "ipc_page_fixture.hpp"

namespace veloro::test {
namespace {

// Checks that channel messages and events sent alternately by one native command reach the page
// complete and in order. The `burst` command sends each number on the channel and then as a `tick`
// event, and the page's two callbacks append "c" and "t" entries to one shared log, which
// therefore shows the order across both routes. The page has to register its event listener before
// it invokes `burst`, or early ticks would be missed.
TEST(CoalescedScripts, MessagesAndEventsOfOneTurnArriveInOrderPastThrowingListeners) {
  IpcAppOptions options;
  options.granted.push_back("burst");
  options.granted.push_back("plugin:event|listen");
  // Interleaves, in one command on the main thread, a channel message and
  // an event for each number.
  options.invoke_handler = [](CommandCall& call) {
    if (call.command() != "burst") return false;
    auto channel = ipc::args::required<ipc::Channel>(call, "channel", [&](const nlohmann::json& value) {
      return ipc::Channel::from_argument(call.webview(), value);
    });
    auto count = ipc::args::required<uint32_t>(call, "count");
    if (!channel || !count) {
      // A rejected call has been answered, so the handler still returns true, as it does after
      // resolving.
      call.resolver().reject("bad arguments");
      return true;
    }
    auto& listeners = call.webview().app_handle().manager().listeners();
    for (uint32_t i = 0; i < *count; ++i) {
      (void)channel->send_json(i);
      (void)listeners.emit_json("tick", i);
    }
    call.resolver().resolve(nullptr);
    return true;
  };
  auto result = run_ipc_scenario(
      [](PageDriver& page) {
        // Each callback logs before it throws, so a throwing entry still counts: for 3 both throw,
        // yet c3 and t3 are expected. 500 numbers make 1000 entries. The page polls for them for
        // up to 20 seconds, then reports the first position that differs.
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

}  // namespace
}  // namespace veloro::test
