// The link interceptor in real pages: a real application shows a page in a
// WebKitGTK webview, the test clicks links with DOM mouse events, and looks
// at what the page did and at what the desktop was asked to open (a stub
// xdg-open first on PATH logs it).
#include <gtest/gtest.h>

#include <set>

#include "opener_app_fixture.hpp"
#include "plugins/opener/opener_permissions.hpp"
#include "orbilo_context/context.hpp"

namespace veloro::test {
namespace {

// The page: `clickLink` makes a link, clicks it and tells whether the default
// action was prevented by the time the page's own window listener ran (the
// interceptor listens on the window from document start, so it runs first).
// While `observeOnly` is set the page then prevents the navigation itself.
constexpr const char* kPage = R"(<!doctype html><title>opener page</title><body>
<script>
window.observeOnly = true;
window.lastPrevented = null;
window.rejections = [];
window.addEventListener('unhandledrejection', (event) => window.rejections.push(String(event.reason)));
window.addEventListener('click', (event) => {
  window.lastPrevented = event.defaultPrevented;
  if (window.observeOnly) event.preventDefault();
});
window.clickLink = (attributes, init, options) => {
  const link = document.createElement('a');
  for (const [name, value] of Object.entries(attributes)) link.setAttribute(name, value);
  const inner = document.createElement('span');
  inner.textContent = 'link';
  link.appendChild(inner);
  document.body.appendChild(link);
  if (options.preventFirst) link.addEventListener('click', (event) => event.preventDefault());
  const target = options.onInner ? inner : link;
  target.dispatchEvent(new MouseEvent('click', Object.assign({bubbles: true, cancelable: true, composed: true}, init)));
  return window.lastPrevented ? 'prevented' : 'not prevented';
};
</script>)";

struct ClickCase {
  const char* name;
  const char* attributes;  // JSON object: the link's attributes
  const char* init;        // JSON object: MouseEvent init
  const char* options;     // JSON object: onInner, preventFirst
  const char* decision;    // whether the default action was prevented
  bool opens;              // whether the desktop is asked, when open_url is granted
};

const std::vector<ClickCase>& click_cases() {
  static const std::vector<ClickCase> cases = {
      {"target _blank, https", R"({"href":"https://example.com/a","target":"_blank"})", "{}", "{}", "prevented", true},
      {"target _blank, http", R"({"href":"http://example.com/a","target":"_blank"})", "{}", "{}", "prevented", true},
      {"target _blank, mailto", R"({"href":"mailto:someone@example.com","target":"_blank"})", "{}", "{}",
       "prevented", true},
      {"target _blank, tel", R"({"href":"tel:+33123456789","target":"_blank"})", "{}", "{}", "prevented", true},
      {"ctrl-click without target", R"({"href":"https://example.com/b"})", R"({"ctrlKey":true})", "{}", "prevented",
       true},
      {"shift-click without target", R"({"href":"https://example.com/b"})", R"({"shiftKey":true})", "{}",
       "prevented", true},
      {"a click inside the link", R"({"href":"https://example.com/c","target":"_blank"})", "{}",
       R"({"onInner":true})", "prevented", true},
      {"plain click without target", R"({"href":"https://example.com/d"})", "{}", "{}", "not prevented", false},
      {"middle click", R"({"href":"https://example.com/e","target":"_blank"})", R"({"button":1})", "{}",
       "not prevented", false},
      {"meta held", R"({"href":"https://example.com/f","target":"_blank"})", R"({"metaKey":true})", "{}",
       "not prevented", false},
      {"alt held", R"({"href":"https://example.com/g","target":"_blank"})", R"({"altKey":true})", "{}",
       "not prevented", false},
      {"ftp with target _blank", R"({"href":"ftp://example.com/file","target":"_blank"})", "{}", "{}",
       "not prevented", false},
      {"the page's own scheme", R"({"href":"vtest://localhost/next","target":"_blank"})", "{}", "{}",
       "not prevented", false},
      {"no href", R"({"target":"_blank"})", "{}", "{}", "not prevented", false},
      // Prevented by the page before the interceptor saw it: left alone, nothing opens.
      {"already prevented", R"({"href":"https://example.com/h","target":"_blank"})", "{}",
       R"({"preventFirst":true})", "prevented", false},
  };
  return cases;
}

// Every case's link carries ?case=<index>, so the log tells which opened.
std::string attributes_of(size_t index) {
  auto attributes = nlohmann::json::parse(click_cases()[index].attributes);
  if (attributes.contains("href")) attributes["href"] = attributes["href"].get<std::string>() + "?case=" + std::to_string(index);
  return attributes.dump();
}

std::string click(const Page& page, size_t index) {
  const auto& c = click_cases()[index];
  auto decision =
      page.eval("window.clickLink(" + attributes_of(index) + ", " + c.init + ", " + c.options + ")");
  return decision ? nlohmann::json::parse(*decision).get<std::string>() : "no answer";
}

// With open_url granted with the default permission set's URL scope, the
// links the interceptor takes are opened by the desktop and the others are
// not.
TEST(OpenerLinks, TakenLinksAreOpenedByTheDesktopWhenGranted) {
  StubPrograms stubs;
  stubs.add("xdg-open");
  AclData acl;
  grant_locally(acl, "plugin:opener|open_url", 1);
  const auto& defaults = plugins::opener::default_permission_scope();
  acl.command_scopes[1] = {.allow = defaults.allow, .deny = defaults.deny};
  auto result = run_scenario(
      [&] {
        run_opener_app({acl, stubs.bin(), kPage}, [](const AppHandle&, Page& page) {
          for (size_t i = 0; i < click_cases().size(); ++i) say("%s: %s", click_cases()[i].name, click(page, i).c_str());
          // The fence: a call sent after every click's own, whose answer
          // comes after theirs, and after its launch has exec'd its stub.
          say("fence: %s", page.invoke("plugin:opener|open_url", "{url: 'https://example.com/fence'}").c_str());
          say("unhandled rejections: %s", page.eval("JSON.stringify(window.rejections)").value_or("?").c_str());
        });
      },
      120s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;

  std::vector<std::string> expected_lines;
  std::set<std::string> expected_opens;
  for (size_t i = 0; i < click_cases().size(); ++i) {
    const auto& c = click_cases()[i];
    expected_lines.push_back(std::string(c.name) + ": " + c.decision);
    if (c.opens) expected_opens.insert("xdg-open " + nlohmann::json::parse(attributes_of(i))["href"].get<std::string>());
  }
  expected_lines.push_back("fence: ok null");
  expected_lines.push_back("unhandled rejections: \"[]\"");
  expected_opens.insert("xdg-open https://example.com/fence");
  EXPECT_EQ(lines(result.out), expected_lines) << result.err;

  // Opens are detached and may land in any order. The program has ended,
  // and each launch it made waited for its stub's exec: once no stub runs,
  // every open is in the log.
  ASSERT_TRUE(stubs.wait_until_none_running());
  auto opened = stubs.opened(expected_opens.size(), 0ms);
  EXPECT_EQ(opened.size(), expected_opens.size());
  EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()), expected_opens);
}

// Orbilo's own table grants nothing: the interceptor still takes the click
// (its default action is gone), the call is refused, nothing opens, and the
// refusal stays inside the interceptor. An ftp link is left to the page, and
// a plain click is the page's own navigation.
TEST(OpenerLinks, UnderOrbilosTableATakenLinkOpensNothing) {
  StubPrograms stubs;
  stubs.add("xdg-open");
  auto result = run_scenario(
      [&] {
        run_opener_app({orbilo::generated_context().acl, stubs.bin(), kPage}, [](const AppHandle&, Page& page) {
          say("click: %s", click(page, 0).c_str());
          // The direct call is sent after the click's own and answered
          // after it: any rejection the click's call left unhandled has
          // been reported by then.
          say("direct call: %s", page.invoke("plugin:opener|open_url", "{url: 'https://example.com/x'}").c_str());
          say("unhandled rejections: %s", page.eval("JSON.stringify(window.rejections)").value_or("?").c_str());
          say("ftp click: %s", click(page, 11).c_str());
          page.eval("window.observeOnly = false; 0");
          say("plain click: %s", click(page, 7).c_str());
        });
      },
      120s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_EQ(lines(result.out),
            (std::vector<std::string>{"click: prevented",
                                      "direct call: error \"Command plugin:opener|open_url not allowed by ACL\"",
                                      "unhandled rejections: \"[]\"",
                                      "ftp click: not prevented",
                                      "navigation https://example.com/d?case=7", "plain click: not prevented"}))
      << result.err;
  // Every call was refused before any launch; the program has ended.
  ASSERT_TRUE(stubs.wait_until_none_running());
  EXPECT_TRUE(stubs.opened(1, 0ms).empty()) << "nothing may open";
}

}  // namespace
}  // namespace veloro::test
