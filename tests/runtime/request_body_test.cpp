// A scheme request's body is read to its end without blocking: what the
// stream holds is read at once, what has yet to come is read as it comes
// from the main context, and a stream that fails is a failure, not a
// shorter body.
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/webview/request_body.hpp"

namespace veloro::test {
namespace {

using Body = std::optional<std::vector<uint8_t>>;

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
  return bytes;
}

glib::GObjectPtr<GInputStream> memory_stream(const std::vector<uint8_t>& bytes) {
  glib::GBytesPtr data(g_bytes_new(bytes.data(), bytes.size()));
  return glib::adopt_gobject(g_memory_input_stream_new_from_bytes(data.get()));
}

// Starts the read; `result` is filled when it ends.
void start_read(GInputStream* stream, std::optional<Body>& result) {
  runtime::read_request_body(stream, [&result](Body body) { result = std::move(body); });
}

// Runs the default main context until `done` holds, for at most `bound`.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  bool expired = false;
  guint timer = g_timeout_add(static_cast<guint>(bound.count()), [](gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &expired);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(timer);
  return done();
}

TEST(RequestBody, ABodyTheStreamHoldsIsReadWholeBeforeTheCallReturns) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{3 * 65536 + 11}}) {
    SCOPED_TRACE(size);
    auto bytes = pattern(size);
    auto stream = memory_stream(bytes);
    std::optional<Body> result;
    start_read(stream.get(), result);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, bytes);
  }
  std::optional<Body> none;
  start_read(nullptr, none);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, std::vector<uint8_t>{});
}

TEST(RequestBody, ABodyStillArrivingIsReadAsItComesWithoutWaiting) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  auto bytes = pattern(30000);
  // The first part is there; the call returns without the rest.
  ASSERT_EQ(::write(ends[1], bytes.data(), 10000), 10000);
  auto stream = glib::adopt_gobject(g_unix_input_stream_new(ends[0], TRUE));
  std::optional<Body> result;
  start_read(stream.get(), result);
  EXPECT_FALSE(result.has_value());
  // The rest, then the end of the stream, come later.
  ASSERT_EQ(::write(ends[1], bytes.data() + 10000, 20000), 20000);
  ::close(ends[1]);
  ASSERT_TRUE(iterate_until([&] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(**result, bytes);
}

TEST(RequestBody, AStreamThatCannotBePolledIsReadAsynchronously) {
  auto bytes = pattern(2 * 65536 + 5);
  auto memory = memory_stream(bytes);
  auto buffered = glib::adopt_gobject(g_buffered_input_stream_new(memory.get()));
  ASSERT_FALSE(G_IS_POLLABLE_INPUT_STREAM(buffered.get()));
  std::optional<Body> result;
  start_read(buffered.get(), result);
  ASSERT_TRUE(iterate_until([&] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(**result, bytes);
}

TEST(RequestBody, AStreamThatFailsIsNoBody) {
  // Reading a directory fails at once (EISDIR): the read error of a real stream.
  int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  auto stream = glib::adopt_gobject(g_unix_input_stream_new(directory, TRUE));
  std::optional<Body> result;
  start_read(stream.get(), result);
  ASSERT_TRUE(iterate_until([&] { return result.has_value(); }));
  EXPECT_EQ(*result, std::nullopt);
}

}  // namespace
}  // namespace veloro::test
