#pragma once
// Media types of "Content-Type" headers: `type "/" subtype` followed by any
// number of `; name=value` parameters, values being tokens or quoted
// strings. Pure.
#include <optional>
#include <string>
#include <string_view>

namespace veloro::ipc {

struct MediaType {
  std::string essence;   // "type/subtype", lower-cased
  bool has_parameters = false;
};

// Nothing when `text` is not a media type.
std::optional<MediaType> parse_media_type(std::string_view text);

// A token character of HTTP (RFC 9110).
bool is_token_char(char c);

}  // namespace veloro::ipc
