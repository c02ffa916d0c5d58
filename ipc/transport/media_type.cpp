/*
 * Reads a media type from left to right with one cursor, `at`, which the helpers take by reference
 * and move past what they accept. parse_media_type chains them and returns nothing at the first
 * character that does not fit.
 */
#include "ipc/transport/media_type.hpp"

#include <cctype>

namespace veloro::ipc {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

// Reads a non-empty token at `at`; advances past it.
std::optional<std::string_view> token(std::string_view text, size_t& at) {
  size_t start = at;
  while (at < text.size() && is_token_char(text[at])) ++at;
  if (at == start) return std::nullopt;
  return text.substr(start, at - start);
}

// Expects the opening quote at `at` and leaves `at` just past the closing one. An unclosed string
// fails.
bool quoted_string(std::string_view text, size_t& at) {
  if (at >= text.size() || text[at] != '"') return false;
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') {
      if (++at >= text.size()) return false;
    } else if (text[at] == '"') {
      ++at;
      return true;
    }
  }
  return false;
}

void skip_space(std::string_view text, size_t& at) {
  while (at < text.size() && is_space(text[at])) ++at;
}

}  // namespace

bool is_token_char(char c) {
  auto byte = static_cast<unsigned char>(c);
  // isalnum follows the C locale, so bytes from 0x80 up are excluded whatever it says.
  if (std::isalnum(byte) && byte < 0x80) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::optional<MediaType> parse_media_type(std::string_view text) {
  size_t at = 0;
  auto type = token(text, at);
  if (!type || at >= text.size() || text[at] != '/') return std::nullopt;
  ++at;
  auto subtype = token(text, at);
  if (!subtype) return std::nullopt;
  MediaType media;
  media.essence.reserve(type->size() + 1 + subtype->size());
  for (char c : std::string(*type) + "/" + std::string(*subtype)) {
    media.essence += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (;;) {
    skip_space(text, at);
    // The one successful exit. "Text/HTML; a=b" gives "text/html" with has_parameters set, while a
    // trailing ";" fails because a name must follow it.
    if (at == text.size()) return media;
    if (text[at] != ';') return std::nullopt;
    ++at;
    skip_space(text, at);
    if (!token(text, at) || at >= text.size() || text[at] != '=') return std::nullopt;
    ++at;
    if (at < text.size() && text[at] == '"') {
      if (!quoted_string(text, at)) return std::nullopt;
    } else if (!token(text, at)) {
      return std::nullopt;
    }
    media.has_parameters = true;
  }
}

}  // namespace veloro::ipc
