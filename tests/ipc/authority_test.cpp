// The runtime authority: origin classification, grants and denials, label
// globs, the decision, and scopes with their caches.
#include <gtest/gtest.h>

#include <atomic>

#include "core/app/app_manager.hpp"
#include "ipc/authority/authority.hpp"
#include "ipc/authority/label_glob.hpp"
#include "ipc/authority/origin.hpp"
#include "ipc/authority/scopes.hpp"
#include "plugins/builtins.hpp"
#include "support/scenario.hpp"
#include "support/test_context.hpp"

namespace veloro::ipc {
namespace {

// --- Origin classification ---

struct OriginCase {
  const char* page_url;
  const char* base_url;
  // Expected answer. An address that cannot be parsed, or an empty one, counts as remote, so a
  // local answer always needs a positive match.
  bool remote;
};

// A page is local in one of two ways: it matches the base address, or its scheme is one the
// predicate accepts. The cases pair each near miss (other host, scheme or port) with the match it
// differs from.
TEST(OriginClassification, LocalOnlyForTheApplicationsOwnPages) {
  const auto custom = [](const std::string& scheme) { return scheme == "myscheme"; };
  const OriginCase cases[] = {
      {"veloro://localhost", "veloro://localhost", false},
      {"veloro://localhost/index.html?x#y", "veloro://localhost", false},
      {"VELORO://localhost/", "veloro://localhost", false},
      // The asset root is matched on scheme and host; the port plays no part.
      {"veloro://localhost:8080/", "veloro://localhost", false},
      {"veloro://otherhost/", "veloro://localhost", true},
      {"https://localhost/", "veloro://localhost", true},
      {"http://localhost/", "veloro://localhost", true},
      {"https://app.orbilo.example/", "veloro://localhost", true},
      {"myscheme://anything/page", "veloro://localhost", false},
      {"otherscheme://anything/page", "veloro://localhost", true},
      // A frontend URL as base: same scheme, host and port only.
      {"http://localhost:1420/", "http://localhost:1420", false},
      {"http://localhost:1420/deep/page?q", "http://localhost:1420/app/", false},
      {"http://LOCALHOST:1420/", "http://localhost:1420", false},
      {"http://localhost:1421/", "http://localhost:1420", true},
      {"https://localhost:1420/", "http://localhost:1420", true},
      {"http://127.0.0.1:1420/", "http://localhost:1420", true},
      {"https://example.com/", "https://example.com:443/", false},
      {"not a url", "veloro://localhost", true},
      {"", "veloro://localhost", true},
  };
  // Twice, and the second time backwards: the parsed addresses are kept for
  // the next calls, and a kept one must never answer for another address.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      // With 19 cases, i = 0 reads cases[0] on the first pass and cases[18] on the second. Each
      // address is therefore looked up after different neighbours, which would expose an answer
      // left over from the previous call.
      const auto& c = cases[pass == 0 ? i : std::size(cases) - 1 - i];
      CallOrigin origin = classify_page_url(c.page_url, c.base_url, custom);
      EXPECT_EQ(origin.remote, c.remote) << c.page_url << " with base " << c.base_url << " (pass " << pass << ")";
      // A remote origin carries the address exactly as it was given, even "not a url", since the
      // URL patterns of remote grants are matched against it later. For local pages the url field
      // is not pinned.
      if (origin.remote) {
        EXPECT_EQ(origin.url, c.page_url);
      }
    }
  }
}

// --- Label globs ---

TEST(LabelGlob, MatchesWholeLabelsCaseSensitively) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // A pattern has to cover the whole label, and "/" is an ordinary character, so "*" takes
  // "a/b:c". A "]" placed first in brackets is a member of the set: "[]x]" matches "]". The C++
  // literal "\\*" is the pattern \*, a literal star. Labels are bytes and need not be valid UTF-8.
  const Case cases[] = {
      {"ma*", "main", true},      {"ma*", "Main", false},      {"Main", "main", false},
      {"main", "main-2", false},  {"main", "amain", false},    {"*", "a/b:c", true},
      {"m?in", "main", true},     {"m?in", "mn", false},       {"[a-c]x", "bx", true},
      {"[!a-c]x", "bx", false},   {"[^a-c]x", "dx", true},     {"[[:digit:]]*", "1abc", true},
      {"[]x]", "]", true},        {"\\*", "*", true},          {"\\*", "x", false},
      {"win-[0-9]", "win-7", true}, {"", "", true},            {"", "a", false},
      {"*/*", "a/b", true},       {"settings_*", "settings_", true},
      // "*" alone and plain labels are the common patterns, matched without fnmatch.
      {"*", "", true},            {"*", "\xff\xfe", true},    {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", true},
      {"main", "main\xff", false},
  };
  for (const auto& c : cases) {
    auto glob = LabelGlob::compile(c.pattern);
    // A fatal assertion, because the next line dereferences the result; a pattern that fails to
    // compile ends the test here with its own error text.
    ASSERT_TRUE(glob) << c.pattern << ": " << glob.error().message();
    EXPECT_EQ(glob->matches(c.label), c.matches) << c.pattern << " against " << c.label;
  }
}

TEST(LabelGlob, MalformedPatternsAreGlobPatternErrors) {
  // Each pattern is broken in its own way: an unclosed bracket, an escape with nothing after it, a
  // reversed range, an unknown class, a collating symbol, and a lone "[". In "[!]" the "]" counts
  // as the first member of the set, so nothing closes it.
  for (const char* pattern : {"[abc", "abc\\", "[z-a]", "[[:nope:]]", "[[.a.]]", "[", "[!]"}) {
    auto glob = LabelGlob::compile(pattern);
    ASSERT_FALSE(glob) << pattern;
    EXPECT_EQ(glob.error().kind(), ErrorKind::GlobPattern);
    // rfind with position 0 can only match at the start, so this is a prefix test. The message
    // must quote the pattern as written; the reason after the colon is left open.
    EXPECT_EQ(glob.error().message().rfind("invalid glob pattern: `" + std::string(pattern) + "`: ", 0), 0u)
        << glob.error().message();
  }
}

// --- Resolve and decide ---

AclGrantData local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = {},
                         std::optional<uint64_t> scope = std::nullopt) {
  // A grant for the application's own pages has no URL pattern. One match in either label list is
  // enough, and an empty list matches nothing: with windows {"Main"} and no webviews, a call from
  // window "main" is refused.
  return AclGrantData{false, "", std::move(windows), std::move(webviews), scope};
}
AclGrantData remote_grant(std::string pattern, std::vector<std::string> windows = {"*"},
                          std::optional<uint64_t> scope = std::nullopt) {
  // The webview list stays empty, so for a remote grant built here the window labels and the URL
  // pattern decide. The default "*" leaves it to the URL pattern alone.
  return AclGrantData{true, std::move(pattern), std::move(windows), {}, scope};
}

const std::string kStartDragging = "plugin:window|start_dragging";
// Handled apart from other plugin commands: it is allowed for local and remote callers even when
// the table is empty, and then comes with no grants.
const std::string kFetch = "plugin:__VELORO_CHANNEL__|fetch";
const CallOrigin kLocal = CallOrigin::local();
const CallOrigin kHostedPage = CallOrigin::remote_page("https://app.orbilo.example/workspace");

// One call and the table it is judged by. The table is held by value and each case builds its own
// authority from it, so no case can influence another.
struct DecisionCase {
  const char* name;
  AclData acl;
  std::string command;
  std::string window;
  std::string webview;
  CallOrigin origin;
  size_t grants;  // expected matching grants; npos: refused
};
// npos is the largest size_t, so it cannot be confused with a real number of matching grants.
constexpr size_t kRefused = std::string::npos;
// Differs from a refusal: the call goes ahead, but there is no grant from which a scope could be
// read.
constexpr size_t kNoGrants = 0;  // allowed, no grant list

// Builds a table from lists of command and grants, and leaves the scopes empty. Setting manifest
// takes away the default that lets local pages call application commands without a grant.
AclData table(std::vector<std::pair<std::string, std::vector<AclGrantData>>> allowed,
              std::vector<std::pair<std::string, std::vector<AclGrantData>>> denied = {}, bool manifest = false) {
  AclData acl;
  acl.allowed = std::move(allowed);
  acl.denied = std::move(denied);
  acl.has_app_manifest = manifest;
  return acl;
}

// Runs the two steps of a decision in their order: resolve picks the grants that match the caller,
// then decide turns them, or their absence, into granted or refused. Both steps are needed to see
// the defaults, because resolve alone does not tell an allowed application command from a refused
// plugin command.
TEST(CommandAuthority, DecidesByTheTable) {
  const AclData empty;
  const auto dragging_for = [](std::vector<AclGrantData> grants) {
    return table({{kStartDragging, std::move(grants)}});
  };
  // The denial names window "nomatch", yet it still refuses evil.example in window "main": the
  // labels of a denial are not consulted. The page at good.example misses the denial's URL pattern
  // and gets the one remote grant; a local page is untouched by a remote denial.
  const AclData denial_table =
      table({{kStartDragging, {local_grant({"*"}), remote_grant("https://*.example/*")}}},
            {{kStartDragging, {remote_grant("https://evil.example/*", {"nomatch"})}}});
  // The mirror image: a local denial refuses local pages whatever their label, and leaves the
  // remote grant working for remote pages.
  const AclData local_denial = table({{kStartDragging, {local_grant({"*"}), remote_grant("https://*.example/*")}}},
                                     {{kStartDragging, {local_grant({"nomatch"})}}});

  const DecisionCase cases[] = {
      // The empty table of this application.
      {"plugin command from the hosted page", empty, kStartDragging, "main", "main", kHostedPage, kRefused},
      {"plugin command from a local page", empty, kStartDragging, "main", "main", kLocal, kRefused},
      {"fetch from the hosted page", empty, kFetch, "main", "main", kHostedPage, kNoGrants},
      {"fetch from a local page", empty, kFetch, "main", "main", kLocal, kNoGrants},
      {"application command from the hosted page", empty, "my_command", "main", "main", kHostedPage, kRefused},
      {"application command from a local page", empty, "my_command", "main", "main", kLocal, kNoGrants},
      {"application command with an application manifest", table({}, {}, true), "my_command", "main", "main", kLocal,
       kRefused},
      // Window and webview globs.
      {"window pattern ma* and window main", dragging_for({local_grant({"ma*"})}), kStartDragging, "main", "main",
       kLocal, 1},
      {"window pattern Main and window main", dragging_for({local_grant({"Main"})}), kStartDragging, "main", "main",
       kLocal, kRefused},
      {"webview pattern matches, window does not", dragging_for({local_grant({"main"}, {"side"})}), kStartDragging,
       "other", "side", kLocal, 1},
      {"window pattern matches, webview does not", dragging_for({local_grant({"main"}, {"side"})}), kStartDragging,
       "main", "panel", kLocal, 1},
      {"neither pattern matches", dragging_for({local_grant({"main"}, {"side"})}), kStartDragging, "other", "panel",
       kLocal, kRefused},
      {"grant for another command", dragging_for({local_grant({"*"})}), "plugin:window|close", "main", "main",
       kLocal, kRefused},
      // Contexts.
      {"local grant, remote call", dragging_for({local_grant({"*"})}), kStartDragging, "main", "main", kHostedPage,
       kRefused},
      {"remote grant, local call", dragging_for({remote_grant("https://*/*")}), kStartDragging, "main", "main",
       kLocal, kRefused},
      {"remote grant whose pattern matches", dragging_for({remote_grant("https://*.orbilo.example/*")}),
       kStartDragging, "main", "main", kHostedPage, 1},
      {"remote grant whose pattern does not match", dragging_for({remote_grant("https://orbilo.example/*")}),
       kStartDragging, "main", "main", kHostedPage, kRefused},
      {"remote page URL that is not a URL", dragging_for({remote_grant("*://*/*")}), kStartDragging, "main", "main",
       CallOrigin::remote_page("::"), kRefused},
      {"only matching grants are kept", dragging_for({local_grant({"main"}), local_grant({"x"}), local_grant({"*"})}),
       kStartDragging, "main", "main", kLocal, 2},
      // Denials.
      {"remote denial, denied page", denial_table, kStartDragging, "main", "main",
       CallOrigin::remote_page("https://evil.example/x"), kRefused},
      {"remote denial, other page", denial_table, kStartDragging, "main", "main",
       CallOrigin::remote_page("https://good.example/x"), 1},
      {"remote denial, local page", denial_table, kStartDragging, "main", "main", kLocal, 1},
      {"local denial, local page (labels ignored)", local_denial, kStartDragging, "main", "main", kLocal, kRefused},
      {"local denial, remote page", local_denial, kStartDragging, "main", "main",
       CallOrigin::remote_page("https://good.example/"), 1},
      {"denied application command from a local page", table({}, {{"my_command", {local_grant({})}}}),
       "my_command", "main", "main", kLocal, kNoGrants},
  };
  for (const auto& c : cases) {
    auto authority = CommandAuthority::from_acl(c.acl);
    ASSERT_TRUE(authority) << c.name << ": " << authority.error().message();
    auto grants = authority->resolve(c.command, c.window, c.webview, c.origin);
    // decide is given the grants but not the denials. That is why my_command, denied to a local
    // page, still ends as kNoGrants when there is no application manifest: with no grants found,
    // the default for application commands applies.
    auto decision = decide(c.command, c.origin, authority->has_app_manifest(), grants);
    if (c.grants == kRefused) {
      const auto* refused = std::get_if<AccessRefused>(&decision);
      ASSERT_NE(refused, nullptr) << c.name;
      // The refusal names only the command, so the page gets the same text whether a label, a URL
      // pattern or a denial caused it.
      EXPECT_EQ(refused->message, "Command " + c.command + " not allowed by ACL") << c.name;
    } else {
      const auto* granted = std::get_if<AccessGranted>(&decision);
      // The streamed part is evaluated only when the assertion fails. By then the decision holds
      // AccessRefused, so std::get cannot throw here.
      ASSERT_NE(granted, nullptr) << c.name << ": " << std::get<AccessRefused>(decision).message;
      // An allowed call may have a null grant list, which is counted as zero so that it compares
      // equal to kNoGrants.
      EXPECT_EQ(granted->grants ? granted->grants->size() : 0u, c.grants) << c.name;
    }
  }
}

TEST(CommandAuthority, HandsOverTheMatchingGrantsInTableOrder) {
  // The scope ids serve as marks to tell the grants apart. This table defines no scopes, and it
  // still loads: an id is looked up only when a scope is read.
  AclData acl = table({{kStartDragging,
                        {local_grant({"main"}, {}, 3), local_grant({"other"}, {}, 4), local_grant({"m*"}, {"x"}, 5)}}});
  auto authority = CommandAuthority::from_acl(acl);
  ASSERT_TRUE(authority);
  auto grants = authority->resolve(kStartDragging, "main", "main", kLocal);
  ASSERT_TRUE(grants);
  ASSERT_EQ(grants->size(), 2u);
  EXPECT_EQ((*grants)[0].scope_id, 3u);
  // Grant 4 drops out because "other" does not match "main". Grant 5 stays, since "m*" matches the
  // window even though its webview pattern "x" does not match. The order 3, 5 matters because
  // scopes are merged in grant order.
  EXPECT_EQ((*grants)[1].scope_id, 5u);
  EXPECT_EQ((*grants)[1].windows, std::vector<std::string>{"m*"});
  EXPECT_EQ((*grants)[1].webviews, std::vector<std::string>{"x"});
  EXPECT_FALSE((*grants)[1].remote);
}

// All patterns are compiled when the table is loaded, so a mistake surfaces at start and not at
// the first call that would have used the grant.
TEST(CommandAuthority, MalformedPatternsStopTheTableLoading) {
  // The faulty pattern stands second, after a good one, and the error must name it rather than the
  // first of the list.
  auto bad_glob = CommandAuthority::from_acl(table({{kStartDragging, {local_grant({"ok", "[abc"})}}}));
  ASSERT_FALSE(bad_glob);
  EXPECT_EQ(bad_glob.error().kind(), ErrorKind::GlobPattern);
  EXPECT_NE(bad_glob.error().message().find("`[abc`"), std::string::npos) << bad_glob.error().message();

  // A webview pattern of a denial is compiled as well, although decisions ignore a denial's
  // labels. The literal "x\\" is x followed by a lone backslash.
  auto bad_denial_glob = CommandAuthority::from_acl(table({}, {{kStartDragging, {local_grant({}, {"x\\"})}}}));
  ASSERT_FALSE(bad_denial_glob);
  EXPECT_EQ(bad_denial_glob.error().kind(), ErrorKind::GlobPattern);

  // A URL pattern has a different error kind from a label glob, and the message quotes the whole
  // pattern so that it can be found in the table.
  auto bad_url = CommandAuthority::from_acl(table({{kStartDragging, {remote_grant("https://x/:id(\\d+)")}}}));
  ASSERT_FALSE(bad_url);
  EXPECT_EQ(bad_url.error().kind(), ErrorKind::InvalidUrl);
  EXPECT_NE(bad_url.error().message().find("https://x/:id(\\d+)"), std::string::npos) << bad_url.error().message();
}

// --- Scopes ---

struct UrlScope {
  std::string url;
};

// Gives each test a new state, so conversions cached by one test cannot be seen by another. Scope
// 1 carries a deny value that is not a map and scope 3 a bare number; the tests of failing
// conversions depend on both.
AuthorityState scoped_state() {
  AclData acl;
  acl.command_scopes[1] = AclScopeData{{nlohmann::json{{"url", "https://a.example/*"}}}, {"x"}};
  acl.command_scopes[2] = AclScopeData{{nlohmann::json{{"url", "https://b.example/*"}}}, {}};
  acl.command_scopes[3] = AclScopeData{{42}, {}};
  acl.global_scopes["opener"] = AclScopeData{{nlohmann::json{{"url", "mailto:*"}}}, {}};
  // Dereferenced without a check: the table holds scopes but no patterns, so there is nothing in
  // it that could fail to compile.
  return AuthorityState(*CommandAuthority::from_acl(acl));
}

// Only the scope id matters to the scope lookups; the other fields just make a valid local grant.
CommandGrant grant_with_scope(std::optional<uint64_t> id) { return CommandGrant{false, "", {"*"}, {}, id}; }

// Counts converter calls, which is how a cache hit is recognised. It outlives a single test, so a
// test must set it to zero before it counts.
std::atomic<int> url_conversions{0};
std::expected<UrlScope, std::string> read_url_scope(const nlohmann::json& value) {
  ++url_conversions;
  // The checks run from left to right, so a bare string such as "x" ends in the error text and
  // never reaches value["url"], which throws on anything but an object.
  if (!value.is_object() || !value.contains("url") || !value["url"].is_string()) {
    return std::unexpected("invalid type: expected a map with `url`");
  }
  return UrlScope{value["url"].get<std::string>()};
}

TEST(Scopes, CommandScopesOfTheGrantsAreMergedInGrantOrder) {
  AuthorityState state = scoped_state();
  // Scope 2 is put before scope 1 on purpose: the merged list must begin with b.example, following
  // the grants and not the ids. The grant without a scope in the middle adds nothing and is no
  // error.
  std::vector<CommandGrant> grants{grant_with_scope(2), grant_with_scope(std::nullopt), grant_with_scope(1)};
  auto lists = command_scope<nlohmann::json>(state, grants, [](const nlohmann::json& v) {
    return std::expected<nlohmann::json, std::string>(v);
  });
  ASSERT_TRUE(lists) << lists.error().message();
  ASSERT_EQ(lists->allow.size(), 2u);
  EXPECT_EQ(lists->allow[0]["url"], "https://b.example/*");
  EXPECT_EQ(lists->allow[1]["url"], "https://a.example/*");
  EXPECT_EQ(lists->deny, std::vector<nlohmann::json>{"x"});
}

TEST(Scopes, ConversionsAreCachedPerScopeAndType) {
  AuthorityState state = scoped_state();
  url_conversions = 0;
  std::vector<CommandGrant> grants{grant_with_scope(1)};
  ScopeConverter<UrlScope> convert = read_url_scope;

  // Scope 1 has an allow value and a deny value; the deny value "x" does not
  // convert, so this type fails for it and nothing is cached.
  auto failed = command_scope<UrlScope>(state, grants, convert);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::CannotDeserializeScope);
  EXPECT_EQ(failed.error().message(), "error deserializing scope: invalid type: expected a map with `url`");

  std::vector<CommandGrant> good{grant_with_scope(2)};
  // The failed lookup above has already called the converter, so the count starts again here.
  // Scope 2 has one allow value and no deny value, which makes exactly one call.
  url_conversions = 0;
  auto first = command_scope<UrlScope>(state, good, convert);
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_EQ(first->allow.size(), 1u);
  EXPECT_EQ(first->allow[0].url, "https://b.example/*");
  EXPECT_EQ(url_conversions, 1);
  auto again = command_scope<UrlScope>(state, good, convert);
  ASSERT_TRUE(again);
  EXPECT_EQ(url_conversions, 1) << "the second lookup comes from the cache";

  // Another type converts the same scope on its own.
  int string_conversions = 0;
  // Asks for the same scope as std::string. A cache keyed by the scope id alone would return the
  // UrlScope entry or skip this converter; the count of 1 shows that the type is part of the key.
  auto as_text = command_scope<std::string>(state, good, [&](const nlohmann::json& v) {
    ++string_conversions;
    return std::expected<std::string, std::string>(v.dump());
  });
  ASSERT_TRUE(as_text);
  EXPECT_EQ(as_text->allow, std::vector<std::string>{R"({"url":"https://b.example/*"})"});
  EXPECT_EQ(string_conversions, 1);
}

// A converter may report failure by throwing as well as by returning an error. Both must reach the
// caller as the same error kind, with no exception escaping from command_scope.
TEST(Scopes, AThrowingConverterIsAScopeError) {
  AuthorityState state = scoped_state();
  auto lists = command_scope<std::string>(state, {grant_with_scope(3)}, [](const nlohmann::json& v) {
    return std::expected<std::string, std::string>(v.get<std::string>());  // 42 is no string: throws
  });
  ASSERT_FALSE(lists);
  EXPECT_EQ(lists.error().kind(), ErrorKind::CannotDeserializeScope);
  EXPECT_EQ(lists.error().message().rfind("error deserializing scope: ", 0), 0u);
  // This wording comes from the JSON library's exception, so the original reason is kept behind
  // the common prefix.
  EXPECT_NE(lists.error().message().find("type must be string"), std::string::npos) << lists.error().message();
}

TEST(Scopes, GlobalScopeByPluginNameOrEmpty) {
  AuthorityState state = scoped_state();
  url_conversions = 0;
  auto opener = global_scope<UrlScope>(state, "opener", ScopeConverter<UrlScope>(read_url_scope));
  ASSERT_TRUE(opener) << opener.error().message();
  ASSERT_EQ(opener->allow.size(), 1u);
  EXPECT_EQ(opener->allow[0].url, "mailto:*");
  (void)global_scope<UrlScope>(state, "opener", ScopeConverter<UrlScope>(read_url_scope));
  // Two lookups and one conversion: global scopes are cached too, here under the plugin's name.
  EXPECT_EQ(url_conversions, 1);

  // No global scope is stored under this key. That yields two empty lists, unlike a missing
  // command scope, which ends the process.
  auto none = global_scope<UrlScope>(state, kAppAclKey, ScopeConverter<UrlScope>(read_url_scope));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->allow.empty());
  EXPECT_TRUE(none->deny.empty());
}

// A grant that points to a scope the table lacks (9, where only 1 to 3 exist) means the table
// contradicts itself. The lookup ends the process, so it has to run as a scenario whose exit and
// error output the test can inspect.
TEST(Scopes, AMissingCommandScopeIsFatal) {
  auto result = test::run_scenario([] {
    AuthorityState state = scoped_state();
    (void)command_scope<nlohmann::json>(state, {grant_with_scope(9)}, [](const nlohmann::json& v) {
      return std::expected<nlohmann::json, std::string>(v);
    });
    // Reached only if the lookup returned. Status 0 is therefore the sign of failure, and the
    // check below accepts every other ending, whether by signal or by another status.
    std::_Exit(0);
  });
  EXPECT_FALSE(result.exited && result.status == 0);
  EXPECT_NE(result.err.find("missing command scope for key 9"), std::string::npos) << result.err;
}

// --- Through a real application ---

TEST(AuthorityInApplication, ClassifiesAndDecidesForTheApplication) {
  auto result = test::run_scenario([] {
    AppBuilder builder = app_builder();
    // The handler does nothing because no page is loaded; registering the scheme is enough to make
    // its addresses local.
    builder.register_uri_scheme_protocol(
        "myscheme", [](const AppHandle&, const std::string&, runtime::SchemeRequest, runtime::SchemeResponder) {});
    Context context = test::make_context();
    context.acl = table({{kStartDragging, {local_grant({"ma*"})}}});
    auto app = builder.build(std::move(context));
    // A status of its own for a failed build, which the test sees as a status other than 0 before
    // it looks at the output.
    if (!app) std::_Exit(2);
    const AppHandle& handle = app->handle();
    const auto show = [&](const char* url) {
      std::printf("%s=%s\n", url, classify_origin(handle, url).remote ? "remote" : "local");
    };
    show("veloro://localhost/index.html");
    show("https://localhost/");
    show("myscheme://localhost/page");
    show("https://app.orbilo.example/");
    // Uses one label for both window and webview. The grants are read through a reference into the
    // local decision, and the returned string is complete before that decision goes away.
    const auto decide_for = [&](const std::string& command, const char* window, const CallOrigin& origin) {
      auto decision = authorize(handle, command, window, window, origin);
      if (auto* refused = std::get_if<AccessRefused>(&decision)) return refused->message;
      auto& grants = std::get<AccessGranted>(decision).grants;
      return "granted " + std::to_string(grants ? grants->size() : 0);
    };
    std::printf("main: %s\n", decide_for(kStartDragging, "main", kLocal).c_str());
    std::printf("Main: %s\n", decide_for(kStartDragging, "Main", kLocal).c_str());
    std::printf("remote: %s\n", decide_for(kStartDragging, "main", kHostedPage).c_str());
    std::printf("fetch: %s\n", decide_for(kFetch, "main", kHostedPage).c_str());
    // Building the application must also have put the scope caches under its managed state; the
    // comparison prints as 1 when they are there.
    std::printf("scopes managed: %d\n", handle.try_state<Scopes>() != nullptr);
    // _Exit does not promise to flush stdio buffers, so without this call the lines printed above
    // could be lost and the checks below would find nothing.
    std::fflush(stdout);
    std::_Exit(0);
  });
  ASSERT_TRUE(result.exited) << result.err;
  ASSERT_EQ(result.status, 0) << result.err;
  // The line break is part of the searched text, so the answer must end right after "local" or
  // "remote".
  EXPECT_NE(result.out.find("veloro://localhost/index.html=local\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("https://localhost/=remote\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("myscheme://localhost/page=local\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("https://app.orbilo.example/=remote\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("main: granted 1\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Main: Command plugin:window|start_dragging not allowed by ACL\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("remote: Command plugin:window|start_dragging not allowed by ACL\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("fetch: granted 0\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("scopes managed: 1\n"), std::string::npos) << result.out;
}

// With a frontend URL configured, that address becomes the base: another port on the same host is
// remote. Pages on the asset scheme remain local as well, although the base no longer names them.
TEST(AuthorityInApplication, FrontendUrlIsTheBaseOfLocalPages) {
  auto result = test::run_scenario([] {
    Context context = test::make_context();
    context.config.frontend_dist = config::FrontendDist{config::FrontendDist::Kind::Url, "http://localhost:1420"};
    auto app = app_builder().build(std::move(context));
    if (!app) std::_Exit(2);
    for (const char* url : {"http://localhost:1420/page", "http://localhost:1421/", "veloro://localhost/"}) {
      std::printf("%s=%s\n", url, classify_origin(app->handle(), url).remote ? "remote" : "local");
    }
    std::fflush(stdout);
    std::_Exit(0);
  });
  ASSERT_TRUE(result.exited) << result.err;
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("http://localhost:1420/page=local\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("http://localhost:1421/=remote\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("veloro://localhost/=local\n"), std::string::npos) << result.out;
}

// The same pattern check as in from_acl, seen from the application: a bad table must end the
// process inside build, with the pattern named on the error output.
TEST(AuthorityInApplication, AMalformedTableStopsTheBuild) {
  auto result = test::run_scenario([] {
    Context context = test::make_context();
    context.acl = table({{kStartDragging, {local_grant({"[main"})}}});
    (void)app_builder().build(std::move(context));
    // If build came back, even with an error value, the scenario would end with status 0 and the
    // first check below would fail.
    std::_Exit(0);
  });
  EXPECT_FALSE(result.exited && result.status == 0);
  EXPECT_NE(result.err.find("invalid glob pattern: `[main`"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace veloro::ipc
