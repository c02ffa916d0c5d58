#include "runtime/webview/request_body.hpp"

#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::runtime {

namespace {

constexpr gsize kBodyChunk = 64 * 1024;

}  // namespace

std::optional<std::vector<uint8_t>> read_request_body(GInputStream* stream) {
  std::vector<uint8_t> body;
  if (!stream) return body;
  for (;;) {
    size_t offset = body.size();
    body.resize(offset + kBodyChunk);
    glib::GErrorPtr error;
    gssize read = g_input_stream_read(stream, body.data() + offset, kBodyChunk, nullptr, glib::GErrorOut(error));
    if (read < 0) return std::nullopt;
    body.resize(offset + static_cast<size_t>(read));
    if (read == 0) return body;  // only the end of the stream ends the body; a read may come up short
  }
}

}  // namespace veloro::runtime
