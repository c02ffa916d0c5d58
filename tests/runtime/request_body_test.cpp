// A scheme request's body is read to its end, and a stream that fails is a
// failure, not a shorter body.
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/webview/request_body.hpp"

namespace veloro::test {
namespace {

using runtime::read_request_body;

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
  return bytes;
}

glib::GObjectPtr<GInputStream> memory_stream(const std::vector<uint8_t>& bytes) {
  glib::GBytesPtr data(g_bytes_new(bytes.data(), bytes.size()));
  return glib::adopt_gobject(g_memory_input_stream_new_from_bytes(data.get()));
}

TEST(RequestBody, ReadsEveryByteWhateverTheSize) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{3 * 65536 + 11}}) {
    SCOPED_TRACE(size);
    auto bytes = pattern(size);
    auto stream = memory_stream(bytes);
    auto body = read_request_body(stream.get());
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(*body, bytes);
  }
  EXPECT_EQ(read_request_body(nullptr), std::vector<uint8_t>{});
}

TEST(RequestBody, AStreamThatFailsIsNoBody) {
  // Reading a directory fails at once (EISDIR): the read error of a real stream.
  int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  auto stream = glib::adopt_gobject(g_unix_input_stream_new(directory, TRUE));
  EXPECT_EQ(read_request_body(stream.get()), std::nullopt);
}

}  // namespace
}  // namespace veloro::test
