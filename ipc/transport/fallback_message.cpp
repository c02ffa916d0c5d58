#include "ipc/transport/fallback_message.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "core/config/json_reader.hpp"
#include "ipc/transport/json_text.hpp"
#include "ipc/transport/media_type.hpp"

namespace veloro::ipc {

namespace {

namespace reader = config::json;
using Json = nlohmann::json;

// Watches the parse for keys given twice in the message object and in its
// "options" object; the payload may repeat keys (the last one wins).
class DuplicateWatch {
 public:
  bool operator()(int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start: {
        bool object = event == Json::parse_event_t::object_start;
        bool watched = object && (frames_.empty() || (frames_.size() == 1 && frames_[0].last_key == "options"));
        frames_.push_back({object, watched, {}, {}});
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!frames_.empty()) frames_.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!frames_.empty() && parsed.is_string()) {
          Frame& frame = frames_.back();
          frame.last_key = parsed.get<std::string>();
          if (frame.watched && !duplicate_ && !frame.keys.insert(frame.last_key).second) duplicate_ = frame.last_key;
        }
        break;
      default:
        break;
    }
    return true;
  }
  const std::optional<std::string>& duplicate() const { return duplicate_; }

 private:
  struct Frame {
    bool object;
    bool watched;
    std::string last_key;
    std::set<std::string> keys;
  };
  std::vector<Frame> frames_;
  std::optional<std::string> duplicate_;
};

const Json* field(const Json& object, const char* name) {
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::expected<void, std::string> read_options(const Json& options, FallbackMessage& message) {
  if (options.is_null()) return {};
  if (!options.is_object()) return std::unexpected(reader::invalid_type(options, "struct RequestOptions"));
  if (const Json* headers = field(options, "headers"); headers && !headers->is_null()) {
    if (!headers->is_object()) return std::unexpected(reader::invalid_type(*headers, "a map"));
    for (const auto& [name, value] : headers->items()) {
      auto text = reader::read_string(value);
      if (!text) return std::unexpected(text.error());
      message.request.headers.emplace_back(name, std::move(*text));
    }
  }
  if (const Json* blocked = field(options, "customProtocolIpcBlocked"); blocked && !blocked->is_null()) {
    auto flag = reader::read_bool(*blocked);
    if (!flag) return std::unexpected(flag.error());
    message.custom_protocol_blocked = *flag;
  }
  for (const auto& [name, value] : message.request.headers) {
    if (!is_valid_header_name(name) || !is_valid_header_value(value)) {
      return std::unexpected("invalid header `" + name + "` `" + value + "`");
    }
  }
  return {};
}

}  // namespace

bool is_valid_header_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), is_token_char);
}

bool is_valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 32 && byte != 127);
  });
}

std::expected<FallbackMessage, std::string> parse_fallback_message(std::string_view text, std::string page_url) {
  DuplicateWatch watch;
  auto parsed = parse_page_json(text, std::ref(watch));
  if (!parsed) return std::unexpected(parsed.error());
  if (watch.duplicate()) return std::unexpected(reader::duplicate_field(*watch.duplicate()));
  Json& root = *parsed;
  if (!root.is_object()) return std::unexpected(reader::invalid_type(root, "struct Message"));

  FallbackMessage message;
  CallRequest& request = message.request;
  const Json* cmd = field(root, "cmd");
  if (!cmd) return std::unexpected(reader::missing_field("cmd"));
  auto command = reader::read_string(*cmd);
  if (!command) return std::unexpected(command.error());
  request.command = std::move(*command);

  for (auto [name, slot] : {std::pair{"callback", &request.callback}, std::pair{"error", &request.error}}) {
    const Json* id = field(root, name);
    if (!id) return std::unexpected(reader::missing_field(name));
    auto value = reader::read_u32(*id);
    if (!value) return std::unexpected(value.error());
    *slot = *value;
  }

  auto payload = root.find("payload");
  if (payload == root.end()) return std::unexpected(reader::missing_field("payload"));
  request.body = std::move(*payload);

  if (const Json* options = field(root, "options")) {
    if (auto read = read_options(*options, message); !read) return std::unexpected(read.error());
  }

  const Json* key = field(root, "__VELORO_INVOKE_KEY__");
  if (!key) return std::unexpected(reader::missing_field("__VELORO_INVOKE_KEY__"));
  auto invoke_key = reader::read_string(*key);
  if (!invoke_key) return std::unexpected(invoke_key.error());
  request.invoke_key = std::move(*invoke_key);
  request.page_url = std::move(page_url);
  return message;
}

}  // namespace veloro::ipc
