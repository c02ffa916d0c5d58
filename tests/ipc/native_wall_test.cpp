// The wall at native boundaries, on a real page: a test application whose
// command handlers throw (at once, while taking the call to answer later,
// in a spawned task, and later on the main thread or on a worker after
// having taken the call), whose navigation hook throws and whose custom
// scheme handler throws. Every call gets an error on both roads, the
// navigation is refused, the scheme request ends with a 500, each failure is
// logged as one line, and the program keeps serving.
#include <gtest/gtest.h>

#include <atomic>

#include <stdexcept>

#include "ipc/ipc_page_fixture.hpp"
#include "runtime/tasks/task_runtime.hpp"

namespace veloro::test {
namespace {

ipc::CommandTable throwing_commands() {
  using namespace ipc;
  CommandTable table;
  table.at_once("now", [](CommandCall&) -> CallReply { throw std::runtime_error("thrown at once"); });
  table.spawned("spawned", [](CommandCall&) -> Result<CommandTable::Task> {
    return CommandTable::Task([]() -> CallReply { throw std::runtime_error("thrown in the task"); });
  });
  table.spawned("preparing", [](CommandCall&) -> Result<CommandTable::Task> { throw 7; });
  table.answers_itself("taking", [](CommandCall&) { throw std::logic_error("thrown while taking the call"); });
  // Takes the call to answer later; the main-thread task that would answer throws.
  table.answers_itself("later_main", [](CommandCall& call) {
    // The main thread runs the task only once this handler has returned.
    std::thread([app = call.webview().app_handle(), resolver = call.resolver()]() mutable {
      (void)app.run_on_main_thread([resolver = std::move(resolver)] {
        throw std::runtime_error("thrown on the main thread before answering");
        resolver.resolve(1);
      });
    }).detach();
  });
  // The same on a worker of the task runtime.
  table.answers_itself("later_worker", [](CommandCall& call) {
    runtime::spawn([resolver = call.resolver()] {
      throw std::runtime_error("thrown on a worker before answering");
      resolver.resolve(1);
    });
  });
  // Answers, then throws: the answer stands and nothing answers twice.
  table.answers_itself("answered_then_throws", [](CommandCall& call) {
    call.resolver().resolve("answered");
    throw std::runtime_error("thrown after answering");
  });
  return table;
}

const std::vector<std::string> kThrowing = {"now",         "spawned",      "preparing",
                                            "taking",      "later_main",   "later_worker",
                                            "answered_then_throws"};

// Navigations the hook has refused by throwing, in this process.
std::atomic<int> thrown_navigations{0};

IpcAppOptions wall_options() {
  IpcAppOptions options;
  for (const auto& name : kThrowing) options.granted.push_back("plugin:thrower|" + name);
  options.page_body = R"(<iframe id="frame" src="about:blank"></iframe>)";
  options.customize = [](AppBuilder& builder, Context&) {
    builder.plugin(PluginBuilder("thrower")
                       .invoke_handler(throwing_commands().handler())
                       .on_navigation([](const Webview&, std::string_view url) -> bool {
                         if (url.find("throwing-navigation") != std::string_view::npos) {
                           ++thrown_navigations;
                           throw std::runtime_error("the navigation hook threw");
                         }
                         return true;
                       })
                       .build());
    builder.register_uri_scheme_protocol(
        "vthrow", [](const AppHandle&, const std::string&, runtime::SchemeRequest, runtime::SchemeResponder) {
          throw std::runtime_error("the scheme handler threw");
        });
  };
  return options;
}

void drive(PageDriver& page) {
  const std::string invoke = R"(
    const call = async (cmd) => {
      try { return 'ok ' + JSON.stringify(await window.__VELORO_INTERNALS__.invoke(cmd, {})) }
      catch (e) { return 'error ' + JSON.stringify(e) }
    };)";
  for (int round = 0; round < 2; ++round) {
    for (const auto& name : kThrowing) {
      std::string cmd = "plugin:thrower|" + name;
      say("main %s=%s", name.c_str(), page.run_async(invoke + "return await call(" + js_string(cmd) + ")").c_str());
      say("fallback %s=%s", name.c_str(),
          page.run_async("return await fallbackCall({cmd: " + js_string(cmd) + ", payload: {}, waitMs: 5000})")
              .c_str());
    }
  }
  // A navigation whose hook throws is refused; the page stays and answers.
  page.run_async("location.href = 'vtest://localhost/throwing-navigation'; return 0");
  // The hook has thrown, so the navigation was decided; the page then answers.
  if (!wait_for_condition([] { return thrown_navigations >= 1; }, 10s)) say("the hook was never asked");
  say("after navigation=%s", page.evaluate("document.title").value_or("no answer").c_str());
  // A frame's navigation goes through the same hook.
  page.run_async(R"(document.getElementById('frame').src = 'vtest://localhost/throwing-navigation?frame'; return 0)");
  if (!wait_for_condition([] { return thrown_navigations >= 2; }, 10s)) say("the hook was never asked for the frame");
  // A custom scheme whose handler throws: the request is finished (with a
  // bare 500, unreadable across origins) rather than left waiting.
  say("scheme=%s", page.run_async(R"(
    const hung = new Promise((resolve) => setTimeout(() => resolve('hung'), 5000));
    const answered = fetch('vthrow://localhost/x', {mode: 'no-cors'}).then((r) => 'answered ' + r.type, (e) => 'failed ' + e);
    return await Promise.race([answered, hung]))")
                       .c_str());
  // Still serving, on both roads.
  say("still main=%s", page.run_async(invoke + "return await call('plugin:probe|answer')").c_str());
  say("still fallback=%s", page.run_async("return await fallbackCall({cmd: 'plugin:probe|answer', payload: {}})").c_str());
}

TEST(NativeWall, ThrowingHandlersAnswerWithErrorsAndTheProgramKeepsServing) {
  auto result = run_ipc_scenario(drive, wall_options(), 120s);
  ASSERT_FALSE(result.timed_out) << result.out << result.err;
  ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.out << result.err;
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  std::map<std::string, std::string> seen;
  for (const auto& line : lines(result.out)) {
    auto at = line.find('=');
    if (at != std::string::npos) seen[line.substr(0, at)] = line.substr(at + 1);
  }
  const std::map<std::string, std::string> answers = {
      {"now", R"("command plugin:thrower|now failed: thrown at once")"},
      {"spawned", R"("task spawned failed: thrown in the task")"},
      {"preparing", R"("command plugin:thrower|preparing failed: an exception that is not a std::exception")"},
      {"taking", R"("command plugin:thrower|taking failed: thrown while taking the call")"},
      {"later_main", R"("command plugin:thrower|later_main ended without an answer")"},
      {"later_worker", R"("command plugin:thrower|later_worker ended without an answer")"},
  };
  for (const auto& [name, message] : answers) {
    EXPECT_EQ(seen["main " + name], "error " + message) << name << "\n" << result.out << result.err;
    EXPECT_EQ(seen["fallback " + name], "error " + message) << name << "\n" << result.out << result.err;
  }
  EXPECT_EQ(seen["main answered_then_throws"], R"(ok "answered")") << result.err;
  EXPECT_EQ(seen["fallback answered_then_throws"], R"(ok "answered")") << result.err;
  EXPECT_EQ(seen["after navigation"], R"("ipc page")") << result.err;
  EXPECT_EQ(seen["scheme"], "answered opaque") << result.err;
  EXPECT_EQ(seen["still main"], "ok 42") << result.err;
  EXPECT_EQ(seen["still fallback"], "ok 42") << result.err;

  // One line per failure, each saying where and what.
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (const auto& line : lines(result.err)) n += line.find(text) != std::string::npos;
    return n;
  };
  EXPECT_EQ(count("veloro: command plugin:thrower|now: thrown at once"), 4u) << result.err;
  EXPECT_EQ(count("veloro: command task spawned: thrown in the task"), 4u) << result.err;
  EXPECT_EQ(count("veloro: runtime message: thrown on the main thread before answering"), 4u) << result.err;
  EXPECT_EQ(count("veloro: command plugin:thrower|answered_then_throws: thrown after answering"), 4u) << result.err;
  EXPECT_GE(count("veloro: navigation hook: the navigation hook threw"), 2u) << result.err;
  EXPECT_EQ(count("veloro: scheme request: the scheme handler threw"), 1u) << result.err;
}

}  // namespace
}  // namespace veloro::test
