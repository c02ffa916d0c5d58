/*
 * Translates base directories between numeric codes, enum values and names. Codes run from 1
 * without gaps, so a code minus one is the index into the name table, and the lookups in both
 * directions depend on that.
 */
#include "plugins/path/base_directory.hpp"

#include <array>
#include <cctype>

#include "ipc/args/args.hpp"

namespace veloro::plugins::path {

namespace {

// The order must follow the enum: Config is 3 and sits at index 2. An extra name does not compile,
// but a missing one leaves an empty last entry.
constexpr std::array<std::string_view, kLastBaseDirectory> kNames = {
    "Music",      "Cache",    "Config",       "Data",         "LocalData", "Documents", "Download", "Pictures",
    "PublicShare", "Videos",  "Resources",    "Temp",         "AppConfig", "AppData",   "AppLocalData",
    "AppCache",   "AppLogs",  "Desktop",      "BinHome",      "Fonts",     "Home",      "RuntimeDir", "Templates",
};

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter because tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string invalid_code_message(uint16_t code) {
  std::string message = "invalid value: " + std::to_string(code) + ", expected one of: ";
  for (uint16_t valid = kFirstBaseDirectory; valid <= kLastBaseDirectory; ++valid) {
    if (valid != kFirstBaseDirectory) message += ", ";
    message += std::to_string(valid);
  }
  return message;
}

}  // namespace

// The table is indexed without a check, so the value must be a declared enumerator.
std::string_view name_of(BaseDirectory directory) { return kNames[static_cast<uint16_t>(directory) - 1]; }

std::optional<BaseDirectory> base_directory_named(std::string_view name) {
  for (uint16_t code = kFirstBaseDirectory; code <= kLastBaseDirectory; ++code) {
    if (same_letters(kNames[code - 1], name)) return static_cast<BaseDirectory>(code);
  }
  return std::nullopt;
}

std::expected<BaseDirectory, std::string> read_base_directory(const nlohmann::json& value) {
  auto code = ipc::args::read_u16(value);
  if (!code) return std::unexpected(code.error());
  // The range is checked before the cast, so a code from a page cannot index outside the name
  // table.
  if (*code < kFirstBaseDirectory || *code > kLastBaseDirectory) return std::unexpected(invalid_code_message(*code));
  return static_cast<BaseDirectory>(*code);
}

}  // namespace veloro::plugins::path
