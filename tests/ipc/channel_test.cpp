// Channels: message numbering, inline and parked bodies, the end record,
// channel references and the fetch command.
//
// Most cases send into a recording script sink instead of a webview: what a
// channel does is produce script text and park bodies, and both are visible
// there. The fetch through a real page is in ChannelInWebview below.
#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "ipc/channel_recording.hpp"
#include "ipc/channels/channel.hpp"
#include "ipc/channels/channel_plugin.hpp"
#include "ipc/channels/channel_reference.hpp"
#include "ipc/channels/channel_scripts.hpp"
#include "support/scenario.hpp"

namespace veloro::ipc {
namespace {

// Drives channels, the parked-body queue, the fetch command and the reference parser directly, and
// compares the exact script text and replies they produce. Most cases send through a channel built
// on a ScriptLog and a ChannelDataIpcQueue, then read the last script; when a body was parked, its
// data id is pulled from that script and handed back as a header to fetch_channel_data. The helper
// here builds the script expected for a parked body, with `then` as the second argument of
// runCallback. Cases that need a fresh process or a real page run in a child and are judged by its
// output.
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
    // The inner block ends the channel before the log is read, because the end record is sent only
    // when the last holder goes. Three sends take indices 0 to 2 and the end record takes 3, which
    // makes four scripts.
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
  // Optionals let the test end each holder at a chosen point. The temporary Channel used here is
  // gone by the end of the statement and must not trigger an end record of its own.
  std::optional<Channel> first(Channel(recording_target(log, queue), 12));
  std::optional<Channel> copy = first;
  ASSERT_TRUE(first->send_json(nullptr));
  ASSERT_TRUE(copy->send_json(nullptr));
  first.reset();
  // Two scripts are just the two messages so far; a third here would be an end record sent while
  // `copy` can still send.
  EXPECT_EQ(log->all().size(), 2u) << "a copy still holds the channel";
  ASSERT_TRUE(copy->send_json(nullptr));
  copy.reset();
  // Copies draw on one counter: the three messages took 0, 1 and 2 whichever holder sent them, so
  // the end record gets 3.
  EXPECT_EQ(log->last(), "window.__VELORO_INTERNALS__.runCallback(12, { end: true, index: 3 })");
}

TEST(Channel, JsonUpTo8191BytesIsInlineAndLargerIsParked) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 3);

  // The limit counts the JSON text with its quotes: 8191 bytes here are 8189 letters plus two
  // quote characters.
  std::string inline_text = json_string_of_size(8191);
  ASSERT_TRUE(channel.send(JsonText{inline_text}));
  EXPECT_EQ(log->last(), "window.__VELORO_INTERNALS__.runCallback(3, { message: " + inline_text + ", index: 0 })");
  EXPECT_EQ(queue.size(), 0u);

  std::string parked_text = json_string_of_size(8192);
  ASSERT_TRUE(channel.send(JsonText{parked_text}));
  // The id is read back rather than predicted, since bodies parked earlier in the same process
  // also take ids. Without the header in the script, data_id_in gives UINT32_MAX and the
  // comparison below fails.
  uint32_t data_id = data_id_in(log->last());
  EXPECT_EQ(log->last(), fetch_script(3, data_id, "{ message: response, index: 1 }"));
  EXPECT_EQ(log->last().find(parked_text), std::string::npos) << "the body never travels in the script";

  std::string header = std::to_string(data_id);
  // The header goes in by pointer, so that a request without one can be told apart as null. The
  // body must come back as the JsonText that was parked, not as bytes.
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
  // Spells out the bytes as decimal numbers, with a comma before each but the first. Values wrap
  // at 256, so the 1023 entries end with 1022 % 256 = 254.
  for (size_t i = 0; i < 1023; ++i) array += (i ? "," : "") + std::to_string(i % 256);
  EXPECT_EQ(log->last(),
            "window.__VELORO_INTERNALS__.runCallback(4, { message: new Uint8Array([" + array + "]).buffer, index: 0 })");

  ASSERT_TRUE(channel.send_bytes(bytes_of_size(1024)));
  uint32_t data_id = data_id_in(log->last());
  EXPECT_EQ(log->last(), fetch_script(4, data_id, "{ message: response, index: 1 }"));
  // A leading plus sign is accepted in the header: "+12" names data id 12.
  std::string header = "+" + std::to_string(data_id);
  CallReply reply = fetch_channel_data(queue, kMain, &header);
  auto* success = std::get_if<CallSuccess>(&reply);
  ASSERT_NE(success, nullptr);
  // std::get throws if the reply holds another kind of body, so this also checks that raw data
  // comes back as raw data.
  EXPECT_EQ(std::get<Bytes>(success->body), bytes_of_size(1024));
}

TEST(Channel, EmptyRawBodyIsAnEmptyBuffer) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 4);
  // Zero bytes still make a message with an index; the body is neither skipped nor parked.
  ASSERT_TRUE(channel.send_bytes({}));
  EXPECT_EQ(log->last(), "window.__VELORO_INTERNALS__.runCallback(4, { message: new Uint8Array([]).buffer, index: 0 })");
}

TEST(Channel, JsonTextThatIsNotJsonIsRefusedBeforeItBecomesScript) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 5);
  // The text opens with a valid number but does not parse as a whole, so checking only the first
  // value would let it through. Inline text is placed in the script as it stands, which is why the
  // log must stay empty.
  auto sent = channel.send(JsonText{"1); alert(document.cookie"});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().kind(), ErrorKind::Json);
  EXPECT_TRUE(log->all().empty());
}

TEST(Channel, AFailedEvaluationIsReturnedAndTheParkedBodyStays) {
  auto log = std::make_shared<ScriptLog>();
  // Set before anything is sent, so that each evaluation below returns the runtime error and no
  // script is recorded.
  log->fail = true;
  ChannelDataIpcQueue queue;
  Channel channel(recording_target(log, queue), 6);
  auto inline_sent = channel.send_json(1);
  ASSERT_FALSE(inline_sent);
  EXPECT_EQ(inline_sent.error().message(), "runtime error: webview gone");
  // 4096 bytes are over the inline limit, so the body is parked before its script is evaluated.
  // The failure does not take it out again, and the one entry counted below is this body, as the
  // inline message parked nothing.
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
      // Each thread captures a copy of the channel, and the copies share one counter. The outer
      // `channel` outlives the joins, so the end record cannot come before a message.
      senders.emplace_back([channel] {
        for (int i = 0; i < 250; ++i) (void)channel.send_json(i);
      });
    }
    for (auto& sender : senders) sender.join();
  }
  auto scripts = log->all();
  // Four threads with 250 sends each give 1000 messages, plus one end record.
  ASSERT_EQ(scripts.size(), 1001u);
  std::set<int> indices;
  // Anchored at the end of the script, so that it reads the index and not the message number,
  // which repeats across threads.
  static const std::regex index(", index: ([0-9]+) \\}\\)$");
  // Stops one short of the end, leaving out the end record, which is checked on its own below.
  for (size_t i = 0; i + 1 < scripts.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(scripts[i], match, index)) << scripts[i];
    indices.insert(std::stoi(match[1]));
  }
  // The set drops duplicates, so 1000 entries with lowest 0 and highest 999 leave no number
  // repeated or missing. The order in which they were recorded is not checked.
  EXPECT_EQ(indices.size(), 1000u);
  EXPECT_EQ(*indices.begin(), 0);
  EXPECT_EQ(*indices.rbegin(), 999);
  EXPECT_EQ(scripts.back(), "window.__VELORO_INTERNALS__.runCallback(8, { end: true, index: 1000 })");
}

TEST(ReplyChannel, TheCallbackReceivesTheDataItselfAndNoEndRecord) {
  auto log = std::make_shared<ScriptLog>();
  ChannelDataIpcQueue queue;
  ChannelTarget target = recording_target(log, queue);
  // The data is the callback's whole argument here, without the message and index wrapper that a
  // Channel adds.
  ASSERT_TRUE(send_to_callback(target, 9, JsonText{"{\"a\":1}"}));
  EXPECT_EQ(log->last(), "window.__VELORO_INTERNALS__.runCallback(9, {\"a\":1})");
  ASSERT_TRUE(send_to_callback(target, 9, Bytes{1, 2, 3}));
  EXPECT_EQ(log->last(), "window.__VELORO_INTERNALS__.runCallback(9, new Uint8Array([1,2,3]).buffer)");
  // 9000 digits and two brackets make 9002 bytes, over the inline limit, so this reply is parked
  // and the callback gets the bare `response`.
  std::string large = "[" + std::string(9000, '1') + "]";
  ASSERT_TRUE(send_to_callback(target, 9, JsonText{large}));
  uint32_t data_id = data_id_in(log->last());
  EXPECT_EQ(log->last(), fetch_script(9, data_id, "response"));
  // Three sends, three scripts: no end record was added.
  EXPECT_EQ(log->all().size(), 3u);

  std::string header = std::to_string(data_id);
  CallReply reply = fetch_channel_data(queue, kMain, &header);
  ASSERT_TRUE(std::holds_alternative<CallSuccess>(reply));
  EXPECT_EQ(std::get<JsonText>(std::get<CallSuccess>(reply).body).text, large);
}

// --- Data ids ---

TEST(ChannelDataIds, TheFirstParkedBodyOfTheProcessTakesId0ThenId1) {
  // A fresh process, so that nothing has taken a data id before its bodies.
  auto result = test::run_program(VELORO_CHILD_BODIES, {"first-parked-data-ids"});
  ASSERT_TRUE(result.exited) << result.err;
  // The newline in the searched text matters: without it, an output of "0 10" would pass as well.
  EXPECT_NE(result.out.find("data ids 0 1\n"), std::string::npos) << result.out;
}

TEST(ChannelDataIds, CopiesOfTheQueueShareItsEntriesAndInsertReplaces) {
  ChannelDataIpcQueue queue;
  ChannelDataIpcQueue copy = queue;
  // insert takes an id chosen by the caller, unlike park, which returns one.
  copy.insert(77, kMain, JsonText{"1"});
  copy.insert(77, kMain, JsonText{"2"});
  // Read through the original queue: a count of 1 shows both that the copy wrote to the same
  // entries and that the second insert replaced the first.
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
  // The first fetch removed the entry, so the same id now gets the answer of an id that was never
  // parked.
  CallReply second = fetch_channel_data(queue, kMain, &header);
  ASSERT_TRUE(std::holds_alternative<CallFailure>(second));
  EXPECT_EQ(std::get<CallFailure>(second).value, "data not found");
}

TEST(ChannelFetch, UnusableHeadersAreMissingChannelIds) {
  ChannelDataIpcQueue queue;
  CallReply absent = fetch_channel_data(queue, kMain, nullptr);
  EXPECT_EQ(std::get<CallFailure>(absent).value, "missing channel id header");
  // The whole text has to be a decimal number that fits 32 bits. Spaces, a minus sign, hex and
  // fractions fail, and so does 4294967296, one past the largest uint32_t.
  for (std::string header : {"", "+", "abc", "-1", " 1", "1 ", "4294967296", "0x10", "1.0"}) {
    CallReply reply = fetch_channel_data(queue, kMain, &header);
    ASSERT_TRUE(std::holds_alternative<CallFailure>(reply)) << header;
    EXPECT_EQ(std::get<CallFailure>(reply).value, "missing channel id header") << header;
  }
  // The largest value that fits passes the header check and reaches the lookup, hence the
  // different answer.
  std::string unknown = "4294967295";
  EXPECT_EQ(std::get<CallFailure>(fetch_channel_data(queue, kMain, &unknown)).value, "data not found");
}

TEST(ChannelFetch, AnotherWebviewCannotFetchABodyParkedForThisOne) {
  ChannelDataIpcQueue queue;
  uint32_t id = queue.park(kMain, JsonText{"\"secret\""});
  std::string header = std::to_string(id);
  // Another webview, and a later webview that reuses the label.
  for (const ChannelOwner& other : {ChannelOwner{"other", 2}, ChannelOwner{"main", 9}}) {
    // An owner has to match in both its label and its number: kMain is "main" with 1, so "main"
    // with 9 is refused on the number alone.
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
  // `error` is compared only when `id` is empty, so the accepted forms leave it blank.
  struct Case {
    const char* text;
    std::optional<uint32_t> id;
    const char* error;
  };
  // The two errors tell the failing stage: "invalid channel string" when the exact, case-sensitive
  // prefix is not at the very start, "invalid channel ID" when what follows it is not a whole
  // unsigned 32-bit number.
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

// The child body "stream-to-a-real-page" runs an application of two windows,
// `main` and `other`, whose pages call two commands: `stream` sends three
// messages on the channel it is given (one small, one parked JSON text, one
// parked raw), `park` parks a body for the calling webview and answers its
// data id. In a process of its own, so that its parked bodies take data ids
// 0 and 1.
TEST(ChannelInWebview, LargeMessagesAreFetchedOnceAndOnlyByTheirPage) {
  auto result = test::run_program(VELORO_CHILD_BODIES, {"stream-to-a-real-page"}, {}, std::chrono::seconds(90));
  // The sizes expected below sit at the parking limits: a string of 8190 plain characters is 8192
  // bytes of JSON with its quotes, and a 1024-byte buffer filled like bytes_of_size ends in 1023 %
  // 256 = 255.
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
