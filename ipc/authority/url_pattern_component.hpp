#pragma once
// One compiled component of a URL pattern (its protocol, hostname, pathname,
// ...). The parts of the pattern string become a small automaton that is run
// over the component text in a single pass, so matching takes time linear in
// the text whatever the pattern: the authority runs it under its lock, on page
// URLs that the page controls.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/authority/url_pattern_syntax.hpp"

namespace veloro::ipc::url_pattern {

class ComponentPattern {
 public:
  static std::expected<ComponentPattern, std::string> compile(std::string_view pattern,
                                                              const EncodingCallback& encode,
                                                              const ComponentOptions& options);

  // Whether the whole of `text` matches.
  bool matches(std::string_view text) const;
  // The pattern string as written (after defaults), for messages and tests.
  const std::string& pattern() const { return pattern_; }

 private:
  struct Instruction {
    enum class Op : uint8_t { Byte, NotByte, AnyByte, Split, Jump, Match };
    Op op;
    char byte = 0;
    uint32_t x = 0;  // Split: first target; Jump: target
    uint32_t y = 0;  // Split: second target
  };
  class Builder;

  std::string pattern_;
  std::vector<Instruction> program_;
};

}  // namespace veloro::ipc::url_pattern
