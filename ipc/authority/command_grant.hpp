#pragma once
// Where a call comes from, and one resolved permission entry for a command.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veloro {

// Local (the application's own pages) or remote with the page URL.
struct CallOrigin {
  bool remote = false;
  std::string url;  // the page URL, for remote origins

  static CallOrigin local() { return {}; }
  static CallOrigin remote_page(std::string url) { return {true, std::move(url)}; }
};

struct CommandGrant {
  bool remote = false;
  std::string url_pattern;  // source text, for remote grants
  std::vector<std::string> windows;   // glob patterns over window labels
  std::vector<std::string> webviews;  // glob patterns over webview labels
  std::optional<uint64_t> scope_id;
};

}  // namespace veloro
