#pragma once
// The script by which a fallback-road reply calls a page callback:
//   window.__VELORO_INTERNALS__.runCallback(<id>, <argument>)
// The argument is the JSON text itself, or, for an object or array longer
// than 10240 bytes, a JSON.parse('...') string, which the page's engine reads
// faster than a large literal. Pure; callable on any thread.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace veloro::ipc {

inline constexpr size_t kJsonParseThreshold = 10240;
// A JSON.parse form this long or longer is not used (engine string limit).
inline constexpr size_t kJsonParseCeiling = 1073741822;

// The callback script, or the JSON reader's message when `json_text` is not
// a JSON value.
std::expected<std::string, std::string> callback_script(uint32_t id, std::string_view json_text);

// `text` as the JSON.parse form of a page script: backslashes and single
// quotes escaped (and line breaks, which may not stand in a string literal),
// wrapped in JSON.parse('...').
std::string json_parse_expression(std::string_view text);

}  // namespace veloro::ipc
