// The hashes of a page's inline scripts and styles, recorded when the
// application is built, in the content security policy of that page: a real
// webview runs the page's own inline scripts and styles, and refuses a script
// and a style that the page injects later, which nobody hashed.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/assets/asset_response.hpp"
#include "core_inline_hashes_context/context.hpp"
#include "hook_app_fixture.hpp"

namespace veloro::test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The sources of `directive` in a policy header value.
std::vector<std::string> sources_of(const std::string& policy, const std::string& directive) {
  size_t at = 0;
  while (at < policy.size()) {
    size_t end = policy.find(';', at);
    if (end == std::string::npos) end = policy.size();
    auto parts = words(policy.substr(at, end - at));
    if (!parts.empty() && parts[0] == directive) return {parts.begin() + 1, parts.end()};
    at = end + 1;
  }
  return {};
}

std::vector<std::string> recorded(const Context& context, const std::string& key, CspHash::Kind kind) {
  std::vector<std::string> out;
  for (const auto& hash : context.assets->csp_hashes(key)) {
    if (hash.kind == kind) out.push_back(hash.value);
  }
  return out;
}

TEST(InlineCspHashes, EachPageIsRecordedWithItsOwnInlineScriptsAndStyles) {
  Context context = veloro_test::inline_hashes_context();
  auto index_scripts = recorded(context, "/index.html", CspHash::Kind::Script);
  auto index_styles = recorded(context, "/index.html", CspHash::Kind::Style);
  auto other_scripts = recorded(context, "/other.html", CspHash::Kind::Script);
  // Two scripts (one in capitals), not the one inside a comment; one style.
  ASSERT_EQ(index_scripts.size(), 2u);
  ASSERT_EQ(index_styles.size(), 1u);
  ASSERT_EQ(other_scripts.size(), 1u);
  for (const auto& hash : {index_scripts[0], index_scripts[1], index_styles[0], other_scripts[0]}) {
    EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("='") && hash.size() == 53) << hash;
  }
  EXPECT_EQ(recorded(context, "/other.html", CspHash::Kind::Style).size(), 0u);

  runtime::SchemeRequest request;
  request.uri = "veloro://localhost/index.html";
  auto response = build_asset_response(request, context, "veloro://localhost");
  ASSERT_TRUE(response) << response.error().message();
  auto header = std::find_if(response->headers.begin(), response->headers.end(),
                             [](const auto& entry) { return entry.first == "Content-Security-Policy"; });
  ASSERT_NE(header, response->headers.end());
  EXPECT_EQ(sources_of(header->second, "script-src"),
            (std::vector<std::string>{"'self'", index_scripts[0], index_scripts[1]}))
      << header->second;
  EXPECT_EQ(sources_of(header->second, "style-src"), (std::vector<std::string>{"'self'", index_styles[0]}))
      << header->second;
  EXPECT_EQ(header->second.find(other_scripts[0]), std::string::npos) << "another page's hash: " << header->second;
}

[[noreturn]] void show_the_page() {
  run_hook_app(app_builder(), veloro_test::inline_hashes_context(), [](const AppHandle& app) {
    auto page = hook_page(app, "main", "inline hashes");
    if (!page) return hook_line("the page never loaded");
    // The two refusals are the fence: once both are reported, the injected
    // script and style have been judged.
    if (!page->wait_until_reads("window.violations.length", "2", 20s)) hook_line("fewer than two refusals");
    hook_line("refused " + page->evaluate("window.violations.slice().sort().join(' ')").value_or("?"));
    hook_line("page script " + page->evaluate("window.pageScriptRan === true").value_or("?"));
    hook_line("injected script " + page->evaluate("window.injectedRan === true").value_or("?"));
    hook_line("commented script " + page->evaluate("window.commentedOut === true").value_or("?"));
    hook_line("body colour " + page->evaluate("getComputedStyle(document.body).color").value_or("?"));
    hook_line("text colour " + page->evaluate("getComputedStyle(document.getElementById('text')).color").value_or("?"));
  });
}

TEST(InlineCspHashes, ARealPageRunsWhatWasHashedAndRefusesWhatItInjects) {
  auto result = run_scenario(show_the_page, 90s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  auto out = lines(result.out);
  auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
  EXPECT_TRUE(has("page script true")) << result.out << result.err;
  EXPECT_TRUE(has("injected script false")) << result.out;
  EXPECT_TRUE(has("commented script false")) << result.out;
  EXPECT_TRUE(has("body colour \"rgb(1, 2, 3)\"")) << "the hashed style applies\n" << result.out;
  EXPECT_TRUE(has("text colour \"rgb(1, 2, 3)\"")) << "the injected style does not\n" << result.out;
  // One refusal of each kind (WebKit names the element directives, or the
  // plain ones in older releases).
  auto refused = std::find_if(out.begin(), out.end(), [](const std::string& line) { return line.starts_with("refused "); });
  ASSERT_NE(refused, out.end()) << result.out;
  EXPECT_TRUE(*refused == "refused \"script-src-elem style-src-elem\"" || *refused == "refused \"script-src style-src\"")
      << *refused;
  for (const auto& line : out) EXPECT_FALSE(line.starts_with("fewer ") || line.starts_with("the ")) << line;
}

}  // namespace
}  // namespace veloro::test
