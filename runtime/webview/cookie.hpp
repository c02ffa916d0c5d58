#pragma once
// A cookie as the webview layer reads and writes it.
#include <cstdint>
#include <optional>
#include <string>

namespace veloro::runtime {

enum class SameSite { None, Lax, Strict };

struct Cookie {
  std::string name;
  std::string value;
  std::string domain;
  std::string path = "/";
  std::optional<int64_t> expires;  // Unix time (UTC); none for a session cookie
  bool secure = false;
  bool http_only = false;
  std::optional<SameSite> same_site;
  bool operator==(const Cookie&) const = default;
};

}  // namespace veloro::runtime
