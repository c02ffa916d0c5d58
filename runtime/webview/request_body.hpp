#pragma once
// Reads a scheme request's body to its end. WebKit hands the body as its own
// form-data stream over bytes it already holds (bodies backed by files never
// get this far: the body gate refuses them), so the read does not wait.
#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace veloro::runtime {

// The whole body; nothing when the stream fails, so that a broken body is
// never taken for a shorter one. No stream is an empty body.
std::optional<std::vector<uint8_t>> read_request_body(GInputStream* stream);

}  // namespace veloro::runtime
