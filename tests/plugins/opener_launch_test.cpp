// Launching for real: stub programs named like the desktop's openers sit
// first (and alone) on PATH and write down how they were started, so the
// tests see which candidate ran, with which arguments, and how it was
// detached.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "plugins/opener/detached_spawn.hpp"
#include "plugins/opener/launch_command.hpp"
#include "support/scenario.hpp"

namespace veloro::plugins::opener {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::nullopt;

// Compares the whole candidate list with operator==, so the order, the arguments and the
// environment additions must all match. Nothing is started here; launch_candidates only works out
// what would be tried, and in which order.
TEST(OpenerCandidates, Table) {
  using Env = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    std::string target;
    // With a name, that program is the sole candidate, under WSL too; with nullopt the list of
    // openers is used.
    std::optional<std::string> with;
    // The distribution's name and the WSLENV text already in force; nullopt stands for a system
    // that is not WSL.
    std::optional<WslSession> wsl;
    std::vector<LaunchCommand> expected;
  };
  // This command text is the same for every target. The target travels in the environment
  // variable, so its quotes, spaces or semicolons are never parsed as PowerShell code.
  const std::string start = "Start-Process -FilePath $env:VELORO_OPENER_TARGET";
  // A leading hyphen is handled in two ways: "-rf" becomes "./-rf" for xdg-open, gio, gnome-open
  // and a named program, while kde-open receives "--" followed by the unchanged "-rf".
  const Case cases[] = {
      {"the desktop's openers in order",
       "https://example.com",
       nullopt,
       nullopt,
       {{"xdg-open", {"https://example.com"}, {}},
        {"gio", {"open", "https://example.com"}, {}},
        {"gnome-open", {"https://example.com"}, {}},
        {"kde-open", {"--", "https://example.com"}, {}}}},
      {"a target that looks like an option",
       "-rf",
       nullopt,
       nullopt,
       {{"xdg-open", {"./-rf"}, {}},
        {"gio", {"open", "./-rf"}, {}},
        {"gnome-open", {"./-rf"}, {}},
        {"kde-open", {"--", "-rf"}, {}}}},
      {"a named program alone", "/tmp/a.txt", "viewer", nullopt, {{"viewer", {"/tmp/a.txt"}, {}}}},
      {"a named program and a hyphen", "-x", "viewer", nullopt, {{"viewer", {"./-x"}, {}}}},
      {"a named program under WSL", "/tmp/a.txt", "viewer", WslSession{"Ubuntu", ""}, {{"viewer", {"/tmp/a.txt"}, {}}}},
      {"PowerShell first under WSL",
       "/home/u/a b.txt",
       nullopt,
       WslSession{"Ubuntu", ""},
       {{"powershell.exe",
         {"-NoProfile", "-NonInteractive", "-Command", start},
         Env{{"VELORO_OPENER_TARGET", "\\\\wsl.localhost\\Ubuntu\\home\\u\\a b.txt"},
             {"WSLENV", "VELORO_OPENER_TARGET"}}},
        {"xdg-open", {"/home/u/a b.txt"}, {}},
        {"gio", {"open", "/home/u/a b.txt"}, {}},
        {"gnome-open", {"/home/u/a b.txt"}, {}},
        {"kde-open", {"--", "/home/u/a b.txt"}, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(launch_candidates(c.target, c.with, c.wsl), c.expected);
  }

  // The variables the Windows side can see are kept, with the target's added.
  auto wsl = launch_candidates("https://example.com", nullopt, WslSession{"Debian", "FOO/p:BAR"});
  // WSLENV is a colon-separated list of variable names, so "FOO/p:BAR" gains
  // ":VELORO_OPENER_TARGET" at its end. With an empty list, as in the table above, the name stands
  // alone without a leading colon. A URL is passed on without being turned into a Windows path.
  EXPECT_EQ(wsl.front().env, (Env{{"VELORO_OPENER_TARGET", "https://example.com"},
                                  {"WSLENV", "FOO/p:BAR:VELORO_OPENER_TARGET"}}));
}

// Covers the outcomes of windows_form: a drive path, a path on the distribution's network share,
// or the target unchanged.
TEST(OpenerCandidates, WindowsFormOfTargets) {
  struct Case {
    const char* target;
    const char* expected;
  };
  // A single letter after /mnt/ is a drive, so "/mnt/d" gives "D:\" with its trailing backslash.
  // "/mnt/data/file" has a longer name there and is treated like any other absolute Linux path,
  // under the share of "Ubuntu". URLs and relative paths come back as they were.
  const Case cases[] = {
      {"/mnt/c/Users/me/file.txt", "C:\\Users\\me\\file.txt"},
      {"/mnt/d", "D:\\"},
      {"/mnt/data/file", "\\\\wsl.localhost\\Ubuntu\\mnt\\data\\file"},
      {"/home/me/file.txt", "\\\\wsl.localhost\\Ubuntu\\home\\me\\file.txt"},
      {"https://example.com/a/b", "https://example.com/a/b"},
      {"relative/file", "relative/file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(windows_form(c.target, "Ubuntu"), c.expected);
  }
}

// A folder of stub programs and the records they leave. Each stub writes its
// name, arguments, standard streams, session, parent and two variables to
// <records>/<name>, atomically (write then rename), and exits 0.
class StubPrograms {
 public:
  // mkdtemp replaces the X's in place, which is why the pattern is a writable array. Each instance
  // gets a folder of its own, so a test can hold a second set of stubs beside the fixture's.
  StubPrograms() {
    char pattern[] = "/tmp/opener-launch-XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "records");
  }
  ~StubPrograms() { fs::remove_all(root_); }

  std::string bin() const { return (root_ / "bin").string(); }

  // The script calls readlink, cut and mv by absolute path because PATH holds nothing but the
  // stubs. It reads its streams before the braces, since inside them stdout is already the .part
  // file; $$ stays the script's own pid even within $(...). Fields 4 and 6 of /proc/<pid>/stat are
  // the parent and the session; they are split at spaces, so a stub's name must not contain one.
  void add(const std::string& name, const std::string& interpreter = "/bin/sh", fs::perms mode = fs::perms(0755)) {
    fs::path path = root_ / "bin" / name;
    // The stream is a temporary and closes at the end of the statement. That matters because Linux
    // refuses to exec a file that is still open for writing.
    std::ofstream(path) << "#!" << interpreter << "\n"
                        << "records='" << (root_ / "records").string() << "'\n"
                        << "in=$(/usr/bin/readlink /proc/$$/fd/0)\n"
                        << "out=$(/usr/bin/readlink /proc/$$/fd/1)\n"
                        << "err=$(/usr/bin/readlink /proc/$$/fd/2)\n"
                        << "ppid=$(/usr/bin/cut -d' ' -f4 /proc/$$/stat)\n"
                        << "sid=$(/usr/bin/cut -d' ' -f6 /proc/$$/stat)\n"
                        << "{\n"
                        << "  printf 'program=%s\\n' '" << name << "'\n"
                        << "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
                        << "  printf 'stdin=%s\\nstdout=%s\\nstderr=%s\\n' \"$in\" \"$out\" \"$err\"\n"
                        << "  printf 'ppid=%s\\nsid=%s\\n' \"$ppid\" \"$sid\"\n"
                        << "  printf 'target=%s\\nwslenv=%s\\n' \"$VELORO_OPENER_TARGET\" \"$WSLENV\"\n"
                        << "} > \"$records/" << name << ".part\"\n"
                        << "/bin/mv \"$records/" << name << ".part\" \"$records/" << name << "\"\n";
    fs::permissions(path, mode);
  }

  // The record of `name`, waiting up to `timeout` for it to appear.
  std::optional<std::string> record(const std::string& name, std::chrono::milliseconds timeout = 10s) const {
    fs::path path = root_ / "records" / name;
    // The stub renames its finished record into place, so once the file exists it is complete.
    // Tests also use the nullopt result to show that a program did not run.
    if (!test::wait_for_condition([&] { return fs::exists(path); }, timeout)) return nullopt;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The "arg=" lines of a record.
  static std::vector<std::string> args(const std::string& record) {
    std::vector<std::string> result;
    for (const auto& line : test::lines(record)) {
      // Each argument has a line of its own, so one with spaces, such as "/tmp/a b.png", comes
      // back whole.
      if (line.starts_with("arg=")) result.push_back(line.substr(4));
    }
    return result;
  }
  static std::string field(const std::string& record, const std::string& key) {
    for (const auto& line : test::lines(record)) {
      if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    }
    // Tells a key that is absent from one whose value is empty: a "target=" line yields "", not
    // this marker.
    return "<none>";
  }

 private:
  fs::path root_;
};

// PATH holds only the stubs while a test runs.
class OpenerLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // Copied into a string because the following setenv may invalidate the pointer from getenv.
    saved_path_ = path ? path : "";
    ::setenv("PATH", stubs_.bin().c_str(), 1);
  }
  // Also undoes the PATH changes of tests that switch to a second set of stubs midway.
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  // GoogleTest builds a new fixture for each test, so no record carries over from one test to the
  // next.
  StubPrograms stubs_;
  std::string saved_path_;
};

TEST_F(OpenerLaunch, XdgOpenWinsWhenItStarts) {
  for (const char* name : {"xdg-open", "gio", "kde-open"}) stubs_.add(name);
  ASSERT_TRUE(open_target("https://example.com/a?b=c", nullopt));
  auto record = stubs_.record("xdg-open");
  ASSERT_TRUE(record);
  EXPECT_EQ(StubPrograms::args(*record), (std::vector<std::string>{"https://example.com/a?b=c"}));
  // Proving that nothing ran needs some waiting: 300 ms gives a wrongly started gio time to leave
  // its record. The kde-open check after it has had the same time and needs no more.
  EXPECT_FALSE(stubs_.record("gio", 300ms)) << "only the first candidate that starts runs";
  EXPECT_FALSE(stubs_.record("kde-open", 0ms));
}

TEST_F(OpenerLaunch, AStartedProgramIsDetached) {
  stubs_.add("xdg-open");
  ASSERT_TRUE(open_target("/tmp/file.txt", nullopt));
  auto record = stubs_.record("xdg-open");
  ASSERT_TRUE(record);
  EXPECT_EQ(StubPrograms::field(*record, "stdin"), "/dev/null");
  EXPECT_EQ(StubPrograms::field(*record, "stdout"), "/dev/null");
  EXPECT_EQ(StubPrograms::field(*record, "stderr"), "/dev/null");
  // The stub reports its session id from /proc, and it must differ from the session of the test
  // process.
  EXPECT_NE(StubPrograms::field(*record, "sid"), std::to_string(::getsid(0))) << "a session of its own";
  EXPECT_NE(StubPrograms::field(*record, "ppid"), std::to_string(::getpid())) << "never our child";
  // Nothing is left for this process to wait for: no child, no zombie.
  errno = 0;
  // With WNOHANG, waitpid returns 0 for a child still running and a pid for a zombie. Only -1 with
  // ECHILD shows that this process has no children at all.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(OpenerLaunch, ACandidateThatCannotStartFallsThrough) {
  struct Case {
    const char* name;
    std::function<void(StubPrograms&)> broken_xdg_open;
  };
  // In the last case the file exists and is executable, yet exec fails because its interpreter is
  // absent. Looking for the file on PATH would therefore not be enough to pick a candidate; the
  // exec itself has to succeed.
  const Case cases[] = {
      {"missing", [](StubPrograms&) {}},
      {"not executable", [](StubPrograms& stubs) { stubs.add("xdg-open", "/bin/sh", fs::perms(0644)); }},
      {"interpreter missing", [](StubPrograms& stubs) { stubs.add("xdg-open", "/nonexistent/sh"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case keeps the gio record of one case from satisfying the next.
    StubPrograms stubs;
    ::setenv("PATH", stubs.bin().c_str(), 1);
    c.broken_xdg_open(stubs);
    stubs.add("gio");
    ASSERT_TRUE(open_target("-report.pdf", nullopt));
    auto record = stubs.record("gio");
    ASSERT_TRUE(record);
    EXPECT_EQ(StubPrograms::args(*record), (std::vector<std::string>{"open", "./-report.pdf"}));
    EXPECT_FALSE(stubs.record("xdg-open", 0ms));
  }
}

TEST_F(OpenerLaunch, HyphenTargets) {
  stubs_.add("xdg-open");
  ASSERT_TRUE(open_target("--help", nullopt));
  auto xdg = stubs_.record("xdg-open");
  ASSERT_TRUE(xdg);
  EXPECT_EQ(StubPrograms::args(*xdg), (std::vector<std::string>{"./--help"}));

  // kde-open alone: the target goes unchanged after "--".
  StubPrograms kde_only;
  ::setenv("PATH", kde_only.bin().c_str(), 1);
  // The fixture's xdg-open is no longer on PATH, so the three earlier candidates fail to start and
  // the last one is reached.
  kde_only.add("kde-open");
  ASSERT_TRUE(open_target("-file", nullopt));
  auto kde = kde_only.record("kde-open");
  ASSERT_TRUE(kde);
  EXPECT_EQ(StubPrograms::args(*kde), (std::vector<std::string>{"--", "-file"}));
}

TEST_F(OpenerLaunch, NamedProgram) {
  stubs_.add("xdg-open");
  stubs_.add("viewer");
  ASSERT_TRUE(open_target("/tmp/a b.png", "viewer"));
  auto record = stubs_.record("viewer");
  ASSERT_TRUE(record);
  // The path arrives as one argument despite its space, so no shell has split it.
  EXPECT_EQ(StubPrograms::args(*record), (std::vector<std::string>{"/tmp/a b.png"}));
  EXPECT_FALSE(stubs_.record("xdg-open", 300ms)) << "a named program is the only candidate";

  // A program given by path runs too.
  ASSERT_TRUE(open_target("x", stubs_.bin() + "/viewer"));
}

// The order matters: PATH must still be an empty folder for the first two calls, and the kde-open
// stub is added only afterwards.
TEST_F(OpenerLaunch, NothingStartsTheLastErrorIsReturned) {
  auto none = open_target("https://example.com", nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "No such file or directory");

  auto missing = open_target("https://example.com", "no-such-viewer");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "No such file or directory");

  // The last candidate's own failure is the one reported.
  stubs_.add("kde-open", "/bin/sh", fs::perms(0644));
  auto denied = open_target("https://example.com", nullopt);
  ASSERT_FALSE(denied);
  // The first three candidates fail with "No such file or directory", then kde-open, present
  // without execute permission, fails differently, and its error replaces theirs.
  EXPECT_EQ(denied.error().message(), "Permission denied");
}

TEST_F(OpenerLaunch, UnderWslPowerShellGetsTheTargetThroughItsEnvironment) {
  stubs_.add("powershell.exe");
  stubs_.add("xdg-open");
  // Holds characters that a shell or PowerShell would act on: a quote, a semicolon, an ampersand
  // and $(...). They must reach the variable untouched; only the slashes change and the share
  // prefix is added.
  const std::string target = "/home/me/it's; calc.exe & $(rm).txt";
  ASSERT_TRUE(open_target_in(target, nullopt, WslSession{"Ubuntu", "USERPROFILE/p"}));

  auto record = stubs_.record("powershell.exe");
  ASSERT_TRUE(record);
  EXPECT_EQ(StubPrograms::args(*record),
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command",
                                      "Start-Process -FilePath $env:VELORO_OPENER_TARGET"}));
  EXPECT_EQ(StubPrograms::field(*record, "target"), "\\\\wsl.localhost\\Ubuntu\\home\\me\\it's; calc.exe & $(rm).txt");
  EXPECT_EQ(StubPrograms::field(*record, "wslenv"), "USERPROFILE/p:VELORO_OPENER_TARGET");
  EXPECT_FALSE(stubs_.record("xdg-open", 300ms));

  // Without PowerShell the desktop's openers follow.
  StubPrograms linux_only;
  ::setenv("PATH", linux_only.bin().c_str(), 1);
  linux_only.add("xdg-open");
  ASSERT_TRUE(open_target_in("https://example.com", nullopt, WslSession{"Ubuntu", ""}));
  auto xdg = linux_only.record("xdg-open");
  ASSERT_TRUE(xdg);
  // The stub prints an unset variable as an empty value, so "" here means that xdg-open was
  // started without it.
  EXPECT_EQ(StubPrograms::field(*xdg, "target"), "") << "only PowerShell is given the variable";
}

TEST(OpenerLaunchWsl, TheSessionIsReadOncePerProcess) {
  // Needs a child process because the session is kept after the first read, and other tests in
  // this process may already have caused that read.
  auto probe = [](std::vector<std::string> env) {
    // A fresh process prints the session it sees, before and after its environment changes.
    auto result = test::run_program(VELORO_CHILD_BODIES, {"wsl-session"}, env, 30s);
    std::vector<std::string> sessions;
    for (const auto& line : test::lines(result.out)) {
      if (line.starts_with("session: ")) sessions.push_back(line.substr(9));
    }
    return sessions;
  };
  // The second entry is printed after the child has changed its environment, so two equal entries
  // show that the first reading was kept.
  EXPECT_EQ(probe({"WSL_DISTRO_NAME=Ubuntu", "WSLENV=USERPROFILE/p"}),
            (std::vector<std::string>{"Ubuntu|USERPROFILE/p", "Ubuntu|USERPROFILE/p"}));
  // An empty distribution name counts as not being under WSL, and that answer is kept as well.
  EXPECT_EQ(probe({"WSL_DISTRO_NAME=", "WSLENV="}), (std::vector<std::string>{"none", "none"}));
}

}  // namespace
}  // namespace veloro::plugins::opener
