#include "ipc/reply/replies.hpp"

#include "core/support/compact_json.hpp"

namespace veloro::ipc {

std::string json_text(const nlohmann::json& value) {
  return compact_json(value);
}

}  // namespace veloro::ipc
