// Orbilo itself under a private headless Weston, as on a GNOME or KDE
// Wayland session: it connects to the compositor and not to X, names its
// window "Orbilo", sets its minimum size and shows the window once the
// compositor has configured it. What the program asks of the compositor is
// read from libwayland's own protocol log (WAYLAND_DEBUG), written to a file.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/program_sandbox.hpp"
#include "support/private_weston.hpp"
#include "support/scenario.hpp"

using namespace veloro;
using namespace std::chrono_literals;

namespace {

using Sandbox = test::ProgramSandbox;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the protocol log shows of the program's main window.
struct Seen {
  bool titled = false;        // xdg_toplevel.set_title("Orbilo")
  std::string min_size;       // the arguments of xdg_toplevel.set_min_size, "w, h"
  bool shown = false;         // a buffer committed after acknowledging a configure
};

Seen read_protocol(const std::string& log) {
  Seen seen;
  static const std::regex title(R"(-> xdg_toplevel@\d+\.set_title\("Orbilo"\))");
  static const std::regex min_size(R"(-> xdg_toplevel@\d+\.set_min_size\((\d+, \d+)\))");
  seen.titled = std::regex_search(log, title);
  for (std::sregex_iterator it(log.begin(), log.end(), min_size), end; it != end; ++it) seen.min_size = (*it)[1];
  auto acked = log.find(".ack_configure(");
  seen.shown = acked != std::string::npos && log.find(".attach(wl_buffer@", acked) != std::string::npos;
  return seen;
}

}  // namespace

TEST(OrbiloWayland, ConnectsToTheCompositorNamesItsWindowAndShowsIt) {
  if (!test::PrivateWeston::installed()) GTEST_SKIP() << "weston is not installed (Debian package \"weston\")";
  test::PrivateWeston weston;
  ASSERT_TRUE(weston.ready()) << weston.error();
  Sandbox sandbox;
  auto env = sandbox.env();
  for (const auto& entry : weston.environment()) env.push_back(entry);
  env.push_back("DISPLAY=");  // nothing falls back to X
  env.push_back("WAYLAND_DEBUG=client");
  auto protocol = sandbox.root / "protocol.log";

  Seen seen;
  bool all_seen = false;
  // The shell execs Orbilo with its standard error in the log file: the pid
  // is Orbilo's, and the log can be read while it runs.
  auto result = test::run_program(
      "/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", test::binary_dir() + "/app/orbilo", protocol.string()}, env, 60s,
      [&](int pid) {
        all_seen = test::wait_for_condition(
            [&] {
              seen = read_protocol(read_file(protocol));
              return seen.titled && !seen.min_size.empty() && seen.shown;
            },
            30s);
        // No compositor asks a window to close from outside: the program and
        // its web processes (its process group) are ended.
        ::kill(-pid, SIGTERM);
      });
  std::string log = read_file(protocol);
  std::string context = "\n--- protocol (tail) ---\n" + log.substr(log.size() > 4000 ? log.size() - 4000 : 0) +
                        "\n--- weston ---\n" + weston.log();
  EXPECT_FALSE(result.timed_out) << context;
  EXPECT_TRUE(seen.titled) << context;
  EXPECT_TRUE(seen.shown) << context;
  EXPECT_FALSE(seen.min_size.empty()) << context;
  // The program ended by the signal, not by a crash before it.
  EXPECT_FALSE(result.exited && result.status != 0) << "status " << result.status << context;
  // Every Wayland client of the program spoke to this compositor only.
  EXPECT_EQ(log.find("cannot open display"), std::string::npos) << context;
}
