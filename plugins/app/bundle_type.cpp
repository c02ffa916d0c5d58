#include "plugins/app/bundle_type.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace veloro::plugins::app {

// Defined in bundle_type_marker.cpp, which is linked into each program.
extern char bundle_type_marker_text[29];

namespace {

// Writable and volatile: every read loads the pointer and the length from
// memory, so the bytes read are the ones in the file, patched or not.
const char* volatile marker_text = bundle_type_marker_text;
volatile std::size_t marker_length = sizeof(bundle_type_marker_text) - 1;

// In the order they are compared.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kKnownCodes{{
    {"DEB", "deb"},
    {"RPM", "rpm"},
    {"APP", "appimage"},
    {"MSI", "msi"},
    {"NSS", "nsis"},
}};

constexpr std::size_t kCodeLength = 3;

}  // namespace

std::string_view bundle_type_marker() { return {marker_text, marker_length}; }

std::optional<std::string_view> bundle_type_named_by(std::string_view marker) {
  if (marker.size() != kBundleTypePrefix.size() + kCodeLength || !marker.starts_with(kBundleTypePrefix)) {
    return std::nullopt;
  }
  std::string_view code = marker.substr(kBundleTypePrefix.size());
  for (const auto& [known, name] : kKnownCodes) {
    if (code == known) return name;
  }
  return std::nullopt;
}

}  // namespace veloro::plugins::app
