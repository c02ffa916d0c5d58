// The opener's scopes: which URLs and paths a call may open, checked on real
// files (symbolic links included) in a temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plugins/opener/scope_patterns.hpp"
#include "plugins/opener/opener_permissions.hpp"
#include "plugins/opener/opener_scope.hpp"
#include "plugins/opener/scope_checks.hpp"

namespace veloro::plugins::opener {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::nullopt;

// Builds a scope from command entries alone, with no global ones. In the calls, the outer braces
// are the list, the next an entry and the innermost its key and value, which nlohmann::json reads
// as an object. If building fails, the test is marked failed and goes on with an empty scope.
Scope scope_of(std::vector<json> allow, std::vector<json> deny = {}) {
  auto scope = build_scope({.allow = std::move(allow), .deny = std::move(deny)}, {});
  EXPECT_TRUE(scope.has_value()) << scope.error().message();
  return scope.value_or(Scope{});
}

// The scope of a grant of the default permission set (allow-default-urls carries the URL list).
Scope default_scope() {
  // Uses the real permission table instead of a copy, so a change to the default URLs shows up in
  // the tests built on it.
  auto scope = build_scope(default_permission_scope(), {});
  EXPECT_TRUE(scope.has_value());
  return scope.value_or(Scope{});
}

// The page's message for a refusal, or "allowed".
std::string outcome(const Result<void>& result) { return result ? "allowed" : result.error().message(); }

// A row's `with` is the program asked for, and nullopt means the desktop's own choice. The refusal
// text repeats the URL unchanged and adds " with <program>" when one was named.
TEST(OpenerUrlScope, Cases) {
  struct Case {
    const char* name;
    Scope scope;
    std::string url;
    std::optional<std::string> with;
    std::string expected;
  };
  // A missing `app` reads differently on the two sides. In an allowance it admits calls that name
  // no program, so the default scope refuses firefox. In a denial it covers named programs too, so
  // evil.example is refused with firefox although `app` true would admit it.
  const Scope any_program = scope_of({{{"url", "https://*"}, {"app", true}}}, {{{"url", "https://evil.example/*"}}});
  // A named program is a requirement, not an extra permission: a call without any program is
  // refused as well.
  const Scope firefox_only = scope_of({{{"url", "https://*"}, {"app", "firefox"}}});
  // `app` false switches the allowance off, even for a call that names no program.
  const Scope no_program = scope_of({{{"url", "https://*"}, {"app", false}}});
  const Scope with_denial = scope_of({{{"url", "https://*"}}}, {{{"url", "https://evil.example/*"}}});
  // The broadest path pattern, to show that path entries do not let a URL through.
  const Scope paths_only = scope_of({{{"path", "/**"}}});
  const Case cases[] = {
      {"https under the default scope", default_scope(), "https://example.com/a/b?c=d", nullopt, "allowed"},
      {"http under the default scope", default_scope(), "http://example.com", nullopt, "allowed"},
      {"mailto under the default scope", default_scope(), "mailto:someone@example.com", nullopt, "allowed"},
      {"tel under the default scope", default_scope(), "tel:+33123456789", nullopt, "allowed"},
      {"upper-case scheme: the glob is case-sensitive", default_scope(), "HTTPS://example.com", nullopt,
       "Not allowed to open url HTTPS://example.com"},
      {"file URL", default_scope(), "file:///etc/passwd", nullopt, "Not allowed to open url file:///etc/passwd"},
      {"javascript URL", default_scope(), "javascript:alert(1)", nullopt,
       "Not allowed to open url javascript:alert(1)"},
      {"ftp URL", default_scope(), "ftp://example.com/file", nullopt, "Not allowed to open url ftp://example.com/file"},
      {"a program under the default scope", default_scope(), "https://example.com", "firefox",
       "Not allowed to open url https://example.com with firefox"},
      {"app true admits a program", any_program, "https://example.com", "firefox", "allowed"},
      {"app true admits no program", any_program, "https://example.com", nullopt, "allowed"},
      {"a denial without requirement covers named programs", any_program, "https://evil.example/x", "firefox",
       "Not allowed to open url https://evil.example/x with firefox"},
      {"the named program", firefox_only, "https://example.com", "firefox", "allowed"},
      {"another program", firefox_only, "https://example.com", "chromium",
       "Not allowed to open url https://example.com with chromium"},
      {"no program where one is required", firefox_only, "https://example.com", nullopt,
       "Not allowed to open url https://example.com"},
      {"app false admits nothing", no_program, "https://example.com", nullopt,
       "Not allowed to open url https://example.com"},
      {"a denial wins over an allowance", with_denial, "https://evil.example/page", nullopt,
       "Not allowed to open url https://evil.example/page"},
      {"beside a denial", with_denial, "https://good.example/page", nullopt, "allowed"},
      {"\"*\" crosses \"/\"", with_denial, "https://good.example/a/b/c", nullopt, "allowed"},
      {"path entries play no part", paths_only, "https://example.com", nullopt,
       "Not allowed to open url https://example.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(check_url(c.scope, c.url, c.with)), c.expected);
  }
}

// The special name is turned into "no program" before the scope is checked. Passed on as it is, it
// would be refused under the default scope, just as firefox is in the table above.
TEST(OpenerUrlScope, InAppBrowserCountsAsNoProgram) {
  EXPECT_EQ(effective_program("inAppBrowser"), nullopt);
  EXPECT_EQ(effective_program("firefox"), "firefox");
  EXPECT_EQ(effective_program(nullopt), nullopt);
  EXPECT_EQ(outcome(check_url(default_scope(), "https://example.com", effective_program("inAppBrowser"))), "allowed");
}

TEST(OpenerScope, ABareGrantOpensNothing) {
  // No grant carries a scope: nothing falls back to the default URL list.
  auto bare = build_scope({}, {});
  // Asserted rather than expected, because the lines below dereference the result.
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->allowed.empty());
  EXPECT_TRUE(bare->denied.empty());
  // One URL for each scheme in the default list, so a hidden fallback to that list would be caught
  // whichever entry it came from.
  for (const char* url : {"https://example.com", "http://example.com", "mailto:a@example.com", "tel:+331"}) {
    EXPECT_EQ(outcome(check_url(*bare, url, nullopt)), std::string("Not allowed to open url ") + url);
  }
  EXPECT_EQ(outcome(check_url(*bare, "https://example.com", "firefox")),
            "Not allowed to open url https://example.com with firefox");
  // A scope that only denies allows nothing either.
  auto deny_only = build_scope({.allow = {}, .deny = {{{"url", "https://evil.example/*"}}}}, {});
  ASSERT_TRUE(deny_only.has_value());
  EXPECT_EQ(outcome(check_url(*deny_only, "https://good.example/", nullopt)),
            "Not allowed to open url https://good.example/");
}

// The lists are compared in order, so adding, removing or reordering a permission or a default URL
// requires a change here.
TEST(OpenerScope, DefaultPermissionSetBringsTheDefaultUrls) {
  EXPECT_EQ(default_permission_set(), (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                                                "allow-default-urls"}));
  EXPECT_EQ(default_permission_scope().allow,
            (std::vector<json>{{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}}));
  std::vector<std::string> identifiers;
  for (const auto& permission : opener_permissions()) identifiers.push_back(permission.identifier);
  EXPECT_EQ(identifiers, (std::vector<std::string>{"allow-open-url", "deny-open-url", "allow-open-path",
                                                   "deny-open-path", "allow-reveal-item-in-dir",
                                                   "deny-reveal-item-in-dir", "allow-default-urls"}));

  // A scope of its own replaces the defaults: only what it lists is allowed.
  auto own = build_scope({}, {.allow = {{{"url", "https://docs.example/*"}}}, .deny = {}});
  // This scope goes in as the global argument, with no command entries. The mailto URL below is on
  // the default list and is still refused, so the defaults are not merged in.
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(outcome(check_url(*own, "https://docs.example/a", nullopt)), "allowed");
  EXPECT_EQ(outcome(check_url(*own, "mailto:a@example.com", nullopt)), "Not allowed to open url mailto:a@example.com");
}

// Two entries on each side give `allowed` as a:* then /c, and `denied` as b:* then /d. std::get
// throws when an entry is of the other kind, so the test also checks that `url` and `path` keys
// produce the right types.
TEST(OpenerScope, CommandEntriesComeBeforeGlobalOnes) {
  auto scope = build_scope({.allow = {{{"url", "a:*"}}}, .deny = {{{"url", "b:*"}}}},
                           {.allow = {{{"path", "/c"}}}, .deny = {{{"path", "/d"}}}});
  ASSERT_TRUE(scope.has_value());
  ASSERT_EQ(scope->allowed.size(), 2u);
  EXPECT_EQ(std::get<UrlEntry>(scope->allowed[0]).pattern, "a:*");
  EXPECT_EQ(std::get<PathEntry>(scope->allowed[1]).pattern, "/c");
  ASSERT_EQ(scope->denied.size(), 2u);
  EXPECT_EQ(std::get<UrlEntry>(scope->denied[0]).pattern, "b:*");
  EXPECT_EQ(std::get<PathEntry>(scope->denied[1]).pattern, "/d");
}

// A single unreadable entry makes the whole build fail; it is not skipped. Here the entries are
// given as global allowances.
TEST(OpenerScope, EntriesThatCannotBeRead) {
  struct Case {
    json value;
    std::string message;
  };
  // The rows cover, in order, an entry that is no object, a `url` of the wrong type, an `app` of
  // the wrong type, neither key present, and both keys present. With neither key the message
  // mentions `url` alone.
  const Case cases[] = {
      {"https://*", "error deserializing scope: invalid type: string \"https://*\", expected a url or path scope entry"},
      {{{"url", 5}}, "error deserializing scope: invalid type: integer `5`, expected a string"},
      {{{"url", "a"}, {"app", 3}}, "error deserializing scope: invalid type: integer `3`, expected a boolean or a program name"},
      {{{"glob", "a"}}, "error deserializing scope: missing field `url`"},
      {{{"url", "a"}, {"path", "/a"}}, "error deserializing scope: a scope entry has either `url` or `path`, not both"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    auto scope = build_scope({}, {.allow = {c.value}, .deny = {}});
    ASSERT_FALSE(scope.has_value());
    EXPECT_EQ(scope.error().kind(), ErrorKind::CannotDeserializeScope);
    EXPECT_EQ(scope.error().message(), c.message);
  }
}

TEST(OpenerGlob, PathGlobsKeepSeparatorsAndLeadingDots) {
  struct Case {
    const char* pattern;
    const char* path;
    bool literal_dot;
    bool matches;
  };
  const Case cases[] = {
      {"/a/*", "/a/b", true, true},
      {"/a/*", "/a/b/c", true, false},
      {"/a/**", "/a/b/c", true, true},
      {"/a/**", "/a", true, true},
      {"/a/**/c", "/a/c", true, true},
      {"/a/**/c", "/a/x/y/c", true, true},
      {"/a/*", "/a/.b", true, false},
      {"/a/.*", "/a/.b", true, true},
      {"/a/**", "/a/.b/c", true, false},
      {"/a/**", "/a/.b/c", false, true},
      {"/a/*", "/a/.b", false, true},
      {"/a/b?", "/a/bc", true, true},
      {"/a/[bc]", "/a/c", true, true},
      {"a/*", "/a/b", true, false},
      {"/a//b/", "/a/b", true, true},
      {"/A/*", "/a/b", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " vs " + c.path);
    EXPECT_EQ(path_glob_matches(c.pattern, c.path, c.literal_dot), c.matches);
  }
  // URL globs follow other rules: `*` runs across slashes and leading dots alike. Case still
  // counts.
  EXPECT_TRUE(url_glob_matches("https://*", "https://a/b/.c"));
  EXPECT_FALSE(url_glob_matches("https://*", "HTTPS://a"));
}

// A directory tree with links:
//   allowed/file.txt  allowed/.hidden  allowed/sub/deep.txt
//   secret/key.txt
//   allowed/to-secret -> secret/key.txt    (a link out of the allowed folder)
//   to-allowed -> allowed/file.txt         (a link into it)
//   dangling -> allowed/missing.txt        (a link to nothing yet)
//   alias -> allowed                       (a linked directory)
class OpenerPathScope : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/opener-scope-XXXXXX";
    // mkdtemp fills in the X's in place, so `pattern` holds the real directory name afterwards.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // Resolved first, so that a link above the test's tree, such as a linked /tmp, cannot
    // influence the results.
    root_ = fs::canonical(pattern);
    fs::create_directories(root_ / "allowed/sub");
    fs::create_directories(root_ / "secret");
    for (const char* file : {"allowed/file.txt", "allowed/.hidden", "allowed/sub/deep.txt", "secret/key.txt"}) {
      std::ofstream(root_ / file) << "x";
    }
    // Judged by its own place this link lies inside the allowed folder, so it passes unless the
    // check follows it to secret/key.txt.
    fs::create_symlink(root_ / "secret/key.txt", root_ / "allowed/to-secret");
    // A relative target is resolved from the link's own directory, here the root.
    fs::create_symlink("allowed/file.txt", root_ / "to-allowed");
    // The target is deliberately not created: the check must work out where the link leads even
    // though nothing is there.
    fs::create_symlink(root_ / "allowed/missing.txt", root_ / "dangling");
    fs::create_symlink(root_ / "allowed", root_ / "alias");
  }
  // remove_all deletes links without following them.
  void TearDown() override { fs::remove_all(root_); }

  // Joins without normalising, so "." and ".." in `relative` reach the check untouched.
  std::string at(const std::string& relative) const { return (root_ / relative).string(); }
  // The lambda keeps its own copy of the root, so it does not depend on the fixture staying alive.
  // ROOT is the one name it knows; others, such as NOWHERE, give nullopt.
  PathVariables variables() const {
    return [root = root_.string()](std::string_view name) -> std::optional<std::string> {
      if (name == "ROOT") return root;
      return std::nullopt;
    };
  }
  // Shortens a refusal so the table need not contain the temporary directory's name: "Not allowed
  // to open path <path> with viewer" becomes "refused with viewer". A message of another form
  // comes back whole, so an unexpected error is not mistaken for a refusal.
  std::string check(const Scope& scope, const std::string& relative, std::optional<std::string> with = nullopt) {
    auto result = check_path(scope, at(relative), with, variables());
    if (result) return "allowed";
    std::string message = result.error().message();
    std::string prefix = "Not allowed to open path " + at(relative);
    if (message.starts_with(prefix)) return "refused" + message.substr(prefix.size());
    return message;
  }

  fs::path root_;
};

// Paths are relative to the fixture's root, and the patterns reach the same root through $ROOT.
TEST_F(OpenerPathScope, Cases) {
  struct Case {
    const char* name;
    Scope scope;
    std::string path;
    std::optional<std::string> with;
    std::string expected;
  };
  const Scope allowed_files = scope_of({{{"path", "$ROOT/allowed/*"}}});
  const Scope allowed_tree = scope_of({{{"path", "$ROOT/allowed/**"}}});
  // The first pattern spells out the dot that the second would not match.
  const Scope hidden_too = scope_of({{{"path", "$ROOT/allowed/.*"}}, {{"path", "$ROOT/allowed/*"}}});
  const Scope with_denial = scope_of({{{"path", "$ROOT/allowed/*"}}}, {{{"path", "$ROOT/allowed/file.txt"}}});
  // A wildcard in a denial reaches hidden names, though in an allowance it does not. The allowance
  // names .hidden exactly, so the refusal can come from the denied tree alone.
  const Scope tree_denied = scope_of({{{"path", "$ROOT/allowed/.hidden"}}}, {{{"path", "$ROOT/allowed/**"}}});
  // A program belongs to its own entry. secret/key.txt with viewer matches the second entry and
  // passes; allowed/file.txt with viewer matches the first, which names no program, and is
  // refused.
  const Scope per_entry_programs =
      scope_of({{{"path", "$ROOT/allowed/*"}}, {{"path", "$ROOT/secret/*"}, {"app", "viewer"}}});
  // The requested file is allowed/file.txt, which does not contain "alias", so this row passes if
  // the linked folder in the pattern is resolved too.
  const Scope through_alias = scope_of({{{"path", "$ROOT/alias/*"}}});
  const Scope unknown_variable = scope_of({{{"path", "$NOWHERE/**"}}});
  const Scope urls_only = scope_of({{{"url", "*"}}});
  // Both ".." rows begin inside the allowed tree and end in secret:
  // allowed/sub/../../secret/key.txt is secret/key.txt. In the second, allowed/new and the final
  // file do not exist, so the dots must be handled without the file system's help.
  const Case cases[] = {
      {"a file in the folder", allowed_files, "allowed/file.txt", nullopt, "allowed"},
      {"\"*\" does not cross \"/\"", allowed_files, "allowed/sub/deep.txt", nullopt, "refused"},
      {"\"**\" does", allowed_tree, "allowed/sub/deep.txt", nullopt, "allowed"},
      {"\"*\" does not match a leading dot", allowed_files, "allowed/.hidden", nullopt, "refused"},
      {"a literal dot does", hidden_too, "allowed/.hidden", nullopt, "allowed"},
      {"a link out of the folder", allowed_files, "allowed/to-secret", nullopt, "refused"},
      {"a link into the folder", allowed_files, "to-allowed", nullopt, "allowed"},
      {"a link to a missing file in the folder", allowed_files, "dangling", nullopt, "allowed"},
      {"\"..\" out of the folder", allowed_tree, "allowed/sub/../../secret/key.txt", nullopt, "refused"},
      {"\"..\" out of the folder, missing target", allowed_tree, "allowed/new/../../secret/new.txt", nullopt,
       "refused"},
      {"\"..\" staying inside", allowed_files, "allowed/sub/../file.txt", nullopt, "allowed"},
      {"a missing file in the folder", allowed_files, "allowed/new.txt", nullopt, "allowed"},
      {"a denial wins", with_denial, "allowed/file.txt", nullopt, "refused"},
      {"beside the denial", with_denial, "allowed/other.txt", nullopt, "allowed"},
      {"a denied tree covers hidden names", tree_denied, "allowed/.hidden", nullopt, "refused"},
      {"a pattern through a linked folder", through_alias, "allowed/file.txt", nullopt, "allowed"},
      {"the program of the matching entry", per_entry_programs, "secret/key.txt", "viewer", "allowed"},
      {"another entry's program does not carry over", per_entry_programs, "allowed/file.txt", "viewer",
       "refused with viewer"},
      {"no program where the entry names one", per_entry_programs, "secret/key.txt", nullopt, "refused"},
      {"an unknown variable matches nothing", unknown_variable, "allowed/file.txt", nullopt, "refused"},
      {"URL entries play no part", urls_only, "allowed/file.txt", nullopt, "refused"},
      {"the default scope has no path", default_scope(), "allowed/file.txt", nullopt, "refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.scope, c.path, c.with), c.expected);
  }
}

// The path is resolved for the decision, but the message keeps the "./" the caller wrote. The full
// text is compared here, since check() would cut the path out.
TEST_F(OpenerPathScope, RefusalNamesThePathAsGiven) {
  auto result = check_path(default_scope(), at("allowed/./file.txt"), "viewer", variables());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Not allowed to open path " + at("allowed/./file.txt") + " with viewer");
}

TEST_F(OpenerPathScope, RelativePathsAreResolvedAgainstTheWorkingDirectory) {
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end, before TearDown deletes the directory the test moved into.
  auto previous = fs::current_path();
  fs::current_path(root_);
  const Scope allowed_files = scope_of({{{"path", "$ROOT/allowed/*"}}});
  // The pattern is absolute and the path is not, so a match requires joining the path to the
  // working directory first. The refusal below still quotes the relative form.
  EXPECT_EQ(outcome(check_path(allowed_files, "allowed/file.txt", nullopt, variables())), "allowed");
  EXPECT_EQ(outcome(check_path(allowed_files, "secret/key.txt", nullopt, variables())),
            "Not allowed to open path secret/key.txt");
  // Reached even when a check above fails, because those are EXPECT and not ASSERT.
  fs::current_path(previous);
}

}  // namespace
}  // namespace veloro::plugins::opener
