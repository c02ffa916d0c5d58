#pragma once
// Reads a scheme request's body to its end without ever blocking the thread.
// WebKit hands the body as a pollable stream over bytes it already holds, so
// the whole body is normally there at once and read in the same turn; should
// the stream have nothing yet, the rest is read as it arrives, from the
// thread's main context. (Bodies backed by files never get this far: the body
// gate refuses them.)
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace veloro::runtime {

// The whole body, or nothing when the stream fails, so that a broken body is
// never taken for a shorter one. No stream is an empty body.
using BodyReadDone = std::function<void(std::optional<std::vector<uint8_t>>)>;

// Reads `stream` to its end and gives the result to `done`, exactly once:
// before it returns when the stream has everything now, else later from the
// thread-default main context (which must be running). Keeps its own
// reference to the stream.
void read_request_body(GInputStream* stream, BodyReadDone done);

}  // namespace veloro::runtime
