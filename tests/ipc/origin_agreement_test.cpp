// The origin the asset scheme allows and the permission policy looks up,
// and the access check's judgement of two addresses, must agree: two web
// addresses are of one origin for the access check exactly when their
// serialised origins are equal. Addresses without a host serialise as
// "null" (a browser gives them no origin to share), while the access check,
// which judges whether a message comes from the document it names, still
// finds a file address one with itself.
#include <gtest/gtest.h>

#include "ipc/transport/sender_document.hpp"
#include "runtime/url/web_origin.hpp"

namespace veloro {
namespace {

TEST(OriginAgreement, TheSerialisedOriginAndTheAccessCheckJudgeAlike) {
  struct Pair {
    const char* a;
    const char* b;
  };
  const Pair pairs[] = {
      {"http://LOCALHOST:8080/page", "http://localhost:8080/other"},
      {"http://127.0.0.1:80/", "http://127.0.0.1/"},
      {"https://app.orbilo.fr:443/x", "https://app.orbilo.fr/"},
      {"https://app.orbilo.fr/", "http://app.orbilo.fr/"},
      {"https://app.orbilo.fr/", "https://app.orbilo.fr:8443/"},
      {"https://app.orbilo.fr/", "https://orbilo.fr/"},
      {"http://[::1]:9000/", "http://[::1]:9000/index.html"},
      {"http://[::1]:9000/", "http://[::1]:9001/"},
      {"veloro://localhost/", "veloro://localhost/index.html"},
      {"veloro://localhost/", "veloro://other/"},
      {"wss://chat.example:443/", "wss://chat.example/"},
      {"not a url", "not a url"},
  };
  for (const auto& pair : pairs) {
    std::string a = runtime::web_origin(pair.a);
    std::string b = runtime::web_origin(pair.b);
    bool serialised_same = a != "null" && a == b;
    EXPECT_EQ(ipc::same_origin(pair.a, pair.b), serialised_same)
        << pair.a << " (" << a << ") and " << pair.b << " (" << b << ")";
  }
  for (const char* hostless : {"file:///home/user/page.html", "data:text/html,hi"}) {
    EXPECT_EQ(runtime::web_origin(hostless), "null") << hostless;
  }
  EXPECT_TRUE(ipc::same_origin("file:///home/user/page.html", "file:///home/user/page.html"));
  EXPECT_FALSE(ipc::same_origin("file:///home/user/page.html", "veloro://localhost/"));
}

}  // namespace
}  // namespace veloro
