#pragma once
// URL patterns (WHATWG URL Pattern), as remote grants hold them:
//
//   https://*.example.com/*        any subdomain, default port, any path
//   https://example.com:8443/api/* one port only
//   http{s}?://localhost:*/*       both protocols, any port
//   https://example.com/users/:id  one path segment after /users/
//
// A pattern is compiled once from its text; matching splits the URL into its
// components (web_url.hpp) and matches each against its compiled component.
// Components the text leaves out match anything, except that a pattern with a
// hostname and no port matches the default port only.
#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "ipc/authority/url_pattern_component.hpp"
#include "runtime/url/web_url.hpp"

namespace veloro::ipc {

class UrlPattern {
 public:
  enum Component { Protocol, Username, Password, Hostname, Port, Pathname, Search, Hash, ComponentCount };

  // Compiles an absolute pattern; a relative one (no protocol) is refused.
  static std::expected<UrlPattern, std::string> parse(std::string_view text);

  bool matches(const runtime::WebUrl& url) const;
  // False for text that is not an absolute URL.
  bool matches(std::string_view url) const;

  const std::string& source() const { return source_; }
  // The pattern string of one component, after defaults ("*" when absent).
  const std::string& component(Component component) const { return components_[component].pattern(); }

 private:
  std::string source_;
  std::array<url_pattern::ComponentPattern, ComponentCount> components_;
};

}  // namespace veloro::ipc
