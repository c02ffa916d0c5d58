#pragma once
// The base-directory codes a page sends (an unsigned 16-bit number) and
// their names.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace veloro::plugins::path {

enum class BaseDirectory : uint16_t {
  Music = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Documents,
  Download,
  Pictures,
  PublicShare,
  Videos,
  Resources,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLogs,
  Desktop,
  BinHome,
  Fonts,
  Home,
  RuntimeDir,
  Templates,
};

inline constexpr uint16_t kFirstBaseDirectory = 1;
inline constexpr uint16_t kLastBaseDirectory = 23;

// "Music", "AppLocalData", ...
std::string_view name_of(BaseDirectory directory);
// The directory whose name is `name` in any case ("APPDATA", "appData").
std::optional<BaseDirectory> base_directory_named(std::string_view name);

// Reads a code; anything outside 1 to 23 is refused with
// "invalid value: 0, expected one of: 1, 2, ..., 23".
std::expected<BaseDirectory, std::string> read_base_directory(const nlohmann::json& value);

}  // namespace veloro::plugins::path
