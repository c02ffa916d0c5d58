/*
 * Refuses page text that nests too deeply with a flat scan, then lets nlohmann's DOM reader build
 * the value, turning its exceptions into plain messages.
 */
#include "ipc/transport/json_text.hpp"

namespace veloro::ipc {

bool nests_deeper_than(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // The character after a backslash is stepped over, so an escaped quote does not end the
      // string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, "[[]]" passes and "[[[" returns true at its third bracket.
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

std::string page_json_error_message(const nlohmann::json::exception& error) {
  std::string message = error.what();
  if (auto tag_end = message.find("] "); message.starts_with("[json.exception.") && tag_end != std::string::npos) {
    message.erase(0, tag_end + 2);
  }
  return message;
}

std::expected<nlohmann::json, std::string> parse_page_json(std::string_view text) {
  nlohmann::json value;
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> reader(value);
  if (auto parsed = parse_page_json_with(text, reader); !parsed) return std::unexpected(parsed.error());
  return value;
}

}  // namespace veloro::ipc
