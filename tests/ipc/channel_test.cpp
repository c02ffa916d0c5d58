// Channels: message numbering, inline and parked bodies, the end record,
// channel references and the fetch command.
//
// Most cases send into a recording script sink instead of a webview: what a
// channel does is produce script text and park bodies, and both are visible
// there. The fetch through a real page is in ChannelInWebview below.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "core/app_manager.hpp"
#include "ipc/channels/channel.hpp"
#include "ipc/channels/channel_fetch.hpp"
#include "ipc/channels/channel_reference.hpp"
#include "ipc/channels/channel_scripts.hpp"
#include "plugins/builtins.hpp"
#include "runtime/webview/webview_dispatcher.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"

namespace veloro::ipc {
namespace {

// A stand-in for a webview's script evaluation that records every script.
struct ScriptLog {
  std::mutex mutex;
  std::vector<std::string> scripts;
  bool fail = false;

  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return scripts;
  }
  std::string last() {
    std::lock_guard lock(mutex);
    return scripts.empty() ? "" : scripts.back();
  }
};

const ChannelOwner kMain{"main", 1};

ChannelTarget recording_target(const std::shared_ptr<ScriptLog>& log, const ChannelDataIpcQueue& queue,
                               ChannelOwner owner = kMain) {
  return ChannelTarget{std::move(owner),
                       [log](std::string script) -> Result<void> {
                         std::lock_guard lock(log->mutex);
                         if (log->fail) return std::unexpected(Error::runtime("webview gone"));
                         log->scripts.push_back(std::move(script));
                         return {};
                       },
                       queue};
}

// The data id a fetch script asks for.
uint32_t data_id_in(const std::string& script) {
  std::smatch match;
  static const std::regex header("'Veloro-Channel-Id': '([0-9]+)'");
  if (!std::regex_search(script, match, header)) return UINT32_MAX;
  return static_cast<uint32_t>(std::stoul(match[1]));
}

std::string json_string_of_size(size_t size) { return "\"" + std::string(size - 2, 'a') + "\""; }

Bytes bytes_of_size(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 256);
  return bytes;
}

std::string fetch_script(uint32_t id, uint32_t data_id, const std::string& then) {
  return "window.__VELORO_INTERNALS__.invoke('plugin:__VELORO_CHANNEL__|fetch', null, { headers: { "
         "'Veloro-Channel-Id': '" +
         std::to_string(data_id) + "' } }).then((response) => window.__VELORO_INTERNALS__.runCallback(" +
         std::to_string(id) + ", " + then + ")).catch(console.error)";
}

TEST(Channel, MessagesAreNumberedFromZero) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  {
    Channel channel(recording_target(log, queue), 7);
    ASSERT_TRUE(channel.send_json(1));
    ASSERT_TRUE(channel.send_json("two"));
    ASSERT_TRUE(channel.send_json(nlohmann::json{{"three", 3}}));
  }
  auto scripts = log->all();
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_EQ(scripts[0], "window.__VELORO_INTERNALS__.runCallback(7, { message: 1, index: 0 })");
  EXPECT_EQ(scripts[1], "window.__VELORO_INTERNALS__.runCallback(7, { message: \"two\", index: 1 })");
  EXPECT_EQ(scripts[2], "window.__VELORO_INTERNALS__.runCallback(7, { message: {\"three\":3}, index: 2 })");
  EXPECT_EQ(scripts[3], "window.__VELORO_INTERNALS__.runCallback(7, { end: true, index: 3 })");
}

TEST(Channel, TheEndRecordWaitsForTheLastHolder) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  std::optional<Channel> first(Channel(recording_target(log, queue), 12));
  std::optional<Channel> copy = first;
  ASSERT_TRUE(first->send_json(nullptr));
  ASSERT_TRUE(copy->send_json(nullptr));
  first.reset();
  EXPECT_EQ(log->all().size(), 2u) << "a copy still holds the channel";
  ASSERT_TRUE(copy->send_json(nullptr));
  copy.reset();
  EXPECT_EQ(log->last(), "window.__VELORO_INTERNALS__.runCallback(12, { end: true, index: 3 })");
}

TEST(Channel, JsonUpTo8191BytesIsInlineAndLargerIsParked) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 3);

  std::string inline_text = json_string_of_size(8191);
  ASSERT_TRUE(channel.send(JsonText{inline_text}));
  EXPECT_EQ(log->last(), "window.__VELORO_INTERNALS__.runCallback(3, { message: " + inline_text + ", index: 0 })");
  EXPECT_EQ(queue.size(), 0u);

  std::string parked_text = json_string_of_size(8192);
  ASSERT_TRUE(channel.send(JsonText{parked_text}));
  uint32_t data_id = data_id_in(log->last());
  EXPECT_EQ(log->last(), fetch_script(3, data_id, "{ message: response, index: 1 }"));
  EXPECT_EQ(log->last().find(parked_text), std::string::npos) << "the body never travels in the script";

  std::string header = std::to_string(data_id);
  CallReply reply = fetch_channel_data(queue, kMain, &header);
  auto* success = std::get_if<CallSuccess>(&reply);
  ASSERT_NE(success, nullptr);
  ASSERT_TRUE(std::holds_alternative<JsonText>(success->body));
  EXPECT_EQ(std::get<JsonText>(success->body).text, parked_text);
}

TEST(Channel, RawShorterThan1024BytesIsInlineAndLongerIsParked) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 4);

  ASSERT_TRUE(channel.send_bytes(bytes_of_size(1023)));
  std::string array;
  for (size_t i = 0; i < 1023; ++i) array += (i ? "," : "") + std::to_string(i % 256);
  EXPECT_EQ(log->last(),
            "window.__VELORO_INTERNALS__.runCallback(4, { message: new Uint8Array([" + array + "]).buffer, index: 0 })");

  ASSERT_TRUE(channel.send_bytes(bytes_of_size(1024)));
  uint32_t data_id = data_id_in(log->last());
  EXPECT_EQ(log->last(), fetch_script(4, data_id, "{ message: response, index: 1 }"));
  std::string header = "+" + std::to_string(data_id);
  CallReply reply = fetch_channel_data(queue, kMain, &header);
  auto* success = std::get_if<CallSuccess>(&reply);
  ASSERT_NE(success, nullptr);
  EXPECT_EQ(std::get<Bytes>(success->body), bytes_of_size(1024));
}

TEST(Channel, EmptyRawBodyIsAnEmptyBuffer) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 4);
  ASSERT_TRUE(channel.send_bytes({}));
  EXPECT_EQ(log->last(), "window.__VELORO_INTERNALS__.runCallback(4, { message: new Uint8Array([]).buffer, index: 0 })");
}

TEST(Channel, JsonTextThatIsNotJsonIsRefusedBeforeItBecomesScript) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 5);
  auto sent = channel.send(JsonText{"1); alert(document.cookie"});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().kind(), ErrorKind::Json);
  EXPECT_TRUE(log->all().empty());
}

TEST(Channel, AFailedEvaluationIsReturnedAndTheParkedBodyStays) {
  auto log = std::make_shared<ScriptLog>();
  log->fail = true;
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 6);
  auto inline_sent = channel.send_json(1);
  ASSERT_FALSE(inline_sent);
  EXPECT_EQ(inline_sent.error().message(), "runtime error: webview gone");
  ASSERT_FALSE(channel.send_bytes(bytes_of_size(4096)));
  EXPECT_EQ(queue.size(), 1u);
}

TEST(Channel, ConcurrentSendersGetDistinctNumbers) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  {
    Channel channel(recording_target(log, queue), 8);
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
      senders.emplace_back([channel] {
        for (int i = 0; i < 250; ++i) (void)channel.send_json(i);
      });
    }
    for (auto& sender : senders) sender.join();
  }
  auto scripts = log->all();
  ASSERT_EQ(scripts.size(), 1001u);
  std::set<int> indices;
  static const std::regex index(", index: ([0-9]+) \\}\\)$");
  for (size_t i = 0; i + 1 < scripts.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(scripts[i], match, index)) << scripts[i];
    indices.insert(std::stoi(match[1]));
  }
  EXPECT_EQ(indices.size(), 1000u);
  EXPECT_EQ(*indices.begin(), 0);
  EXPECT_EQ(*indices.rbegin(), 999);
  EXPECT_EQ(scripts.back(), "window.__VELORO_INTERNALS__.runCallback(8, { end: true, index: 1000 })");
}

TEST(ReplyChannel, TheCallbackReceivesTheDataItselfAndNoEndRecord) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  ChannelTarget target = recording_target(log, queue);
  ASSERT_TRUE(send_to_callback(target, 9, JsonText{"{\"a\":1}"}));
  EXPECT_EQ(log->last(), "window.__VELORO_INTERNALS__.runCallback(9, {\"a\":1})");
  ASSERT_TRUE(send_to_callback(target, 9, Bytes{1, 2, 3}));
  EXPECT_EQ(log->last(), "window.__VELORO_INTERNALS__.runCallback(9, new Uint8Array([1,2,3]).buffer)");
  std::string large = "[" + std::string(9000, '1') + "]";
  ASSERT_TRUE(send_to_callback(target, 9, JsonText{large}));
  uint32_t data_id = data_id_in(log->last());
  EXPECT_EQ(log->last(), fetch_script(9, data_id, "response"));
  EXPECT_EQ(log->all().size(), 3u);

  std::string header = std::to_string(data_id);
  CallReply reply = fetch_channel_data(queue, kMain, &header);
  ASSERT_TRUE(std::holds_alternative<CallSuccess>(reply));
  EXPECT_EQ(std::get<JsonText>(std::get<CallSuccess>(reply).body).text, large);
}

// --- Data ids ---

// Runs in a process of its own (started by the case below), so that nothing
// has taken a data id before it.
TEST(ChannelDataIds, DISABLED_FirstParkedBodiesOfThisProcess) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 1);
  (void)channel.send_bytes(bytes_of_size(2048));
  uint32_t first = data_id_in(log->last());
  (void)channel.send(JsonText{json_string_of_size(10000)});
  uint32_t second = data_id_in(log->last());
  std::printf("data ids %u %u\n", first, second);
}

TEST(ChannelDataIds, TheFirstParkedBodyOfTheProcessTakesId0ThenId1) {
  auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto result = test::run_program(
      self, {"--gtest_also_run_disabled_tests", "--gtest_filter=ChannelDataIds.DISABLED_FirstParkedBodiesOfThisProcess"});
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_NE(result.out.find("data ids 0 1\n"), std::string::npos) << result.out;
}

TEST(ChannelDataIds, CopiesOfTheQueueShareItsEntriesAndInsertReplaces) {
  ChannelDataIpcQueue queue;
  ChannelDataIpcQueue copy = queue;
  copy.insert(77, kMain, JsonText{"1"});
  copy.insert(77, kMain, JsonText{"2"});
  EXPECT_EQ(queue.size(), 1u);
  auto body = queue.take(77, kMain);
  ASSERT_TRUE(body);
  EXPECT_EQ(std::get<JsonText>(*body).text, "2");
}

// --- Fetch ---

TEST(ChannelFetch, EachBodyIsFetchedOnce) {
  ChannelDataIpcQueue queue;
  uint32_t id = queue.park(kMain, JsonText{"[1,2]"});
  std::string header = std::to_string(id);
  EXPECT_TRUE(std::holds_alternative<CallSuccess>(fetch_channel_data(queue, kMain, &header)));
  CallReply second = fetch_channel_data(queue, kMain, &header);
  ASSERT_TRUE(std::holds_alternative<CallFailure>(second));
  EXPECT_EQ(std::get<CallFailure>(second).value, "data not found");
}

TEST(ChannelFetch, UnusableHeadersAreMissingChannelIds) {
  ChannelDataIpcQueue queue;
  CallReply absent = fetch_channel_data(queue, kMain, nullptr);
  EXPECT_EQ(std::get<CallFailure>(absent).value, "missing channel id header");
  for (std::string header : {"", "+", "abc", "-1", " 1", "1 ", "4294967296", "0x10", "1.0"}) {
    CallReply reply = fetch_channel_data(queue, kMain, &header);
    ASSERT_TRUE(std::holds_alternative<CallFailure>(reply)) << header;
    EXPECT_EQ(std::get<CallFailure>(reply).value, "missing channel id header") << header;
  }
  std::string unknown = "4294967295";
  EXPECT_EQ(std::get<CallFailure>(fetch_channel_data(queue, kMain, &unknown)).value, "data not found");
}

TEST(ChannelFetch, AnotherWebviewCannotFetchABodyParkedForThisOne) {
  ChannelDataIpcQueue queue;
  uint32_t id = queue.park(kMain, JsonText{"\"secret\""});
  std::string header = std::to_string(id);
  // Another webview, and a later webview that reuses the label.
  for (const ChannelOwner& other : {ChannelOwner{"other", 2}, ChannelOwner{"main", 9}}) {
    CallReply refused = fetch_channel_data(queue, other, &header);
    ASSERT_TRUE(std::holds_alternative<CallFailure>(refused));
    EXPECT_EQ(std::get<CallFailure>(refused).value, "data not found") << "the same answer as an unknown id";
  }
  CallReply owner = fetch_channel_data(queue, kMain, &header);
  ASSERT_TRUE(std::holds_alternative<CallSuccess>(owner)) << "a refused fetch leaves the body in place";
  EXPECT_EQ(std::get<JsonText>(std::get<CallSuccess>(owner).body).text, "\"secret\"");
}

// --- Channel references ---

TEST(ChannelReference, Forms) {
  struct Case {
    const char* text;
    std::optional<uint32_t> id;
    const char* error;
  };
  const Case cases[] = {
      {"__CHANNEL__:5", 5u, ""},
      {"__CHANNEL__:+5", 5u, ""},
      {"__CHANNEL__:0", 0u, ""},
      {"__CHANNEL__:4294967295", 4294967295u, ""},
      {"__CHANNEL__:-5", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:+", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__: 5", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:5x", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:4294967296", std::nullopt, "invalid channel ID"},
      {"5", std::nullopt, "invalid channel string"},
      {"__channel__:5", std::nullopt, "invalid channel string"},
      {" __CHANNEL__:5", std::nullopt, "invalid channel string"},
      {"", std::nullopt, "invalid channel string"},
  };
  for (const auto& c : cases) {
    auto id = parse_channel_reference(c.text);
    if (c.id) {
      ASSERT_TRUE(id) << c.text << ": " << id.error();
      EXPECT_EQ(*id, *c.id) << c.text;
    } else {
      ASSERT_FALSE(id) << c.text;
      EXPECT_EQ(id.error(), c.error) << c.text;
    }
  }
}


// --- Through real pages ---

using namespace std::chrono_literals;

// The JSON value of `script` in a webview, or nothing after `timeout`.
std::optional<std::string> evaluate(const runtime::WebviewDispatcher& webview, std::string script,
                                    std::chrono::milliseconds timeout = 5s) {
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  auto sent = webview.evaluate_script_with_callback(std::move(script),
                                                    [promise](std::string json) { promise->set_value(std::move(json)); });
  if (!sent || future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
  return future.get();
}

// Runs an async function body in the page and waits for the string it returns.
std::string run_in_page(const runtime::WebviewDispatcher& webview, const std::string& body) {
  evaluate(webview, "window.__result = undefined; (async () => {" + body +
                        "})().then((v) => { window.__result = String(v); }, (e) => { window.__result = 'threw ' + e; }); 0");
  for (int i = 0; i < 1500; ++i) {
    auto value = evaluate(webview, "window.__result === undefined ? null : window.__result");
    if (value && *value != "null") return nlohmann::json::parse(*value).get<std::string>();
    std::this_thread::sleep_for(20ms);
  }
  return "timed out";
}

// The application of the page cases: windows `main` and `other` showing a
// page of the "chantest" scheme, and two commands of the application itself
// (allowed to local pages without a grant): `stream` sends three messages on
// the channel it is given, one small, one parked JSON text, one parked raw;
// `park` parks a body for the calling webview and answers its data id.
[[noreturn]] void run_channel_app(std::function<void(const AppHandle&, const std::map<std::string, runtime::WebviewDispatcher>&)> driver) {
  AppBuilder builder = app_builder();
  builder.register_uri_scheme_protocol(
      "chantest", [](const AppHandle&, const std::string&, runtime::SchemeRequest, runtime::SchemeResponder responder) {
        std::string page = "<!doctype html><title>channel page</title>";
        responder.respond(runtime::SchemeResponse{200, {{"Content-Type", "text/html"}}, Bytes(page.begin(), page.end())});
      });
  builder.invoke_handler([](CommandCall& call) {
    if (call.command() == "stream") {
      const auto* body = std::get_if<nlohmann::json>(&call.body());
      auto channel = Channel::from_argument(call.webview(), body ? body->value("onMessage", nlohmann::json()) : nullptr);
      if (!channel) {
        call.resolver().reject(channel.error());
        return true;
      }
      (void)channel->send_json("small");
      (void)channel->send(JsonText{json_string_of_size(8192)});
      (void)channel->send_bytes(bytes_of_size(1024));
      call.resolver().resolve(nullptr);
      return true;  // the last holder goes here: the end record follows
    }
    if (call.command() == "park") {
      const auto& queue = call.webview().app_handle().state<ChannelDataIpcQueue>();
      call.resolver().resolve(queue.park(channel_owner(call.webview()), JsonText{"\"secret\""}));
      return true;
    }
    return false;
  });
  std::vector<config::WindowConfig> windows;
  for (const char* label : {"main", "other"}) {
    auto window = test::window_config(label);
    window.url = config::WebviewUrl{config::WebviewUrl::Kind::CustomProtocol, "chantest://localhost/"};
    windows.push_back(window);
  }
  auto app = builder.build(test::make_context(windows));
  if (!app) {
    std::printf("build failed: %s\n", app.error().message().c_str());
    std::fflush(stdout);
    std::_Exit(2);
  }
  std::thread thread;
  app->run([&](const AppHandle& handle, const RunEvent& event) {
    if (!std::holds_alternative<run_event::Ready>(event) || thread.joinable()) return;
    thread = std::thread([handle, driver] {
      std::map<std::string, runtime::WebviewDispatcher> pages;
      for (int i = 0; i < 1000 && pages.size() < 2; ++i) {
        for (const char* label : {"main", "other"}) {
          auto webview = handle.manager().get_webview(label);
          if (!webview || pages.contains(label)) continue;
          auto dispatcher = handle.runtime().webview(webview->window_id(), webview->id());
          if (evaluate(dispatcher, "document.title + (window.__VELORO_INTERNALS__ ? ' bridge' : '')", 1s).value_or("") ==
              "\"channel page bridge\"") {
            pages.emplace(label, dispatcher);
          }
        }
        std::this_thread::sleep_for(20ms);
      }
      if (pages.size() < 2) {
        std::printf("pages never loaded\n");
      } else {
        driver(handle, pages);
      }
      std::fflush(stdout);
      std::_Exit(0);
    });
  });
}

// In a process of its own (started below), so that its parked bodies take
// data ids 0 and 1.
TEST(ChannelInWebview, DISABLED_StreamToARealPage) {
  run_channel_app([](const AppHandle&, const std::map<std::string, runtime::WebviewDispatcher>& pages) {
    std::string outcome = run_in_page(pages.at("main"), R"(
      const records = [];
      await new Promise((resolve) => {
        const id = window.__VELORO_INTERNALS__.transformCallback((record) => {
          records.push(record);
          if (records.length === 4) resolve();
        });
        window.__VELORO_INTERNALS__.invoke('stream', { onMessage: '__CHANNEL__:' + id });
        setTimeout(resolve, 15000);
      });
      const describe = (r) => r.end ? 'end ' + r.index
        : r.index + ':' + (r.message instanceof ArrayBuffer ? 'buffer ' + r.message.byteLength + ' last ' + new Uint8Array(r.message)[1023]
        : typeof r.message === 'string' ? 'string ' + r.message.length : JSON.stringify(r.message));
      const again = async (id) => {
        try {
          await window.__VELORO_INTERNALS__.invoke('plugin:__VELORO_CHANNEL__|fetch', null, { headers: { 'Veloro-Channel-Id': id } });
          return 'fetched';
        } catch (e) {
          return 'refused ' + e;
        }
      };
      return records.map(describe).sort().join(';') + '|' + await again('0') + '|' + await again('1');
    )");
    std::printf("stream: %s\n", outcome.c_str());

    std::string parked = run_in_page(pages.at("main"), "return await window.__VELORO_INTERNALS__.invoke('park');");
    std::string fetch = "try { return 'fetched ' + JSON.stringify(await window.__VELORO_INTERNALS__.invoke("
                        "'plugin:__VELORO_CHANNEL__|fetch', null, { headers: { 'Veloro-Channel-Id': '" + parked +
                        "' } })); } catch (e) { return 'refused ' + e; }";
    std::printf("other: %s\n", run_in_page(pages.at("other"), fetch).c_str());
    std::printf("main: %s\n", run_in_page(pages.at("main"), fetch).c_str());
  });
}

TEST(ChannelInWebview, LargeMessagesAreFetchedOnceAndOnlyByTheirPage) {
  auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  auto result = test::run_program(
      self, {"--gtest_also_run_disabled_tests", "--gtest_filter=ChannelInWebview.DISABLED_StreamToARealPage"}, {},
      std::chrono::seconds(90));
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  // Inline and parked messages in index order once sorted; the page's
  // second fetch of either parked body is refused.
  EXPECT_NE(result.out.find("stream: 0:string 5;1:string 8190;2:buffer 1024 last 255;end 3"
                            "|refused data not found|refused data not found\n"),
            std::string::npos)
      << result.out << result.err;
  // A body parked for `main`: the page of `other` hears "data not found" and
  // the body stays for `main`.
  EXPECT_NE(result.out.find("other: refused data not found\n"), std::string::npos) << result.out << result.err;
  EXPECT_NE(result.out.find("main: fetched \"secret\"\n"), std::string::npos) << result.out << result.err;
}

}  // namespace
}  // namespace veloro::ipc
