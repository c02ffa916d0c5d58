#pragma once
// Absolute URLs split into the components that origin classification and
// URL patterns compare, serialised the way a browser serialises them
// (WHATWG URL): scheme and special hosts lower-cased, default ports dropped,
// dot segments removed, reserved bytes percent-encoded.
//
// Deliberately partial: hosts that need IDNA (non-ASCII) are refused, as are
// relative references. A refused URL is never local and matches no pattern,
// so refusing fails closed.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace veloro::runtime {

struct WebUrl {
  std::string scheme;  // lower case, without ':'
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised; IPv6 in brackets
  std::optional<uint16_t> port;     // absent when none or the scheme's default
  std::string path;                 // serialised path ("/" at least for special schemes)
  bool opaque_path = false;         // "mailto:x", "about:blank"
  std::optional<std::string> query;     // without '?'
  std::optional<std::string> fragment;  // without '#'

  bool special() const;
  std::string port_text() const { return port ? std::to_string(*port) : std::string(); }
};

// http, https, ws, wss, ftp, file.
bool is_special_scheme(std::string_view scheme);
// 80 for http, 443 for https, ...; none for file and other schemes.
std::optional<uint16_t> default_port(std::string_view scheme);

std::expected<WebUrl, std::string> parse_web_url(std::string_view input);

// Pieces of the parser that URL patterns reuse to canonicalise their fixed text.
namespace url_text {

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };
// Percent-encodes the bytes of `set`; existing escapes are kept.
std::string percent_encode(std::string_view text, EncodeSet set);
// A host of a special scheme: percent-decoded, ASCII only, lower case, no
// forbidden code point; IPv4 numbers in any notation become dotted decimal.
std::expected<std::string, std::string> special_host(std::string_view text);
// A host of another scheme: case kept, C0 controls encoded.
std::expected<std::string, std::string> opaque_host(std::string_view text);
// "[...]" with a valid IPv6 address inside, serialised in its shortest form.
std::expected<std::string, std::string> ipv6_host(std::string_view bracketed);
// A path that starts with '/', with dot segments removed and bytes encoded.
std::string normalized_path(std::string_view path, bool special);

}  // namespace url_text
}  // namespace veloro::runtime
