#pragma once
// How the program was packaged, as the packaging step left it in the file.
//
// The program file carries one marker: a fixed prefix and three capital
// letters (DEB, RPM, APP, MSI, NSS, or anything else for "not packaged").
// The packaging step overwrites the three letters in the built file
// (scripts/patch-bundle-type.sh). The marker lives in writable data and is
// reached through a volatile pointer and length, so the compiler cannot fold
// the letters it saw at build time into the code. Thread-safe: nothing
// writes the marker while the program runs.
#include <optional>
#include <string_view>

namespace veloro::plugins::app {

// The marker's fixed part; the code follows it.
inline constexpr std::string_view kBundleTypePrefix = "__VELORO_BUNDLE_TYPE_VAR_";

// The marker as the program file holds it now.
std::string_view bundle_type_marker();

// The package type a marker names: "deb", "rpm", "appimage", "msi" or
// "nsis"; nothing for an unknown code or a marker of another length.
std::optional<std::string_view> bundle_type_named_by(std::string_view marker);

// The package type of this program file.
inline std::optional<std::string_view> bundle_type() { return bundle_type_named_by(bundle_type_marker()); }

}  // namespace veloro::plugins::app
