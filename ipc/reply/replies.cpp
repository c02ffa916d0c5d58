/*
 * Serializes with replacement, since a plain dump throws on malformed UTF-8.
 */
#include "ipc/reply/replies.hpp"

namespace veloro::ipc {

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace veloro::ipc
