// From request URIs to asset paths and keys, the decoding of bytes that are
// not UTF-8, and the origin of a webview.
#include <gtest/gtest.h>

#include "core/assets/asset_path.hpp"
#include "runtime/text/utf8_lossy.hpp"
#include "runtime/url/percent_decoding.hpp"
#include "runtime/url/web_origin.hpp"

namespace veloro {
namespace {

TEST(AssetPath, FromRequestUri) {
  struct Case {
    std::string uri;
    std::string path;
  } cases[] = {
      {"veloro://localhost", "index.html"},
      {"veloro://localhost/", "index.html"},
      {"veloro://localhost/index.html?x=1#top", "index.html"},
      {"veloro://localhost/app.js", "app.js"},
      {"veloro://localhost/docs/", "docs"},
      {"veloro://localhost/a/b/c.css", "a/b/c.css"},
      {"veloro://localhost/app.js#frag?not-a-query", "app.js"},
      {"veloro://localhost?x=/app.js", "index.html"},
      // Only one trailing and one leading "/" go.
      {"veloro://localhost/docs//", "docs/"},
      {"veloro://localhost//app.js", "/app.js"},
      {"veloro://localhost//", ""},
      // Percent-decoding, UTF-8 kept, other bytes replaced.
      {"veloro://localhost/caf%C3%A9.html", "café.html"},
      {"veloro://localhost/%FF", "\xEF\xBF\xBD"},
      {"veloro://localhost/a%20b", "a b"},
      {"veloro://localhost/%2e%2e/secret", "../secret"},
      {"veloro://localhost/100%", "100%"},
      {"veloro://localhost/%zz", "%zz"},
      {"veloro://localhost/%2F", "/"},  // the slash is decoded after the trailing one is dropped
      // Other hosts serve the default page.
      {"veloro://example/x", "index.html"},
      {"veloro://localhost.example/x", "index.html"},
      {"veloro://localhostx/app.js", "index.html"},
      {"veloro://localhost:1234/app.js", "index.html"},
      {"https://localhost/app.js", "index.html"},
      {"", "index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(asset_request_path(c.uri), c.path);
  }
}

// Escapes right at the end of the text, cut short, or next to each other.
TEST(AssetPath, PercentDecodeAtTheEdges) {
  struct Case {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"%41", "A"},           // an escape that fills the text
      {"a%41", "aA"},         // one that ends it
      {"%41b", "Ab"},
      {"%", "%"},             // cut short: kept as they are
      {"a%", "a%"},
      {"%4", "%4"},
      {"a%4", "a%4"},
      {"%41%", "A%"},
      {"%41%4", "A%4"},
      {"%%41", "%A"},         // a stray "%" before an escape
      {"%4%41", "%4A"},
      {"%g1", "%g1"},         // not hex
      {"%1g", "%1g"},
      {"%2541", "%41"},       // decoded once only
      {"%fF%Ff", "\xFF\xFF"},
      {"%00", std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(runtime::percent_decode(c.text), c.bytes);
  }
}

TEST(AssetPath, KeysAndTheirOrder) {
  EXPECT_EQ(asset_key("index.html"), "/index.html");
  EXPECT_EQ(asset_key("/app.js"), "/app.js");
  EXPECT_EQ(asset_key(""), "/");
  EXPECT_EQ(asset_key("./a/../b"), "/./a/../b");
  EXPECT_EQ(asset_lookup_keys("docs"),
            (std::array<std::string, 4>{"/docs", "/docs.html", "/docs/index.html", "/index.html"}));
  EXPECT_EQ(asset_lookup_keys("index.html"), (std::array<std::string, 4>{"/index.html", "/index.html.html",
                                                                         "/index.html/index.html", "/index.html"}));
}

TEST(Utf8Lossy, ReplacesEachIllFormedSequenceOnce) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
      {"\xFF", r},
      {"a\xC3", "a" + r},                       // cut short at the end
      {"\xE2\x82x", r + "x"},                   // one replacement for the valid prefix
      {"\xF0\x9F\x98", r},
      {"\x80\x80", r + r},                      // lone continuation bytes
      {"\xC0\xAF", r + r},                      // overlong forms never start a sequence
      {"\xE0\x80\xAF", r + r + r},
      {"\xED\xA0\x80", r + r + r},              // surrogates
      {"\xF4\x90\x80\x80", r + r + r + r},      // above U+10FFFF
      {"\xF5", r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(runtime::utf8_lossy(c.bytes), c.text);
  }
}

TEST(WebviewOrigin, FromTheStartUrl) {
  struct Case {
    std::string url;
    std::string origin;
  } cases[] = {
      {"https://app.orbilo.example/", "https://app.orbilo.example"},
      {"https://app.orbilo.example/path/page?q=1#f", "https://app.orbilo.example"},
      {"https://app.orbilo.example:443/", "https://app.orbilo.example"},
      {"https://app.orbilo.example:8443/", "https://app.orbilo.example:8443"},
      {"http://localhost:80/", "http://localhost"},
      {"http://localhost:5173/", "http://localhost:5173"},
      {"HTTPS://App.Example.COM/", "https://app.example.com"},
      {"https://user:secret@host.example/", "https://host.example"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"veloro://localhost", "veloro://localhost"},
      {"veloro://localhost/index.html", "veloro://localhost"},
      {"custom://Host:99/x", "custom://Host:99"},
      {"data:text/html,<p>hi</p>", "null"},
      {"file:///home/user/page.html", "null"},
      {"about:blank", "null"},
      {"not a url", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(runtime::web_origin(c.url), c.origin);
  }
}

}  // namespace
}  // namespace veloro
