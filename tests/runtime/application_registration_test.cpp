// An application the session bus will not register still starts, as an
// instance of its own, and says why: a real dbus-daemon whose policy forbids
// the application's name stands in for a bus that refuses it.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "loop_driver.hpp"
#include "support/scenario.hpp"

namespace veloro::test {
namespace {

using namespace runtime;

constexpr const char* kRefusedName = "fr.orbilo.RegistrationTest";

// A session bus that lets anyone own any name but the application's.
std::string refusing_bus_config(const std::string& directory) {
  return "<busconfig><type>session</type><listen>unix:dir=" + directory +
         "</listen><auth>EXTERNAL</auth>"
         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/><deny own=\"" +
         kRefusedName + "\"/></policy></busconfig>";
}

TEST(ApplicationRegistration, ARefusedNameStillStartsTheApplication) {
  auto result = run_scenario(
      [] {
        char directory[] = "/tmp/veloro-bus-XXXXXX";
        if (!::mkdtemp(directory)) std::_Exit(2);
        std::string config = std::string(directory) + "/bus.conf";
        std::ofstream(config) << refusing_bus_config(directory);
        // The daemon prints its address, then its process id, and is stopped at the end.
        std::string command = "dbus-daemon --nofork --print-address=1 --print-pid=1 --config-file=" + config;
        FILE* daemon = ::popen(command.c_str(), "r");
        char address[512] = {};
        char pid[32] = {};
        if (!daemon || !std::fgets(address, sizeof address, daemon) || !std::fgets(pid, sizeof pid, daemon)) {
          say("no bus");
          std::_Exit(0);
        }
        std::string text(address);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", text.c_str(), 1);

        auto runtime = Runtime::create(std::string(kRefusedName), false);
        int code = runtime.run_return([&](RunEvent event) {
          if (std::holds_alternative<run_event::Ready>(event)) {
            say("started");
            (void)runtime.handle().request_exit(0);
          }
        });
        say("loop returned %d", code);
        ::kill(std::atoi(pid), SIGTERM);
        std::_Exit(0);
      },
      30s);
  EXPECT_FALSE(result.timed_out) << result.out << result.err;
  EXPECT_EQ(lines(result.out), (std::vector<std::string>{"started", "loop returned 0"})) << result.err;
  EXPECT_NE(result.err.find("veloro: the application could not register ("), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("it runs as an instance of its own"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace veloro::test
