// The opener's commands called by a real page through the bridge, under a
// table that grants them with scopes: the answers the page gets and what
// the desktop is asked to open (stub programs first on PATH log it).
#include <gtest/gtest.h>

#include <set>

#include "opener_app_fixture.hpp"

namespace veloro::test {
namespace {

// The title has to match what run_opener_app waits for; with another one the child would end with
// "page never loaded" before the driver runs.
constexpr const char* kPage = "<!doctype html><title>opener page</title>";

TEST(OpenerCommands, AnswersAndOpens) {
  // Declared in the parent so that the folder and its log outlive the child. The child ends
  // through std::_Exit, which runs no destructors, so only the parent's copy removes the folder.
  StubPrograms stubs;
  stubs.add("xdg-open");
  stubs.add("viewer");
  const std::string shared = (stubs.root() / "shared").string();
  std::filesystem::create_directories(shared);
  std::ofstream(shared + "/a.txt") << "a";
  // The file exists, so its refusal below comes from the deny entry and not from a missing file.
  std::ofstream(shared + "/secret.txt") << "s";

  AclData acl;
  // The numbers are keys into acl.command_scopes, filled in below; a grant and its scope must use
  // the same one.
  grant_locally(acl, "plugin:opener|open_url", 1);
  grant_locally(acl, "plugin:opener|open_path", 2);
  grant_locally(acl, "plugin:opener|reveal_item_in_dir");
  grant_locally(acl, "plugin:opener|nope");  // granted, but the plugin has no such command
  // An allow entry must match both the URL and the program. other.example is refused on its own
  // but passes with viewer through the second entry, while docs.example/c with firefox matches
  // neither. The deny entry wins over the first allow entry for docs.example/private/x.
  acl.command_scopes[1] = {.allow = {{{"url", "https://docs.example/*"}}, {{"url", "https://*"}, {"app", "viewer"}}},
                           .deny = {{{"url", "https://docs.example/private/*"}}}};
  // This entry names no app, so a.txt opens with the default program but is refused with viewer.
  acl.command_scopes[2] = {.allow = {{{"path", shared + "/*"}}}, .deny = {{{"path", shared + "/secret.txt"}}}};

  // The command goes without its plugin prefix, args is a JavaScript expression pasted into the
  // call, and answer is the exact text Page::invoke returns.
  struct Case {
    const char* command;
    std::string args;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"open_url", "{url: 'https://docs.example/a'}", "ok null"},
      {"open_url", "{url: 'https://docs.example/b', with: 'inAppBrowser'}", "ok null"},
      {"open_url", "{url: 'https://other.example/', with: 'viewer'}", "ok null"},
      {"open_url", "{url: 'https://docs.example/private/x'}",
       "error \"Not allowed to open url https://docs.example/private/x\""},
      {"open_url", "{url: 'https://other.example/'}", "error \"Not allowed to open url https://other.example/\""},
      {"open_url", "{url: 'mailto:a@example.com'}",
       "error \"Not allowed to open url mailto:a@example.com\""},  // a scope of its own replaces the defaults
      {"open_url", "{url: 'https://docs.example/c', with: 'firefox'}",
       "error \"Not allowed to open url https://docs.example/c with firefox\""},
      {"open_url", "{}", "error \"invalid args `url` for command `open_url`: command open_url missing required key url\""},
      {"open_url", "{url: 5}",
       "error \"invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string\""},
      {"open_path", "{path: " + js_string(shared + "/a.txt") + "}", "ok null"},
      {"open_path", "{path: " + js_string(shared + "/secret.txt") + "}",
       "error " + nlohmann::json("Not allowed to open path " + shared + "/secret.txt").dump()},
      {"open_path", "{path: " + js_string(shared + "/a.txt") + ", with: 'viewer'}",
       "error " + nlohmann::json("Not allowed to open path " + shared + "/a.txt with viewer").dump()},
      {"open_path", "{path: '/etc/passwd'}", "error \"Not allowed to open path /etc/passwd\""},
      {"reveal_item_in_dir", "{paths: ['relative/file']}", "error \"Failed to convert path to file:// url\""},
      {"reveal_item_in_dir", "{paths: 'x'}",
       "error \"invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \\\"x\\\", expected a "
       "sequence\""},
      {"nope", "{}", "error \"Command nope not found\""},
  };

  auto result = run_scenario(
      [&] {
        // The calls run one after another, each printing one line, so the output keeps the order
        // of the table.
        run_opener_app({acl, stubs.bin(), kPage, /*private_bus=*/true}, [&](const AppHandle&, Page& page) {
          for (const auto& c : cases) say("%s", page.invoke(std::string("plugin:opener|") + c.command, c.args).c_str());
        });
      },
      120s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back(c.answer);
  // The whole output is compared, so a stray line, such as a reported navigation, fails the test
  // too.
  EXPECT_EQ(lines(result.out), expected) << result.err;

  // One entry for each "ok null" case. It is a set because the stubs are separate processes and
  // may log in any order.
  const std::set<std::string> expected_opens = {"xdg-open https://docs.example/a", "xdg-open https://docs.example/b",
                                                "viewer https://other.example/", "xdg-open " + shared + "/a.txt"};
  // This returns as soon as four lines are there, so it cannot show a fifth; hence the second read
  // below.
  auto opened = stubs.opened(expected_opens.size());
  // A launch too many would have written its line by the time no stub runs.
  EXPECT_TRUE(stubs.wait_until_none_running());
  opened = stubs.opened(expected_opens.size(), 0ms);
  // The set below would hide a repeated launch: five lines with one URL twice still make four
  // elements. The count catches that.
  EXPECT_EQ(opened.size(), expected_opens.size());
  EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()), expected_opens);
}

// A grant without a scope opens nothing: the default URL list comes only with
// a grant that carries it, never as a fallback.
TEST(OpenerCommands, ABareGrantOpensNothing) {
  StubPrograms stubs;
  stubs.add("xdg-open");
  AclData acl;
  // With no scope id the command itself may be called, and the refusals come from the opener's own
  // check of the URL or path.
  grant_locally(acl, "plugin:opener|open_url");
  grant_locally(acl, "plugin:opener|open_path");
  // The URLs cover four schemes: https, http, mailto and tel.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"open_url", "{url: 'https://example.com/'}"},
      {"open_url", "{url: 'http://example.com/'}"},
      {"open_url", "{url: 'mailto:a@example.com'}"},
      {"open_url", "{url: 'tel:+331'}"},
      {"open_path", "{path: '/etc/hostname'}"},
  };
  auto result = run_scenario(
      [&] {
        run_opener_app({acl, stubs.bin(), kPage}, [&](const AppHandle&, Page& page) {
          for (const auto& [command, args] : cases) say("%s", page.invoke("plugin:opener|" + command, args).c_str());
        });
      },
      120s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_EQ(lines(result.out), (std::vector<std::string>{"error \"Not allowed to open url https://example.com/\"",
                                                         "error \"Not allowed to open url http://example.com/\"",
                                                         "error \"Not allowed to open url mailto:a@example.com\"",
                                                         "error \"Not allowed to open url tel:+331\"",
                                                         "error \"Not allowed to open path /etc/hostname\""}))
      << result.err;
  // Every launch has logged its line once no stub program runs.
  EXPECT_TRUE(stubs.wait_until_none_running());
  // A count of 0 is met by the first read, so whatever is logged comes back at once. That is why
  // the wait above has to come first. If no stub ever ran there is no log file, which reads as no
  // lines.
  EXPECT_TRUE(stubs.opened(0, 0ms).empty());
}

}  // namespace
}  // namespace veloro::test
