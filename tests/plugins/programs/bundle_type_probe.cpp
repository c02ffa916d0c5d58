// Prints the package type this program file reports ("null" for none), so a
// test can patch a copy of it and see the code read the patched letters.
#include <cstdio>
#include <string>

#include "plugins/app/bundle_type.hpp"

int main() {
  auto type = veloro::plugins::app::bundle_type();
  std::printf("%s\n", type ? std::string(*type).c_str() : "null");
  return 0;
}
