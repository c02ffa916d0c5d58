// The application's channel interceptor on a real page: it is offered every
// message of a channel with its channel id, number and body, JSON or raw; a
// message it takes never reaches the page, and the others arrive in order
// with their own numbers, the end record counting every message sent. The
// next inline record names the numbers taken, so that the page API's channel,
// which restores the order by number, neither stalls nor loses its end.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../core/hook_app_fixture.hpp"
#include "ipc/call.hpp"
#include "ipc/channels/channel.hpp"

namespace veloro::test {
namespace {

using namespace std::chrono_literals;

[[noreturn]] void intercepted_stream() {
  auto log = std::make_shared<HookLog>();
  AppBuilder builder = app_builder();
  builder.register_uri_scheme_protocol("hooktest", titled_pages());
  builder.channel_interceptor([log](const Webview& webview, uint32_t id, uint64_t index, const ChannelMessageView& body) {
    std::string seen;
    if (const auto* json = std::get_if<std::string_view>(&body)) {
      seen = "json " + std::string(*json);
    } else {
      const auto& bytes = std::get<std::span<const uint8_t>>(body);
      seen = "raw " + std::to_string(bytes.size()) + " bytes, last " + std::to_string(bytes.back());
    }
    bool take = seen.find("secret") != std::string::npos || seen.starts_with("raw 2000");
    log->add("offered " + webview.label() + " " + std::to_string(id) + " " + std::to_string(index) + " " + seen +
             (take ? " taken" : ""));
    return take;
  });
  // An application command: local pages may call it without a grant.
  builder.invoke_handler([](CommandCall& call) {
    if (call.command() != "stream") return false;
    const auto* body = std::get_if<nlohmann::json>(&call.body());
    auto channel =
        ipc::Channel::from_argument(call.webview(), body ? body->value("onMessage", nlohmann::json()) : nullptr);
    if (!channel) {
      call.resolver().reject(channel.error());
      return true;
    }
    (void)channel->send_json("first");
    (void)channel->send_json("secret");
    (void)channel->send_bytes(ipc::Bytes(3, 7));
    (void)channel->send_bytes(ipc::Bytes(2000, 9));  // parked were it sent
    (void)channel->send_json(nlohmann::json{{"last", true}});
    call.resolver().resolve(nullptr);
    return true;  // the last holder goes here: the end record follows
  });

  // The page API's channel object too, as an application with the global
  // API object has it: it restores the order by number.
  Context context = make_context({hook_window("main", "stream")});
  context.config.with_global_api = true;
  std::ifstream core_script(VELORO_PAGE_API_CORE_SCRIPT);
  context.global_api_scripts = {std::string(std::istreambuf_iterator<char>(core_script), {})};

  run_hook_app(std::move(builder), std::move(context), [log](const AppHandle& app) {
    auto page = hook_page(app, "main", "stream");
    if (!page) return hook_line("the page never loaded");
    std::string records = page->run_async(R"(
      const records = [];
      await new Promise((resolve) => {
        const id = window.__VELORO_INTERNALS__.transformCallback((record) => {
          records.push((record.end ? 'end ' + record.index
            : record.index + ' ' + (record.message instanceof ArrayBuffer
                ? 'buffer ' + record.message.byteLength : JSON.stringify(record.message)))
            + (record.skipped ? ' skipped ' + record.skipped.join(',') : ''));
          if (record.end) resolve();
        });
        window.__VELORO_INTERNALS__.invoke('stream', { onMessage: '__CHANNEL__:' + id });
      });
      return records.join('|');
    )", 30s);
    hook_line("page heard " + records);
    for (const auto& line : log->all()) hook_line(line);

    // The stream read through the page API ends although numbers 1 and 3
    // never arrive.
    std::string messages = page->run_async(R"(
      const channel = new window.__VELORO__.core.Channel();
      window.__VELORO_INTERNALS__.invoke('stream', { onMessage: channel });
      const messages = [];
      for await (const message of channel) {
        messages.push(message instanceof ArrayBuffer ? 'buffer ' + message.byteLength : JSON.stringify(message));
      }
      return messages.join('|') + (channel.closed ? '|closed' : '');
    )", 30s);
    hook_line("page API heard " + messages);
  });
}

TEST(ChannelInterceptor, ATakenMessageNeverReachesThePageAndTheOthersKeepTheirOrder) {
  auto result = run_scenario(intercepted_stream, 90s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  auto out = lines(result.out);
  // The end record follows the last message: once the page has it, every
  // message it would ever hear has arrived.
  // Records that follow a taken number say so, for pages that restore the
  // order by number.
  EXPECT_NE(std::find(out.begin(), out.end(), "page heard 0 \"first\"|2 buffer 3 skipped 1|4 {\"last\":true} skipped 3|end 5"), out.end())
      << result.out << result.err;
  EXPECT_NE(std::find(out.begin(), out.end(), "page API heard \"first\"|buffer 3|{\"last\":true}|closed"), out.end())
      << result.out << result.err;

  // Every message was offered, in order, with the body it carried.
  std::vector<std::string> offered;
  for (const auto& line : out) {
    if (line.starts_with("offered ")) offered.push_back(line);
  }
  ASSERT_EQ(offered.size(), 5u) << result.out;
  std::string channel = offered[0].substr(std::string("offered main ").size());
  channel = channel.substr(0, channel.find(' '));
  const std::string prefix = "offered main " + channel + " ";
  EXPECT_EQ(offered, (std::vector<std::string>{prefix + "0 json \"first\"", prefix + "1 json \"secret\" taken",
                                               prefix + "2 raw 3 bytes, last 7", prefix + "3 raw 2000 bytes, last 9 taken",
                                               prefix + "4 json {\"last\":true}"}))
      << result.out;
}

}  // namespace
}  // namespace veloro::test
