/*
 * Turns the text of an absolute URL into its normalized parts, or an error text, much as browsers
 * do. parse_web_url first strips stray whitespace, reads the scheme, then chooses one of five
 * routes by scheme and leading slashes. Each route consumes a view of the remaining text from the
 * left: authority if there is one, then split_tail for fragment and query, then the path. The host
 * parsers and the path normalizer in url_text return canonical text, so equal addresses come out
 * with equal parts. No state is kept between calls.
 */
#include "runtime/url/web_url.hpp"

#include <array>
#include <vector>

#include "runtime/text/split.hpp"
#include "runtime/url/percent_decoding.hpp"

namespace veloro::runtime {

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have checked is_hex_digit first: any other character falls through to the last
// line and gives a meaningless number.
int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
// Changes ASCII letters only and ignores the locale, so bytes of UTF-8 sequences pass through
// untouched.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The order of the tests matters: apart from Fragment, which is settled on its own, each set adds
// characters to the one before it, and its early return stops the growth there. '%' is in none of
// them, so escapes already present, such as "%20", are not encoded a second time.
bool in_encode_set(unsigned char c, url_text::EncodeSet set) {
  using url_text::EncodeSet;
  // Holds for every set: control characters, DEL and all bytes of non-ASCII characters. A two-byte
  // UTF-8 character therefore becomes two escapes.
  if (c < 0x20 || c > 0x7E) return true;
  if (set == EncodeSet::C0Control) return false;
  if (set == EncodeSet::Fragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  if (c == ' ' || c == '"' || c == '#' || c == '<' || c == '>') return true;
  if (set == EncodeSet::Query) return false;
  if (set == EncodeSet::SpecialQuery) return c == '\'';
  if (c == '?' || c == '^' || c == '`' || c == '{' || c == '}') return true;
  if (set == EncodeSet::Path) return false;
  return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '|';
}

bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}
// '%' is refused here but not in is_forbidden_host_byte, because special_host tests text that is
// already decoded, while opaque_host keeps its escapes.
bool is_forbidden_domain_byte(unsigned char c) { return is_forbidden_host_byte(c) || c < 0x20 || c == '%' || c == 0x7F; }

// One IPv4 part in decimal, octal ("0" prefix) or hexadecimal ("0x" prefix).
std::optional<uint64_t> ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  // A bare "0x" passes this test, leaves no digits and so counts as 0. A lone "0" is too short for
  // either prefix and is read as decimal.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  // The cap in the loop keeps the 64-bit value from wrapping however long the text is: a capped
  // value times 16 still fits, and it stays above every limit ipv4_host applies.
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (radix == 16 && is_hex_digit(c)) digit = hex_value(c);
    else if (is_ascii_digit(c) && c - '0' < radix) digit = c - '0';
    else return std::nullopt;
    value = value * radix + digit;
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // saturate: too large either way
  }
  return value;
}

// Decides whether a host must be an IPv4 address, looking only at the last part and ignoring one
// trailing dot. All-digit parts count even if they are not valid numbers: "a.08" answers true, and
// ipv4_host then rejects it instead of letting it pass as a name.
bool ends_in_number(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && is_ascii_digit(c);
    if (digits) return true;
  }
  return ipv4_number(last).has_value();
}

std::expected<std::string, std::string> ipv4_host(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected("IPv4 address with too many parts");
  std::vector<uint64_t> numbers;
  for (auto part : parts) {
    auto number = ipv4_number(part);
    if (!number) return std::unexpected("invalid IPv4 address");
    numbers.push_back(*number);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::unexpected("IPv4 address part out of range");
  }
  // The last part fills all the bytes the earlier ones leave. With four parts the limit is 1 << 8,
  // with one part it is 1 << 32. The check on the part count above keeps the shift from going
  // negative.
  uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::unexpected("IPv4 address part out of range");
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// The escaped spellings count as dots too, otherwise "%2e%2e" would survive normalization as an
// ordinary segment.
bool is_single_dot(std::string_view segment) { return segment == "." || equals_ignoring_case(segment, "%2e"); }
bool is_double_dot(std::string_view segment) {
  return segment == ".." || equals_ignoring_case(segment, ".%2e") || equals_ignoring_case(segment, "%2e.") ||
         equals_ignoring_case(segment, "%2e%2e");
}

struct Authority {
  std::string username;
  std::string password;
  bool has_credentials = false;
  std::string host;
  std::optional<uint16_t> port;
  // Stays true when the port is the scheme's default and `port` is left empty, so the check for a
  // missing host still sees that a port was written.
  bool has_port = false;
};

std::expected<Authority, std::string> parse_authority(std::string_view authority, std::string_view scheme,
                                                      bool special) {
  Authority result;
  std::string_view host_port = authority;
  // The last '@' ends the credentials. Earlier ones belong to them and are encoded: "a@b@host"
  // gives the user name "a%40b" and the host "host".
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    host_port = authority.substr(at + 1);
    size_t colon = userinfo.find(':');
    result.username = url_text::percent_encode(userinfo.substr(0, colon), url_text::EncodeSet::Userinfo);
    if (colon != std::string_view::npos) {
      result.password = url_text::percent_encode(userinfo.substr(colon + 1), url_text::EncodeSet::Userinfo);
    }
    result.has_credentials = true;
  }
  std::string_view host_text = host_port;
  std::optional<std::string_view> port_text;
  // A bracketed host has colons of its own, so the port is looked for only after the closing
  // bracket.
  if (!host_port.empty() && host_port.front() == '[') {
    size_t close = host_port.find(']');
    if (close == std::string_view::npos) return std::unexpected("unclosed IPv6 address");
    host_text = host_port.substr(0, close + 1);
    std::string_view after = host_port.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::unexpected("invalid text after an IPv6 address");
      port_text = after.substr(1);
    }
  } else if (size_t colon = host_port.find(':'); colon != std::string_view::npos) {
    host_text = host_port.substr(0, colon);
    port_text = host_port.substr(colon + 1);
  }

  if (!host_text.empty() && host_text.front() == '[') {
    auto host = url_text::ipv6_host(host_text);
    if (!host) return std::unexpected(host.error());
    result.host = std::move(*host);
  } else if (special) {
    if (host_text.empty()) return std::unexpected("missing host");
    auto host = url_text::special_host(host_text);
    if (!host) return std::unexpected(host.error());
    result.host = std::move(*host);
  } else {
    auto host = url_text::opaque_host(host_text);
    if (!host) return std::unexpected(host.error());
    result.host = std::move(*host);
  }

  // An empty port, as in "host:", is accepted and counts as no port at all.
  if (port_text && !port_text->empty()) {
    uint32_t port = 0;
    for (char c : *port_text) {
      if (!is_ascii_digit(c)) return std::unexpected("invalid port");
      port = port * 10 + static_cast<uint32_t>(c - '0');
      // Checked after each digit, so `port` cannot overflow on a long run of digits, while leading
      // zeros do no harm.
      if (port > 65535) return std::unexpected("port out of range");
    }
    result.has_port = true;
    // A scheme without a default compares unequal to any number, so its port is kept. For "https",
    // 443 is dropped and 8443 is kept.
    if (default_port(scheme) != port) result.port = static_cast<uint16_t>(port);
  }
  if (result.host.empty() && (result.has_credentials || result.has_port)) {
    return std::unexpected("credentials or port without a host");
  }
  return result;
}

// Splits "path?query#fragment" into its parts, encoding query and fragment.
void split_tail(std::string_view tail, bool special, WebUrl& url, std::string_view& path) {
  // The fragment has to come off first, because a '?' after the '#' belongs to it: "/a#b?c" has
  // the fragment "b?c" and no query.
  if (size_t hash = tail.find('#'); hash != std::string_view::npos) {
    url.fragment = url_text::percent_encode(tail.substr(hash + 1), url_text::EncodeSet::Fragment);
    tail = tail.substr(0, hash);
  }
  if (size_t question = tail.find('?'); question != std::string_view::npos) {
    url.query = url_text::percent_encode(tail.substr(question + 1),
                                         special ? url_text::EncodeSet::SpecialQuery : url_text::EncodeSet::Query);
    tail = tail.substr(0, question);
  }
  path = tail;
}

std::string preprocess(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  // Tabs and line breaks are dropped anywhere in the text, even inside the scheme or host. Inner
  // spaces stay and are left to the later steps.
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

bool is_slash(char c, bool special) { return c == '/' || (special && c == '\\'); }

}  // namespace

// The comparison is exact, here and in default_port, so the scheme must already be in lower case.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool WebUrl::special() const { return is_special_scheme(scheme); }

namespace url_text {

std::string percent_encode(std::string_view text, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (in_encode_set(byte, set)) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::expected<std::string, std::string> special_host(std::string_view text) {
  // Decoding comes before all the checks, so an escaped '/' is refused like a plain one and "%41"
  // ends up as "a". It is done once only: a '%' still present afterwards is a forbidden byte.
  std::string host = runtime::percent_decode(text);
  for (char c : host) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::unexpected("non-ASCII host names are not supported");
  }
  host = lowered(host);
  if (host.empty()) return std::unexpected("empty host");
  for (char c : host) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return std::unexpected("forbidden host code point");
  }
  if (ends_in_number(host)) return ipv4_host(host);
  return host;
}

// The text is not decoded, lower-cased or read as IPv4, and an empty host is allowed. Forbidden
// bytes are refused before encoding, which would otherwise hide some of them, such as a NUL.
std::expected<std::string, std::string> opaque_host(std::string_view text) {
  for (char c : text) {
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return std::unexpected("forbidden host code point");
  }
  return percent_encode(text, EncodeSet::C0Control);
}

std::expected<std::string, std::string> ipv6_host(std::string_view bracketed) {
  if (bracketed.size() < 2 || bracketed.front() != '[' || bracketed.back() != ']') {
    return std::unexpected("invalid IPv6 address");
  }
  std::string_view input = bracketed.substr(1, bracketed.size() - 2);
  const auto fail = [] { return std::unexpected(std::string("invalid IPv6 address")); };
  // Starts as all zeros, which the "::" expansion relies on: pieces that were never written are
  // the zeros it moves into the gap.
  std::array<uint16_t, 8> address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  // Reading past the end gives NUL, which is no digit, colon or dot, so looking ahead needs no
  // separate bounds check.
  const auto at = [&](size_t i) -> char { return i < input.size() ? input[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail();
    p += 2;
    // `compress` is the index of the first piece after the "::". The gap itself takes one slot, so
    // it stands for at least one zero piece.
    compress = ++piece;
  }
  while (p < input.size()) {
    if (piece == 8) return fail();
    if (at(p) == ':') {
      if (compress) return fail();
      ++p;
      compress = ++piece;
      continue;
    }
    uint32_t value = 0;
    size_t length = 0;
    while (length < 4 && p < input.size() && is_hex_digit(at(p))) {
      value = value * 16 + static_cast<uint32_t>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.' && p < input.size()) {
      if (length == 0) return fail();
      // The digits before the dot were read as hexadecimal, so step back and read them again as
      // decimal. The IPv4 tail fills two pieces, hence the limit of 6 on the next line.
      p -= length;
      if (piece > 6) return fail();
      int numbers_seen = 0;
      while (p < input.size()) {
        std::optional<uint32_t> part;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) ++p;
          else return fail();
        }
        if (!is_ascii_digit(at(p)) || p >= input.size()) return fail();
        while (p < input.size() && is_ascii_digit(at(p))) {
          uint32_t digit = static_cast<uint32_t>(at(p) - '0');
          if (!part) part = digit;
          else if (*part == 0) return fail();
          else part = *part * 10 + digit;
          if (*part > 255) return fail();
          ++p;
        }
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + *part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail();
      break;
    }
    if (p < input.size() && at(p) == ':') {
      ++p;
      // A single colon may not end the address. In "1::" the second colon is still unread here,
      // and the next round takes it as the gap.
      if (p >= input.size()) return fail();
    } else if (p < input.size()) {
      return fail();
    }
    address[piece++] = static_cast<uint16_t>(value);
  }
  if (compress) {
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail();
  }

  // The first longest run of two or more zero pieces is written "::".
  std::optional<size_t> run_start;
  // Starting at 1 means a lone zero piece is never shortened, and the strict comparison below
  // keeps the first of two equally long runs.
  size_t run_length = 1;
  for (size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > run_length) {
      run_start = i;
      run_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool skipping = false;
  for (size_t i = 0; i < 8; ++i) {
    if (skipping && address[i] == 0) continue;
    skipping = false;
    if (run_start == i) {
      // After an earlier piece one colon is already written, so a second completes the "::". At
      // the start both are needed.
      out += i == 0 ? "::" : ":";
      skipping = true;
      continue;
    }
    std::string piece_text;
    uint16_t value = address[i];
    // The body runs at least once, so a zero piece outside the shortened run is written as "0".
    do {
      piece_text.insert(piece_text.begin(), kHex[value & 0xF]);
      value >>= 4;
    } while (value != 0);
    out += piece_text;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

std::string normalized_path(std::string_view path, bool special) {
  if (path.empty()) return special ? "/" : "";
  std::vector<std::string> segments;
  // The leading slash is skipped because each segment gets its own when the path is put together.
  // Without one, as in "file:a", the result is still "/a".
  size_t start = is_slash(path.front(), special) ? 1 : 0;
  while (true) {
    size_t end = start;
    while (end < path.size() && !is_slash(path[end], special)) ++end;
    std::string_view segment = path.substr(start, end - start);
    bool last = end >= path.size();
    if (is_double_dot(segment)) {
      // Going above the root is ignored: "/../a" becomes "/a".
      if (!segments.empty()) segments.pop_back();
      // A final dot segment leaves an empty one behind, which keeps the trailing slash: "/a/b/.."
      // becomes "/a/", not "/a".
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(percent_encode(segment, EncodeSet::Path));
    }
    if (last) break;
    start = end + 1;
  }
  std::string out;
  for (const auto& segment : segments) out += "/" + segment;
  return out;
}

}  // namespace url_text

std::expected<WebUrl, std::string> parse_web_url(std::string_view raw_input) {
  // `text`, `rest` and `path` are views into this string, so it must live until the parts have
  // been copied into `url`.
  std::string input = preprocess(raw_input);
  std::string_view text = input;
  if (text.empty() || !is_ascii_alpha(text.front())) return std::unexpected("not an absolute URL");
  size_t colon = 1;
  while (colon < text.size() &&
         (is_ascii_alpha(text[colon]) || is_ascii_digit(text[colon]) || text[colon] == '+' || text[colon] == '-' ||
          text[colon] == '.')) {
    ++colon;
  }
  if (colon >= text.size() || text[colon] != ':') return std::unexpected("not an absolute URL");

  WebUrl url;
  url.scheme = lowered(text.substr(0, colon));
  bool special = url.special();
  std::string_view rest = text.substr(colon + 1);
  std::string_view path;

  // Cuts the authority off the front of `rest` and leaves the delimiter in place for split_tail
  // and the path. The caller must have removed the slashes before the host.
  const auto take_authority = [&](std::string_view delimiters) -> std::expected<void, std::string> {
    size_t end = rest.find_first_of(delimiters);
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    auto parsed = parse_authority(authority, url.scheme, special);
    if (!parsed) return std::unexpected(parsed.error());
    url.username = std::move(parsed->username);
    url.password = std::move(parsed->password);
    url.host = std::move(parsed->host);
    url.port = parsed->port;
    return {};
  };

  if (url.scheme == "file") {
    if (rest.size() >= 2 && is_slash(rest[0], true) && is_slash(rest[1], true)) {
      rest.remove_prefix(2);
      size_t end = rest.find_first_of("/\\?#");
      std::string_view host_text = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
      std::string host;
      if (!host_text.empty()) {
        // Credentials and ports are not split off for "file": a '@' or ':' in an unbracketed host
        // makes special_host fail.
        auto parsed = host_text.front() == '[' ? url_text::ipv6_host(host_text) : url_text::special_host(host_text);
        if (!parsed) return std::unexpected(parsed.error());
        host = *parsed == "localhost" ? std::string() : std::move(*parsed);
      }
      url.host = std::move(host);
    } else {
      url.host = std::string();
    }
    split_tail(rest, true, url, path);
    url.path = url_text::normalized_path(path, true);
  } else if (special) {
    while (!rest.empty() && is_slash(rest.front(), true)) rest.remove_prefix(1);
    if (auto taken = take_authority("/\\?#"); !taken) return std::unexpected(taken.error());
    split_tail(rest, true, url, path);
    url.path = url_text::normalized_path(path, true);
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // A backslash does not end the authority here. It stays in the host text, where opaque_host
    // refuses it.
    if (auto taken = take_authority("/?#"); !taken) return std::unexpected(taken.error());
    split_tail(rest, false, url, path);
    url.path = url_text::normalized_path(path, false);
  } else if (rest.starts_with("/")) {
    split_tail(rest, false, url, path);
    url.path = url_text::normalized_path(path, false);
  } else {
    split_tail(rest, false, url, path);
    // With no slash after the scheme, as in "mailto:a@b", the rest is not a hierarchy: no host is
    // set, and dots and slashes in the path are kept as written.
    url.opaque_path = true;
    url.path = url_text::percent_encode(path, url_text::EncodeSet::C0Control);
  }
  return url;
}

}  // namespace veloro::runtime
