// Semantic versions of the package information. Lives beside the readers so
// the context generator, which parses the declared version, can use it too.

#include "core/context.hpp"
#include "runtime/text/decimal_number.hpp"
#include "runtime/text/split.hpp"

namespace veloro {

namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::expected<uint64_t, std::string> number(std::string_view text, std::string_view what) {
  if (!is_digits(text)) return std::unexpected("invalid " + std::string(what) + " version number `" + std::string(text) + "`");
  if (text.size() > 1 && text[0] == '0') {
    return std::unexpected("invalid leading zero in " + std::string(what) + " version number");
  }
  auto value = runtime::parse_decimal<uint64_t>(text);
  if (!value) return std::unexpected("value of " + std::string(what) + " version number exceeds u64");
  return *value;
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric pre-release ones without leading zeros.
std::expected<void, std::string> identifiers(std::string_view text, bool pre_release) {
  std::string_view what = pre_release ? "pre-release" : "build metadata";
  for (std::string_view part : runtime::split(text, '.')) {
    if (part.empty()) return std::unexpected("empty identifier segment in " + std::string(what));
    for (char c : part) {
      bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!allowed) return std::unexpected("unexpected character in " + std::string(what) + " identifier");
    }
    if (pre_release && is_digits(part) && part.size() > 1 && part[0] == '0') {
      return std::unexpected("invalid leading zero in pre-release identifier");
    }
  }
  return {};
}

}  // namespace

std::string SemVer::to_string() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) text += "-" + pre;
  if (!build.empty()) text += "+" + build;
  return text;
}

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  SemVer version;
  // The build part is cut off first because it may itself hold a '-': "1.0.0+a-b" has build "a-b"
  // and no pre-release. Splitting at the dash first would break it.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = text.substr(plus + 1);
    if (auto valid = identifiers(version.build, false); !valid) return std::unexpected(valid.error());
    text = text.substr(0, plus);
  }
  // The first dash ends the numbers, so later ones stay in the pre-release: "1.0.0-a-b" gives
  // "a-b".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre = text.substr(dash + 1);
    if (auto valid = identifiers(version.pre, true); !valid) return std::unexpected(valid.error());
    text = text.substr(0, dash);
  }
  uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  const char* names[] = {"major", "minor", "patch"};
  for (int i = 0; i < 3; ++i) {
    size_t dot = text.find('.');
    bool last = i == 2;
    if (last != (dot == std::string_view::npos)) {
      return std::unexpected(last ? "unexpected character after patch version number"
                                  : "expected three version numbers separated by dots");
    }
    auto value = number(text.substr(0, dot), names[i]);
    if (!value) return std::unexpected(value.error());
    *parts[i] = *value;
    text = last ? std::string_view() : text.substr(dot + 1);
  }
  return version;
}

}  // namespace veloro
