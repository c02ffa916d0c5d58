/*
 * Parses the text of a script message into a call request. A SAX reader builds the JSON tree and
 * notes repeated keys on the way; the fields are then read from the tree one by one, and the first
 * problem ends the parse with its message. Nothing is judged here beyond form: the invoke key is
 * merely read, and dispatch compares it later.
 */
#include "ipc/transport/fallback_message.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/config/json_reader.hpp"
#include "ipc/transport/json_text.hpp"
#include "ipc/transport/media_type.hpp"

namespace veloro::ipc {

namespace {

namespace reader = config::json;
using Json = nlohmann::json;

// nlohmann's DOM reader, watching for keys given twice in the message object
// and in its "options" object; the payload may repeat keys (the last one
// wins). The events are nlohmann's SAX interface, called statically, so the
// base's members are hidden rather than overridden.
class DuplicateRefusingReader : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  explicit DuplicateRefusingReader(Json& root) : Base(root) {}

  bool start_object(std::size_t size) {
    // Watched: the message itself, and an object right under its "options".
    bool watched = depth_ == 0 || (depth_ == 1 && options_next_);
    // Raised before the frame is stored, so a frame carries the depth at which its own keys
    // arrive. In {"options":{"a":1,"a":2}} the message gets frame 1 and the options object frame
    // 2, where the second "a" is caught.
    ++depth_;
    if (watched) frames_.push_back({depth_, {}});
    return Base::start_object(size);
  }
  bool end_object() {
    // Objects inside the payload have no frame; comparing depths keeps their end from removing the
    // message's frame.
    if (!frames_.empty() && frames_.back().depth == depth_) frames_.pop_back();
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t size) {
    ++depth_;
    options_next_ = false;
    return Base::start_array(size);
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }
  bool key(Json::string_t& name) {
    // Set by the message's own keys alone, so an "options" key deeper in the payload does not
    // start a watch.
    if (depth_ == 1) options_next_ = name == "options";
    // The first repeated key is kept and parsing goes on, so a later syntax error is reported in
    // preference to it.
    if (!frames_.empty() && frames_.back().depth == depth_ && !duplicate_) {
      auto& keys = frames_.back().keys;
      if (std::find(keys.begin(), keys.end(), name) != keys.end()) duplicate_ = name;
      else keys.push_back(name);
    }
    return Base::key(name);
  }

  const std::optional<std::string>& duplicate() const { return duplicate_; }

 private:
  struct Frame {
    size_t depth;
    std::vector<std::string> keys;  // a handful: a linear search beats a set
  };
  size_t depth_ = 0;
  bool options_next_ = false;
  // Holds at most two frames, the message's and that of its options object.
  std::vector<Frame> frames_;
  std::optional<std::string> duplicate_;
};

// The pointer leads into `object` and lives no longer than it. A field given as null yields a
// pointer to a null value, not nullptr, so callers that allow null test for it themselves.
const Json* field(const Json& object, const char* name) {
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::expected<void, std::string> read_options(const Json& options, FallbackMessage& message) {
  // Null options, like null headers or a null flag below, count as not given.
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
  // Runs after everything has been read, so a value of the wrong type is reported before a
  // malformed header.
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
    // Where char is signed, bytes above 127 would be negative and fail the test. As unsigned, byte
    // 195 of a UTF-8 letter passes, while a line feed (10) and DEL (127) are refused.
    auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 32 && byte != 127);
  });
}

std::expected<FallbackMessage, std::string> parse_fallback_message(std::string_view text, std::string page_url) {
  Json root;
  DuplicateRefusingReader watching(root);
  if (auto parsed = parse_page_json_with(text, watching); !parsed) return std::unexpected(parsed.error());
  // Checked before the fields are read, because the tree keeps just one value per key and no
  // longer shows the repetition.
  if (watching.duplicate()) return std::unexpected(reader::duplicate_field(*watching.duplicate()));
  if (!root.is_object()) return std::unexpected(reader::invalid_type(root, "struct Message"));

  FallbackMessage message;
  CallRequest& request = message.request;
  const Json* cmd = field(root, "cmd");
  if (!cmd) return std::unexpected(reader::missing_field("cmd"));
  auto command = reader::read_string(*cmd);
  if (!command) return std::unexpected(command.error());
  request.command = std::move(*command);

  // Both ids are required and must fit in 32 bits; the loop writes each through a pointer to its
  // place in the request.
  for (auto [name, slot] : {std::pair{"callback", &request.callback}, std::pair{"error", &request.error}}) {
    const Json* id = field(root, name);
    if (!id) return std::unexpected(reader::missing_field(name));
    auto value = reader::read_u32(*id);
    if (!value) return std::unexpected(value.error());
    *slot = *value;
  }

  // Looked up with find on the mutable root rather than with field(), so that a large payload can
  // be moved out instead of copied. A null payload is accepted; a missing one is not.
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
  // The address that dispatch classifies comes from the caller. The one the message states about
  // itself is stored apart, in sender_url, and does not replace it.
  request.page_url = std::move(page_url);

  if (const Json* sender = field(root, "__VELORO_PAGE_URL__")) {
    auto url = reader::read_string(*sender);
    if (!url) return std::unexpected(url.error());
    message.sender_url = std::move(*url);
  }
  return message;
}

}  // namespace veloro::ipc
