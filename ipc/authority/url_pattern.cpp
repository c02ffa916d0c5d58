/*
 * Splits a URL pattern into component patterns and matches parsed URLs against them part by part.
 * UrlPattern::parse runs ConstructorStringParser over the text, turns each component left unset
 * into "*", and compiles each one with an encoder that brings its fixed text into canonical form.
 * The protocol is compiled first, because the encoders for hostname and pathname depend on whether
 * it can match a special scheme. A URL matches only when all its components do.
 */
#include "ipc/authority/url_pattern.hpp"

#include <optional>

namespace veloro::ipc {

using runtime::WebUrl;
using runtime::parse_web_url;
using runtime::default_port;
namespace url_text = runtime::url_text;

namespace {

using namespace url_pattern;

using Values = std::array<std::optional<std::string>, UrlPattern::ComponentCount>;

constexpr std::string_view kSpecialSchemes[] = {"ftp", "file", "http", "https", "ws", "wss"};

// --- Canonicalisation of fixed text, component by component ---

std::expected<std::string, std::string> canonical_protocol(std::string_view text) {
  std::string out;
  for (char c : text) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alpha && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
      return std::unexpected("invalid protocol `" + std::string(text) + "`");
    }
    // Setting bit 0x20 makes an ASCII capital small: 'H' is 0x48 and becomes 0x68, 'h'.
    out.push_back(alpha ? static_cast<char>(c | 0x20) : c);
  }
  return out;
}

std::expected<std::string, std::string> canonical_userinfo(std::string_view text) {
  return url_text::percent_encode(text, url_text::EncodeSet::Userinfo);
}

std::expected<std::string, std::string> canonical_special_hostname(std::string_view text) {
  if (text.empty()) return std::string();
  auto host = url_text::special_host(text);
  if (!host) return std::unexpected("invalid hostname `" + std::string(text) + "`: " + host.error());
  return host;
}

std::expected<std::string, std::string> canonical_opaque_hostname(std::string_view text) {
  auto host = url_text::opaque_host(text);
  if (!host) return std::unexpected("invalid hostname `" + std::string(text) + "`: " + host.error());
  return host;
}

std::expected<std::string, std::string> canonical_ipv6_hostname(std::string_view text) {
  std::string out;
  // Checks the characters but not the shape of the address, since the text may be just a piece of
  // one next to a wildcard.
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return std::unexpected("invalid IPv6 hostname `" + std::string(text) + "`");
    out.push_back((c >= 'A' && c <= 'F') ? static_cast<char>(c | 0x20) : c);
  }
  return out;
}

std::expected<std::string, std::string> canonical_port(std::string_view text) {
  if (text.empty()) return std::string();
  uint32_t port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::unexpected("invalid port `" + std::string(text) + "`");
    port = port * 10 + static_cast<uint32_t>(c - '0');
    // Tested after each digit, so port is at most 65535 before the next multiplication and cannot
    // overflow. Leading zeros vanish: "0080" gives "80".
    if (port > 65535) return std::unexpected("port out of range `" + std::string(text) + "`");
  }
  return std::to_string(port);
}

std::expected<std::string, std::string> canonical_pathname(std::string_view text) {
  if (text.empty()) return std::string();
  // A fragment that does not start a segment is normalised behind a dummy
  // segment, so its dots are not taken for a whole segment.
  bool leading_slash = text.front() == '/';
  std::string path = url_text::normalized_path((leading_slash ? "" : "/-") + std::string(text), true);
  return leading_slash ? path : path.substr(2);
}

std::expected<std::string, std::string> canonical_opaque_pathname(std::string_view text) {
  return url_text::percent_encode(text, url_text::EncodeSet::C0Control);
}

std::expected<std::string, std::string> canonical_search(std::string_view text) {
  return url_text::percent_encode(text, url_text::EncodeSet::SpecialQuery);
}

std::expected<std::string, std::string> canonical_hash(std::string_view text) {
  return url_text::percent_encode(text, url_text::EncodeSet::Fragment);
}

const ComponentOptions kDefaultOptions{"", ""};
// In the URL Pattern standard a named group stops at the component's delimiter, so ":x" takes one
// label of a hostname and one segment of a path.
const ComponentOptions kHostnameOptions{".", ""};
const ComponentOptions kPathnameOptions{"/", "/"};

std::expected<ComponentPattern, std::string> compile_protocol(std::string_view text) {
  return ComponentPattern::compile(text, canonical_protocol, kDefaultOptions);
}

bool matches_special_scheme(const ComponentPattern& protocol) {
  for (auto scheme : kSpecialSchemes) {
    // The names are tried against the pattern, not compared as text, so "http{s}?" and "*" count
    // as special too.
    if (protocol.matches(scheme)) return true;
  }
  return false;
}

bool is_ipv6_pattern(std::string_view hostname) {
  if (hostname.size() < 2) return false;
  // The bracket may be grouped or escaped in pattern syntax, so "{[" and "\[" count as well.
  return hostname[0] == '[' || ((hostname[0] == '{' || hostname[0] == '\\') && hostname[1] == '[');
}

// Splits a whole pattern into its component pattern strings, following the
// standard's constructor-string parser: the pattern syntax may itself use
// ':', '?' and '{', so the split works on tokens, not characters.
class ConstructorStringParser {
 public:
  explicit ConstructorStringParser(std::string_view input) : input_(input) {}

  std::expected<Values, std::string> run() {
    auto tokens = tokenize(input_, TokenizePolicy::Lenient);
    if (!tokens) return std::unexpected(tokens.error());
    tokens_ = std::move(*tokens);
    while (index_ < tokens_.size()) {
      // One token per round by default; change_state and rewind set this to 0 because they have
      // placed index_ themselves and the new state must look at that token.
      increment_ = 1;
      if (tokens_[index_].type == TokenType::End) {
        // No ':' ended a protocol, so the text is read again from its start as a hash, search or
        // pathname; parse then refuses it for having no protocol.
        if (state_ == State::Init) {
          rewind();
          if (is_hash_prefix()) change_state(State::Hash, 1);
          else if (is_search_prefix()) change_state(State::Search, 1);
          else change_state(State::Pathname, 0);
          index_ += increment_;
          continue;
        }
        // The end came before any '@', '/', '?' or '#', so the text scanned so far is a hostname,
        // perhaps with a port, and is read again as one.
        if (state_ == State::Authority) {
          rewind_and_set(State::Hostname);
          index_ += increment_;
          continue;
        }
        change_state(State::Done, 0);
        break;
      }
      // A ':' or '/' inside braces belongs to the group and splits nothing. The closing brace goes
      // on to step, where it is no separator.
      if (group_depth_ > 0) {
        if (tokens_[index_].type == TokenType::Close) {
          --group_depth_;
        } else {
          index_ += increment_;
          continue;
        }
      }
      if (tokens_[index_].type == TokenType::Open) {
        ++group_depth_;
        index_ += increment_;
        continue;
      }
      if (auto stepped = step(); !stepped) return std::unexpected(stepped.error());
      index_ += increment_;
    }
    // A named host without a port means the empty port; left unset, it would become "*" in parse
    // and accept each port.
    if (values_[UrlPattern::Hostname] && !values_[UrlPattern::Port]) values_[UrlPattern::Port] = "";
    return values_;
  }

  bool protocol_is_special() const { return protocol_special_; }

 private:
  enum class State { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search, Hash, Done };

  std::expected<void, std::string> step() {
    switch (state_) {
      case State::Init:
        if (is_char(index_, ":")) rewind_and_set(State::Protocol);
        break;
      case State::Protocol:
        if (is_char(index_, ":")) {
          // Compiled here only to learn whether the scheme is special, which decides a form
          // without slashes: "https:*" goes on with the authority, "data:*" with the pathname.
          auto protocol = compile_protocol(component_text());
          if (!protocol) return std::unexpected(protocol.error());
          protocol_special_ = matches_special_scheme(*protocol);
          if (is_char(index_ + 1, "/") && is_char(index_ + 2, "/")) change_state(State::Authority, 3);
          else if (protocol_special_) change_state(State::Authority, 1);
          else change_state(State::Pathname, 1);
        }
        break;
      case State::Authority:
        // An '@' shows that user information came first, a '/', '?' or '#' that none did. Either
        // way the same tokens are read again in the right state.
        if (is_char(index_, "@")) rewind_and_set(State::Username);
        else if (is_char(index_, "/") || is_search_prefix() || is_hash_prefix()) rewind_and_set(State::Hostname);
        break;
      case State::Username:
        if (is_char(index_, ":")) change_state(State::Password, 1);
        else if (is_char(index_, "@")) change_state(State::Hostname, 1);
        break;
      case State::Password:
        if (is_char(index_, "@")) change_state(State::Hostname, 1);
        break;
      case State::Hostname:
        // The colons in "[::1]:80" before the ']' are at depth 1 and stay in the hostname; the
        // last one is at depth 0 and starts the port.
        if (is_char(index_, "[")) ++bracket_depth_;
        else if (is_char(index_, "]")) --bracket_depth_;
        else if (is_char(index_, ":") && bracket_depth_ == 0) change_state(State::Port, 1);
        else if (is_char(index_, "/")) change_state(State::Pathname, 0);
        else if (is_search_prefix()) change_state(State::Search, 1);
        else if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Port:
        // Skips nothing, so the pathname keeps its '/', while search and hash drop their '?' and
        // '#'.
        if (is_char(index_, "/")) change_state(State::Pathname, 0);
        else if (is_search_prefix()) change_state(State::Search, 1);
        else if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Pathname:
        if (is_search_prefix()) change_state(State::Search, 1);
        else if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Search:
        if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Hash:
      case State::Done:
        break;
    }
    return {};
  }

  // An index past the end gives the last token, the End, so looking two tokens ahead needs no
  // check.
  const Token& safe_token(size_t index) const { return index < tokens_.size() ? tokens_[index] : tokens_.back(); }

  // A character that is plain text here, not pattern syntax.
  bool is_char(size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    // A ':' that begins a named group is a Name token and so no separator, while an escaped "\:"
    // is one.
    return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
           token.type == TokenType::InvalidChar;
  }
  bool is_hash_prefix() const { return is_char(index_, "#"); }
  // '?' starts the search unless it modifies the group before it.
  bool is_search_prefix() const {
    if (is_char(index_, "?")) return true;
    if (tokens_[index_].value != "?") return false;
    if (index_ == 0) return true;
    TokenType previous = safe_token(index_ - 1).type;
    return previous != TokenType::Name && previous != TokenType::Regexp && previous != TokenType::Close &&
           previous != TokenType::Asterisk;
  }

  std::string component_text() const {
    const Token& start = safe_token(component_start_);
    // Cut from the source, not joined from token values, so that escapes and braces are still
    // there when the component is compiled.
    return std::string(input_.substr(start.index, tokens_[index_].index - start.index));
  }

  static std::optional<UrlPattern::Component> component_of(State state) {
    switch (state) {
      case State::Protocol: return UrlPattern::Protocol;
      case State::Username: return UrlPattern::Username;
      case State::Password: return UrlPattern::Password;
      case State::Hostname: return UrlPattern::Hostname;
      case State::Port: return UrlPattern::Port;
      case State::Pathname: return UrlPattern::Pathname;
      case State::Search: return UrlPattern::Search;
      case State::Hash: return UrlPattern::Hash;
      default: return std::nullopt;
    }
  }

  void change_state(State next, size_t skip) {
    // Must come before index_ moves, since the text ends at the current token.
    if (auto component = component_of(state_)) values_[*component] = component_text();
    // Components jumped over on the way to next are fixed here as empty, or they would become "*"
    // in parse. Those after the last one named stay unset, as Done is left out.
    if (state_ != State::Init && next != State::Done) {
      const auto in = [](State state, std::initializer_list<State> states) {
        for (State candidate : states) {
          if (candidate == state) return true;
        }
        return false;
      };
      if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password}) &&
          in(next, {State::Port, State::Pathname, State::Search, State::Hash}) && !values_[UrlPattern::Hostname]) {
        values_[UrlPattern::Hostname] = "";
      }
      if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password, State::Hostname,
                      State::Port}) &&
          in(next, {State::Search, State::Hash}) && !values_[UrlPattern::Pathname]) {
        // A special URL without a path parses to the path "/", so an empty pattern would match
        // none.
        values_[UrlPattern::Pathname] = protocol_special_ ? "/" : "";
      }
      if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password, State::Hostname,
                      State::Port, State::Pathname}) &&
          next == State::Hash && !values_[UrlPattern::Search]) {
        values_[UrlPattern::Search] = "";
      }
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  // Stores no text, unlike change_state: the tokens since component_start_ are about to be read
  // again.
  void rewind_and_set(State state) {
    rewind();
    state_ = state;
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  Values values_;
  State state_ = State::Init;
  size_t index_ = 0;
  size_t increment_ = 1;
  size_t component_start_ = 0;
  int group_depth_ = 0;
  int bracket_depth_ = 0;
  bool protocol_special_ = false;
};

}  // namespace

std::expected<UrlPattern, std::string> UrlPattern::parse(std::string_view text) {
  const auto failed = [&](const std::string& message) {
    return std::unexpected("invalid URL pattern `" + std::string(text) + "`: " + message);
  };
  ConstructorStringParser parser(text);
  auto parsed = parser.run();
  if (!parsed) return failed(parsed.error());
  // Even a lone "*" is refused, as it is read as a pathname.
  if (!(*parsed)[Protocol]) return failed("a pattern must name its protocol");
  std::array<std::string, ComponentCount> values;
  for (size_t i = 0; i < ComponentCount; ++i) values[i] = (*parsed)[i].value_or("*");

  // A parsed URL drops its scheme's default port, so "https" with port "443" must become the empty
  // port to match.
  if (auto port = default_port(values[Protocol]); port && values[Port] == std::to_string(*port)) values[Port] = "";

  UrlPattern pattern;
  pattern.source_ = std::string(text);
  const auto compile = [&](Component component, const EncodingCallback& encode,
                           const ComponentOptions& options) -> std::expected<void, std::string> {
    auto compiled = ComponentPattern::compile(values[component], encode, options);
    if (!compiled) return std::unexpected(compiled.error());
    pattern.components_[component] = std::move(*compiled);
    return {};
  };

  if (auto done = compile(Protocol, canonical_protocol, kDefaultOptions); !done) return failed(done.error());
  bool special = matches_special_scheme(pattern.components_[Protocol]);
  if (auto done = compile(Username, canonical_userinfo, kDefaultOptions); !done) return failed(done.error());
  if (auto done = compile(Password, canonical_userinfo, kDefaultOptions); !done) return failed(done.error());
  EncodingCallback hostname = is_ipv6_pattern(values[Hostname]) ? EncodingCallback(canonical_ipv6_hostname)
                              : special                         ? EncodingCallback(canonical_special_hostname)
                                                                : EncodingCallback(canonical_opaque_hostname);
  if (auto done = compile(Hostname, hostname, kHostnameOptions); !done) return failed(done.error());
  if (auto done = compile(Port, canonical_port, kDefaultOptions); !done) return failed(done.error());
  // The path of a non-special scheme is compiled as one text, without the '/' delimiter.
  auto pathname = special ? compile(Pathname, canonical_pathname, kPathnameOptions)
                          : compile(Pathname, canonical_opaque_pathname, kDefaultOptions);
  if (!pathname) return failed(pathname.error());
  if (auto done = compile(Search, canonical_search, kDefaultOptions); !done) return failed(done.error());
  if (auto done = compile(Hash, canonical_hash, kDefaultOptions); !done) return failed(done.error());
  return pattern;
}

bool UrlPattern::matches(const WebUrl& url) const {
  // An absent host, query or fragment is tested as empty text, so it matches "*" or an empty
  // pattern and cannot be told from an empty one.
  return components_[Protocol].matches(url.scheme) && components_[Username].matches(url.username) &&
         components_[Password].matches(url.password) && components_[Hostname].matches(url.host.value_or("")) &&
         components_[Port].matches(url.port_text()) && components_[Pathname].matches(url.path) &&
         components_[Search].matches(url.query.value_or("")) && components_[Hash].matches(url.fragment.value_or(""));
}

bool UrlPattern::matches(std::string_view url) const {
  auto parsed = parse_web_url(url);
  // Text that does not parse matches nothing, not even a pattern of wildcards.
  return parsed && matches(*parsed);
}

}  // namespace veloro::ipc
