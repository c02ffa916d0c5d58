#include "runtime/webview/request_body.hpp"

#include <memory>
#include <utility>

#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/glib/main_loop_ptr.hpp"

namespace veloro::runtime {

namespace {

constexpr gsize kBodyChunk = 64 * 1024;

// One body on its way. It owns itself from start() until it has called
// `done`; a main loop that ends first leaves it unfinished.
class BodyReader {
 public:
  BodyReader(GInputStream* stream, BodyReadDone done)
      : stream_(glib::retain_gobject(stream)), done_(std::move(done)) {}

  void start() { pump(); }

 private:
  // Reads what the stream has now; waits for it to be readable when it has
  // nothing yet. A stream that cannot be polled is read asynchronously.
  void pump() {
    auto* pollable = G_IS_POLLABLE_INPUT_STREAM(stream_.get()) ? G_POLLABLE_INPUT_STREAM(stream_.get()) : nullptr;
    if (!pollable || !g_pollable_input_stream_can_poll(pollable)) {
      g_input_stream_read_bytes_async(stream_.get(), kBodyChunk, G_PRIORITY_DEFAULT, nullptr, on_bytes, this);
      return;
    }
    for (;;) {
      // Reads land in one buffer of the thread's and are appended, so that a
      // call's small body costs neither an allocated nor a zero-filled chunk.
      // (Nothing runs during a read that could read another body.)
      thread_local const std::unique_ptr<uint8_t[]> chunk = std::make_unique_for_overwrite<uint8_t[]>(kBodyChunk);
      glib::GErrorPtr error;
      gssize read = g_pollable_input_stream_read_nonblocking(pollable, chunk.get(), kBodyChunk, nullptr,
                                                             glib::GErrorOut(error));
      if (read > 0) {
        body_.insert(body_.end(), chunk.get(), chunk.get() + read);
        continue;
      }
      if (read == 0) return finish(true);  // only the end of the stream ends the body; a read may come up short
      if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return finish(false);
      glib::GSourcePtr source(g_pollable_input_stream_create_source(pollable, nullptr));
      g_source_set_callback(source.get(), G_SOURCE_FUNC(on_readable), this, nullptr);
      g_source_attach(source.get(), g_main_context_get_thread_default());
      return;
    }
  }

  static gboolean on_readable(GObject*, gpointer data) {
    auto* reader = static_cast<BodyReader*>(data);
    glib::guard("request body", [&] { reader->pump(); }, [&] { reader->finish(false); });
    return G_SOURCE_REMOVE;  // pump made a new source if it must wait again
  }

  static void on_bytes(GObject* stream, GAsyncResult* result, gpointer data) {
    auto* reader = static_cast<BodyReader*>(data);
    glib::guard(
        "request body",
        [&] {
          glib::GErrorPtr error;
          glib::GBytesPtr bytes(g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, glib::GErrorOut(error)));
          if (!bytes) return reader->finish(false);
          gsize size = 0;
          auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes.get(), &size));
          if (size == 0) return reader->finish(true);
          reader->body_.insert(reader->body_.end(), data, data + size);
          reader->pump();
        },
        [&] { reader->finish(false); });
  }

  // Ends this reader and hands the result on. Nothing touches the reader
  // after this, and it never throws: `done` answers for itself.
  void finish(bool whole) noexcept {
    BodyReadDone done = std::move(done_);
    std::optional<std::vector<uint8_t>> body;
    if (whole) body = std::move(body_);
    delete this;
    glib::guard("request body", [&] { done(std::move(body)); });
  }

  glib::GObjectPtr<GInputStream> stream_;
  BodyReadDone done_;
  std::vector<uint8_t> body_;
};

}  // namespace

void read_request_body(GInputStream* stream, BodyReadDone done) {
  if (!stream) return done(std::vector<uint8_t>{});
  (new BodyReader(stream, std::move(done)))->start();
}

}  // namespace veloro::runtime
