#include "runtime/text/utf8_lossy.hpp"

#include <cstdint>

namespace veloro::runtime {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the sequence a lead byte starts and the range its second byte
// must fall in (the narrower ranges exclude overlong forms, surrogates and
// code points above U+10FFFF); length 0 for a byte that cannot lead.
struct Lead {
  int length;
  uint8_t low, high;
};

Lead lead_of(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    Lead lead = lead_of(byte);
    // How many bytes, from the lead on, form a valid prefix of a sequence.
    size_t valid = lead.length == 0 ? 0 : 1;
    while (valid > 0 && valid < static_cast<size_t>(lead.length) && i + valid < bytes.size()) {
      auto next = static_cast<uint8_t>(bytes[i + valid]);
      uint8_t low = valid == 1 ? lead.low : 0x80;
      uint8_t high = valid == 1 ? lead.high : 0xBF;
      if (next < low || next > high) break;
      ++valid;
    }
    if (lead.length != 0 && valid == static_cast<size_t>(lead.length)) {
      text.append(bytes.substr(i, valid));
      i += valid;
    } else {
      text.append(kReplacement);
      i += valid == 0 ? 1 : valid;
    }
  }
  return text;
}

}  // namespace veloro::runtime
