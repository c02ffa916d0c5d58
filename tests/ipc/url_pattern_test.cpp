// URL patterns of remote grants, and the URL splitting they rely on.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "ipc/authority/url_pattern.hpp"
#include "runtime/url/web_url.hpp"

namespace veloro::ipc {

using runtime::parse_web_url;
namespace {

struct MatchCase {
  const char* pattern;
  const char* url;
  bool matches;
};

class UrlPatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatch, MatchesLikeTheStandard) {
  const MatchCase& c = GetParam();
  auto pattern = UrlPattern::parse(c.pattern);
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_EQ(pattern->matches(std::string_view(c.url)), c.matches) << c.pattern << " against " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Protocol, UrlPatternMatch,
    ::testing::Values(MatchCase{"https://example.com/*", "https://example.com/", true},
                      MatchCase{"https://example.com/*", "http://example.com/", false},
                      MatchCase{"HTTPS://example.com/*", "https://example.com/a", true},
                      MatchCase{"http{s}?://example.com/*", "http://example.com/", true},
                      MatchCase{"http{s}?://example.com/*", "https://example.com/", true},
                      MatchCase{"http{s}?://example.com/*", "ftp://example.com/", false},
                      MatchCase{"*://example.com/*", "wss://example.com/socket", true},
                      MatchCase{"veloro://localhost/*", "veloro://localhost/index.html", true},
                      MatchCase{"veloro://localhost/*", "myapp://localhost/index.html", false}));

INSTANTIATE_TEST_SUITE_P(
    Hostname, UrlPatternMatch,
    ::testing::Values(MatchCase{"https://example.com/*", "https://EXAMPLE.com/x", true},
                      MatchCase{"https://example.com/*", "https://example.org/", false},
                      MatchCase{"https://example.com/*", "https://sub.example.com/", false},
                      MatchCase{"https://*.example.com/*", "https://a.example.com/x", true},
                      MatchCase{"https://*.example.com/*", "https://a.b.example.com/", true},
                      MatchCase{"https://*.example.com/*", "https://example.com/", false},
                      MatchCase{"https://*.example.com/*", "https://evil-example.com/", false},
                      MatchCase{"https://*.example.com/*", "https://a.example.com.evil.net/", false},
                      MatchCase{"https://:sub.example.com/*", "https://app.example.com/", true},
                      MatchCase{"https://:sub.example.com/*", "https://a.b.example.com/", false},
                      MatchCase{"http://127.0.0.1/*", "http://0x7f.1/", true},
                      // Colons of an IPv6 address are escaped: ':' starts a group name.
                      MatchCase{"http://[\\:\\:1]:8080/*", "http://[0:0::1]:8080/x", true},
                      MatchCase{"http://[\\:\\:1]/*", "http://[::2]/", false},
                      // Credentials are components of their own, left open by the text.
                      MatchCase{"https://example.com/*", "https://user:pw@example.com/", true}));

INSTANTIATE_TEST_SUITE_P(
    Port, UrlPatternMatch,
    ::testing::Values(MatchCase{"https://example.com/*", "https://example.com:8443/", false},
                      MatchCase{"https://example.com/*", "https://example.com:443/", true},
                      MatchCase{"https://example.com:443/*", "https://example.com/", true},
                      MatchCase{"https://example.com:8443/api/*", "https://example.com:8443/api/v1", true},
                      MatchCase{"https://example.com:8443/api/*", "https://example.com:8444/api/v1", false},
                      MatchCase{"https://example.com:8443/api/*", "https://example.com/api/v1", false},
                      MatchCase{"http://localhost:*/*", "http://localhost:1420/", true},
                      MatchCase{"http://localhost:*/*", "http://localhost/", true},
                      MatchCase{"http://localhost:14{20}?/*", "http://localhost:1420/", true},
                      MatchCase{"http://localhost:14{20}?/*", "http://localhost:142/", false}));

INSTANTIATE_TEST_SUITE_P(
    Pathname, UrlPatternMatch,
    ::testing::Values(MatchCase{"https://example.com", "https://example.com/anything/at/all", true},
                      MatchCase{"https://example.com/api/*", "https://example.com/api/", true},
                      MatchCase{"https://example.com/api/*", "https://example.com/api", false},
                      MatchCase{"https://example.com/api/*", "https://example.com/apix/", false},
                      MatchCase{"https://example.com/*.png", "https://example.com/a/b.png", true},
                      MatchCase{"https://example.com/*.png", "https://example.com/a.jpg", false},
                      MatchCase{"https://example.com/foo", "https://example.com/foo?x=1#top", true},
                      MatchCase{"https://example.com/foo", "https://example.com/foo/", false},
                      // Dot segments are resolved before matching.
                      MatchCase{"https://example.com/public/*", "https://example.com/public/../secret", false},
                      MatchCase{"https://example.com/public/*", "https://example.com/x/../public/y", true},
                      MatchCase{"https://example.com/public/*", "https://example.com/public/%2e%2e/secret", false},
                      MatchCase{"https://example.com/public/*", "https://example.com\\public\\y", true},
                      MatchCase{"https://example.com/a b", "https://example.com/a%20b", true},
                      MatchCase{"https://example.com/a b", "https://example.com/a b", true}));

INSTANTIATE_TEST_SUITE_P(
    NamedGroups, UrlPatternMatch,
    ::testing::Values(MatchCase{"https://example.com/users/:id", "https://example.com/users/42", true},
                      MatchCase{"https://example.com/users/:id", "https://example.com/users/", false},
                      MatchCase{"https://example.com/users/:id", "https://example.com/users", false},
                      MatchCase{"https://example.com/users/:id", "https://example.com/users/42/posts", false},
                      MatchCase{"https://example.com/users/:id/posts", "https://example.com/users/7/posts", true},
                      MatchCase{"https://example.com/users/:id?", "https://example.com/users", true},
                      MatchCase{"https://example.com/users/:id?", "https://example.com/users/7", true},
                      MatchCase{"https://example.com/files/:path+", "https://example.com/files/a/b/c", true},
                      MatchCase{"https://example.com/files/:path+", "https://example.com/files", false},
                      MatchCase{"https://example.com/files/:path*", "https://example.com/files", true},
                      MatchCase{"https://example.com/files/:path*", "https://example.com/files/a/b", true},
                      MatchCase{"https://example.com/:a-:b", "https://example.com/x-y", true},
                      MatchCase{"https://example.com/:a-:b", "https://example.com/xy", false},
                      MatchCase{"https://example.com/:id([^\\/]+?)", "https://example.com/9", true},
                      MatchCase{"https://example.com/(.*)", "https://example.com/a/b", true},
                      MatchCase{"https://example.com/a{/b}?", "https://example.com/a", true},
                      MatchCase{"https://example.com/a{/b}?", "https://example.com/a/b", true},
                      MatchCase{"https://example.com/a{/b}?", "https://example.com/a/c", false},
                      MatchCase{"https://example.com/{:x.}+end", "https://example.com/a.b.end", true}));

INSTANTIATE_TEST_SUITE_P(
    EscapesSearchAndHash, UrlPatternMatch,
    ::testing::Values(MatchCase{"https://example.com/\\*", "https://example.com/*", true},
                      MatchCase{"https://example.com/\\*", "https://example.com/x", false},
                      MatchCase{"https://example.com/\\:id", "https://example.com/:id", true},
                      MatchCase{"https://example.com/\\:id", "https://example.com/42", false},
                      MatchCase{"https://example.com/a\\+", "https://example.com/a+", true},
                      MatchCase{"https://example.com/a\\+", "https://example.com/aa", false},
                      MatchCase{"https://example.com/foo?bar", "https://example.com/foo?bar", true},
                      MatchCase{"https://example.com/foo?bar", "https://example.com/foo?baz", false},
                      MatchCase{"https://example.com/foo?bar", "https://example.com/foo", false},
                      MatchCase{"https://example.com/foo#top", "https://example.com/foo#top", true},
                      MatchCase{"https://example.com/foo#top", "https://example.com/foo#end", false},
                      MatchCase{"https://example.com/*", "not a url", false}));

TEST(UrlPattern, ComponentsAfterDefaults) {
  auto pattern = UrlPattern::parse("https://*.example.com/*");
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_EQ(pattern->component(UrlPattern::Protocol), "https");
  EXPECT_EQ(pattern->component(UrlPattern::Username), "*");
  EXPECT_EQ(pattern->component(UrlPattern::Password), "*");
  EXPECT_EQ(pattern->component(UrlPattern::Hostname), "*.example.com");
  EXPECT_EQ(pattern->component(UrlPattern::Port), "");
  EXPECT_EQ(pattern->component(UrlPattern::Pathname), "/*");
  EXPECT_EQ(pattern->component(UrlPattern::Search), "*");
  EXPECT_EQ(pattern->component(UrlPattern::Hash), "*");

  auto with_hash = UrlPattern::parse("https://example.com#h");
  ASSERT_TRUE(with_hash) << with_hash.error();
  EXPECT_EQ(with_hash->component(UrlPattern::Pathname), "/");
  EXPECT_EQ(with_hash->component(UrlPattern::Search), "");
  EXPECT_EQ(with_hash->component(UrlPattern::Hash), "h");

  auto user = UrlPattern::parse("https://me:123@example.com:8080/p?q#h");
  ASSERT_TRUE(user) << user.error();
  EXPECT_EQ(user->component(UrlPattern::Username), "me");
  EXPECT_EQ(user->component(UrlPattern::Password), "123");
  EXPECT_EQ(user->component(UrlPattern::Hostname), "example.com");
  EXPECT_EQ(user->component(UrlPattern::Port), "8080");
  EXPECT_EQ(user->component(UrlPattern::Pathname), "/p");
  EXPECT_EQ(user->component(UrlPattern::Search), "q");
  EXPECT_EQ(user->component(UrlPattern::Hash), "h");

  EXPECT_EQ(UrlPattern::parse("https://example.com:443/")->component(UrlPattern::Port), "");
  EXPECT_EQ(UrlPattern::parse("https://example.com/:id?x")->component(UrlPattern::Pathname), "/:id?x");
  EXPECT_EQ(UrlPattern::parse("https://example.com/a?x")->component(UrlPattern::Pathname), "/a");
}

TEST(UrlPattern, RefusesMalformedPatterns) {
  const char* cases[] = {
      "/relative/*",                        // no protocol
      "example.com",                        // no protocol either
      "https://example.com/:id(\\d+)",      // a regular expression group
      "https://example.com/:a/:a",          // a name used twice
      "https://example.com/{abc",           // an unclosed group
      "https://example.com:99999/",         // port out of range
      "https://example.com:8o/",            // port not a number
      "https://exa mple.com/",              // forbidden host code point
      "https://example.com/\\",             // a trailing backslash
      "https://example.com/:",              // a colon without a name
      "ht^tp://example.com/",               // not a protocol
      "http://[::1]/*",                     // unescaped colons in an IPv6 hostname
  };
  for (const char* text : cases) {
    auto pattern = UrlPattern::parse(text);
    EXPECT_FALSE(pattern) << text;
    if (!pattern) {
      EXPECT_NE(pattern.error().find(text), std::string::npos) << pattern.error();
    }
  }
}

// --- URL splitting ---

struct UrlCase {
  const char* input;
  const char* scheme;
  const char* host;  // "-" for none
  const char* port;
  const char* path;
};

TEST(WebUrl, SerialisesLikeABrowser) {
  const UrlCase cases[] = {
      {"https://EXAMPLE.com:443/a/./b/../c", "https", "example.com", "", "/a/c"},
      {"HTTP://example.com:8080", "http", "example.com", "8080", "/"},
      {"https:example.com/x", "https", "example.com", "", "/x"},
      {"https://example.com\\a\\b", "https", "example.com", "", "/a/b"},
      {"http://0x7f.1/", "http", "127.0.0.1", "", "/"},
      {"http://[0:0:0:0:0:0:0:1]/", "http", "[::1]", "", "/"},
      {"http://[1:0:0:2::3:0]/", "http", "[1::2:0:0:3:0]", "", "/"},
      {"http://[::ffff:192.168.0.1]/", "http", "[::ffff:c0a8:1]", "", "/"},
      {"veloro://localhost", "veloro", "localhost", "", ""},
      {"veloro://LocalHost/Index.html", "veloro", "LocalHost", "", "/Index.html"},
      {"about:blank", "about", "-", "", "blank"},
      {"file:///home/user/a.txt", "file", "", "", "/home/user/a.txt"},
      {"  https://example.com/a b\t\n ", "https", "example.com", "", "/a%20b"},
      {"https://example.com/%2e%2E/x", "https", "example.com", "", "/x"},
  };
  for (const auto& c : cases) {
    auto url = parse_web_url(c.input);
    ASSERT_TRUE(url) << c.input << ": " << url.error();
    EXPECT_EQ(url->scheme, c.scheme) << c.input;
    EXPECT_EQ(url->host.value_or("-"), c.host) << c.input;
    EXPECT_EQ(url->port_text(), c.port) << c.input;
    EXPECT_EQ(url->path, c.path) << c.input;
  }
}

TEST(WebUrl, SplitsCredentialsQueryAndFragment) {
  auto url = parse_web_url("https://a@b:c@example.com/p?q=1?2#f?#g");
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(url->username, "a%40b");
  EXPECT_EQ(url->password, "c");
  EXPECT_EQ(url->host, "example.com");
  EXPECT_EQ(url->query, "q=1?2");
  EXPECT_EQ(url->fragment, "f?#g");
}

TEST(WebUrl, RefusesWhatItCannotReadExactly) {
  const char* cases[] = {"", "/relative", "example.com", "1http://x/", "https://", "https://exa mple.com/",
                         "https://example.com:65536/", "https://example.com:x/", "http://[::1/", "http://[1::2::3]/",
                         "https://bücher.example/", "http://1.2.3.4.5/", "http://256.0.0.1/", "https://@/"};
  for (const char* text : cases) EXPECT_FALSE(parse_web_url(text)) << text;
}

// --- Randomised checks ---

// The regular expression the standard derives from a part list, for
// std::regex; compared with the compiled automaton on short inputs.
std::string reference_regex(const std::vector<url_pattern::Part>& parts, const url_pattern::ComponentOptions& options) {
  using url_pattern::Modifier;
  using url_pattern::PartType;
  const auto escape = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (std::string_view(".+*?^${}()[]|\\").find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
    return out;
  };
  const auto modifier_text = [](Modifier m) {
    switch (m) {
      case Modifier::Optional: return "?";
      case Modifier::ZeroOrMore: return "*";
      case Modifier::OneOrMore: return "+";
      default: return "";
    }
  };
  std::string segment = options.delimiter.empty() ? "[\\s\\S]+?" : "[^" + options.delimiter + "]+?";
  std::string result = "^";
  for (const auto& part : parts) {
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) result += escape(part.value);
      else result += "(?:" + escape(part.value) + ")" + modifier_text(part.modifier);
      continue;
    }
    std::string value = part.type == PartType::SegmentWildcard ? segment : "[\\s\\S]*";
    if (part.prefix.empty() && part.suffix.empty()) {
      if (part.modifier == Modifier::None || part.modifier == Modifier::Optional) {
        result += "(" + value + ")" + modifier_text(part.modifier);
      } else {
        result += "((?:" + value + ")" + modifier_text(part.modifier) + ")";
      }
      continue;
    }
    if (part.modifier == Modifier::None || part.modifier == Modifier::Optional) {
      result += "(?:" + escape(part.prefix) + "(" + value + ")" + escape(part.suffix) + ")" +
                modifier_text(part.modifier);
      continue;
    }
    result += "(?:" + escape(part.prefix) + "((?:" + value + ")(?:" + escape(part.suffix) + escape(part.prefix) +
              "(?:" + value + "))*)" + escape(part.suffix) + ")";
    if (part.modifier == Modifier::ZeroOrMore) result += "?";
  }
  return result + "$";
}

TEST(UrlPatternFuzz, AutomatonAgreesWithTheStandardsRegularExpression) {
  std::mt19937 random(20240611);
  const std::vector<std::string> pieces = {"/", "a", "b", ".", "-", ":id", ":x", "*", "?", "+",
                                           "{", "}", "{/a}", "\\*", "/:n", "/*", "{:m.}"};
  const std::string alphabet = "ab/.-*";
  const url_pattern::ComponentOptions options_list[] = {{"/", "/"}, {".", ""}, {"", ""}};
  const auto identity = [](std::string_view text) -> std::expected<std::string, std::string> {
    return std::string(text);
  };
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string pattern;
    int length = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < length; ++i) pattern += pieces[random() % pieces.size()];
    const auto& options = options_list[random() % 3];
    auto parts = url_pattern::parse_pattern_string(pattern, options, identity);
    auto compiled = url_pattern::ComponentPattern::compile(pattern, identity, options);
    ASSERT_EQ(parts.has_value(), compiled.has_value()) << pattern;
    if (!parts) continue;
    std::regex reference(reference_regex(*parts, options), std::regex::ECMAScript);
    for (int sample = 0; sample < 20; ++sample) {
      std::string text;
      int text_length = static_cast<int>(random() % 9);
      for (int i = 0; i < text_length; ++i) text += alphabet[random() % alphabet.size()];
      EXPECT_EQ(compiled->matches(text), std::regex_match(text, reference))
          << "pattern " << pattern << " text " << text << " regex " << reference_regex(*parts, options);
      ++compared;
    }
  }
  EXPECT_GT(compared, 10000);
}

TEST(UrlPatternFuzz, ArbitraryPatternTextNeverBreaksTheParser) {
  std::mt19937 random(7);
  const std::string alphabet = "htps:/@[]{}()?*+#\\.:a1-_ ";
  for (int round = 0; round < 20000; ++round) {
    std::string text = round % 2 ? "https://" : "";
    int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    auto pattern = UrlPattern::parse(text);
    if (pattern) (void)pattern->matches(std::string_view("https://a.example/x?y#z"));
  }
}

TEST(UrlPatternFuzz, ManyWildcardsAgainstALongNearMiss) {
  // Patterns with many wildcards would backtrack badly on a long near-miss;
  // the automaton reads the text once.
  auto pattern = UrlPattern::parse("https://example.com/*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(pattern) << pattern.error();
  std::string url = "https://example.com/" + std::string(200000, 'a');
  EXPECT_FALSE(pattern->matches(std::string_view(url)));
  EXPECT_TRUE(pattern->matches(std::string_view(url + "b")));
}

}  // namespace
}  // namespace veloro::ipc
