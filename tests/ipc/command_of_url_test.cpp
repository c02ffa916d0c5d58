// The command a request names in its address: percent-decoded, repaired as
// UTF-8 the way a browser decodes text (one U+FFFD for each maximal
// ill-formed part), and never cut short at a NUL byte: "cmd%00tail" names
// no command rather than the command "cmd".
#include <gtest/gtest.h>

#include "ipc/transport/scheme_request_parsing.hpp"

namespace veloro::ipc {
namespace {

TEST(CommandOfUrl, DecodesRepairsAndKeepsEveryByte) {
  using namespace std::string_literals;
  struct Case {
    const char* url;
    std::string command;
  };
  const Case cases[] = {
      {"ipc://localhost/plugin%3Aevent%7Clisten", "plugin:event|listen"},
      {"ipc://localhost/greet?x=1#top", "greet"},
      {"ipc://localhost/caf%C3%A9", "café"},
      {"ipc://localhost/bad%FFname", "bad\xEF\xBF\xBDname"},
      {"ipc://localhost/cut%F0%9F%98", "cut\xEF\xBF\xBD"},  // a truncated sequence is one replacement
      {"ipc://localhost/cmd%00tail", "cmd\0tail"s},
      {"ipc://localhost/50%", "50%"},
      {"ipc://localhost", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(command_of_url(c.url), c.command) << c.url;
}

}  // namespace
}  // namespace veloro::ipc
