#pragma once
// What a scenario child prints for its parent to read: one line per call,
// written in one go and flushed at once, so that a crash loses nothing and two
// threads that both say things never interleave inside a line.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace veloro::test {

inline void say(std::string_view line) {
  std::string out(line);
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

// printf-style: say("%s resized to %dx%d", label, width, height).
[[gnu::format(printf, 1, 2)]] inline void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string line(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  std::vsnprintf(line.data(), line.size(), format, args);
  va_end(args);
  line.pop_back();
  say(std::string_view(line));
}

// A text as a JavaScript string literal, for scripts built in tests.
inline std::string js_string(const std::string& text) { return nlohmann::json(text).dump(); }

}  // namespace veloro::test
