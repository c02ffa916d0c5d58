#include "ipc/reply/callback_script.hpp"

#include <nlohmann/json.hpp>

#include "core/config/json_reader.hpp"
#include "runtime/text/single_quoted.hpp"

namespace veloro::ipc {

namespace {

// The length of json_parse_expression(text), without building it.
size_t json_parse_length(std::string_view text) {
  return runtime::single_quoted_length(text) + std::string_view("JSON.parse('')").size();
}

}  // namespace

std::string json_parse_expression(std::string_view text) {
  std::string out;
  out.reserve(json_parse_length(text));
  out += "JSON.parse('";
  runtime::append_single_quoted(out, text);
  out += "')";
  return out;
}

std::expected<std::string, std::string> callback_script(uint32_t id, std::string_view json_text) {
  if (!nlohmann::json::accept(json_text)) {
    // Parse again only to get the reader's message.
    auto parsed = config::json::parse_text(json_text);
    return std::unexpected(parsed ? std::string("invalid JSON text") : parsed.error());
  }
  std::string script = "window.__VELORO_INTERNALS__.runCallback(" + std::to_string(id) + ", ";
  bool composite = json_text.starts_with('{') || json_text.starts_with('[');
  // Exactly 10240 bytes still goes in as a literal; 10241 is the first size to be quoted.
  if (composite && json_text.size() > kJsonParseThreshold && json_parse_length(json_text) < kJsonParseCeiling) {
    script += json_parse_expression(json_text);
  } else {
    script += json_text;
  }
  script += ')';
  return script;
}

}  // namespace veloro::ipc
