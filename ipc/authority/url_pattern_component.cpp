/*
 * Turns the parts of a parsed component pattern into a flat list of instructions and runs that
 * list against text. compile parses first, then feeds the parts in order to one Builder, which
 * appends to the program owned by the new object and closes it with Match. matches moves a set of
 * instruction indices forward one byte at a time, so alternatives are followed side by side and no
 * byte is read twice. Jump targets are indices, which stay valid while the vector grows.
 */
#include "ipc/authority/url_pattern_component.hpp"

#include <limits>

namespace veloro::ipc::url_pattern {

// Emits the automaton of the regular expression the standard derives from
// the parts. Only whole-match matters here, so lazy and greedy repetitions
// compile alike.
class ComponentPattern::Builder {
 public:
  Builder(std::vector<Instruction>& program, const ComponentOptions& options) : program_(program), options_(options) {}

  void part(const Part& part) {
    if (part.type == PartType::FixedText) {
      repeat(part.modifier, [&] { literal(part.value); });
      return;
    }
    const auto wildcard = [&] {
      if (part.type == PartType::FullWildcard) {
        star([&] { emit({Instruction::Op::AnyByte}); });
      } else {
        // A segment needs at least one byte, so ":id" rejects empty text, while the full wildcard
        // above accepts it.
        plus([&] { segment_byte(); });
      }
    };
    if (part.prefix.empty() && part.suffix.empty()) {
      repeat(part.modifier, wildcard);
      return;
    }
    if (part.modifier == Modifier::None || part.modifier == Modifier::Optional) {
      repeat(part.modifier, [&] {
        literal(part.prefix);
        wildcard();
        literal(part.suffix);
      });
      return;
    }
    // prefix W (suffix prefix W)* suffix, optional as a whole for zero-or-more.
    const auto repeated = [&] {
      literal(part.prefix);
      wildcard();
      star([&] {
        literal(part.suffix);
        literal(part.prefix);
        wildcard();
      });
      literal(part.suffix);
    };
    if (part.modifier == Modifier::ZeroOrMore) {
      optional(repeated);
    } else {
      repeated();
    }
  }

  void finish() { emit({Instruction::Op::Match}); }

 private:
  uint32_t here() const { return static_cast<uint32_t>(program_.size()); }
  uint32_t emit(Instruction instruction) {
    program_.push_back(instruction);
    return here() - 1;
  }
  void literal(std::string_view text) {
    for (char c : text) emit({Instruction::Op::Byte, c});
  }
  void segment_byte() {
    // Without a delimiter nothing ends a segment, so any byte will do. Otherwise only the first
    // byte of the delimiter counts.
    if (options_.delimiter.empty()) {
      emit({Instruction::Op::AnyByte});
    } else {
      emit({Instruction::Op::NotByte, options_.delimiter.front()});
    }
  }
  template <class Body>
  void optional(Body body) {
    uint32_t split = emit({Instruction::Op::Split});
    body();
    // The exit target is known only once the body is emitted, so it is patched in here. The split
    // is reached by index because body() may have reallocated the vector.
    program_[split].x = split + 1;
    program_[split].y = here();
  }
  template <class Body>
  void star(Body body) {
    uint32_t split = emit({Instruction::Op::Split});
    body();
    emit({Instruction::Op::Jump, 0, split});
    program_[split].x = split + 1;
    program_[split].y = here();
  }
  template <class Body>
  void plus(Body body) {
    uint32_t start = here();
    body();
    // here() is read before the push, so here() + 1 is the slot after this Split. For "/users/:id"
    // with delimiter and prefix "/", the NotByte sits at 7, the Split at 8 goes to 7 or 9, and
    // Match is at 9.
    emit({Instruction::Op::Split, 0, start, here() + 1});
  }
  template <class Body>
  void repeat(Modifier modifier, Body body) {
    switch (modifier) {
      case Modifier::None: body(); break;
      case Modifier::Optional: optional(body); break;
      case Modifier::ZeroOrMore: star(body); break;
      case Modifier::OneOrMore: plus(body); break;
    }
  }

  std::vector<Instruction>& program_;
  const ComponentOptions& options_;
};

std::expected<ComponentPattern, std::string> ComponentPattern::compile(std::string_view pattern,
                                                                       const EncodingCallback& encode,
                                                                       const ComponentOptions& options) {
  auto parts = parse_pattern_string(pattern, options, encode);
  if (!parts) return std::unexpected(parts.error());
  ComponentPattern compiled;
  compiled.pattern_ = std::string(pattern);
  Builder builder(compiled.program_, options);
  for (const auto& part : *parts) builder.part(part);
  // Match gives even an empty pattern one instruction, which matches relies on because it starts
  // at index 0.
  builder.finish();
  return compiled;
}

bool ComponentPattern::matches(std::string_view text) const {
  // A set of live instructions per input position; `seen` stamps an
  // instruction with the step that added it so each is added once per step.
  constexpr uint32_t kNever = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> seen(program_.size(), kNever);
  std::vector<uint32_t> current;
  std::vector<uint32_t> next;
  std::vector<uint32_t> stack;
  const auto add = [&](std::vector<uint32_t>& list, uint32_t start, uint32_t step) {
    stack.push_back(start);
    while (!stack.empty()) {
      uint32_t pc = stack.back();
      stack.pop_back();
      // Besides avoiding duplicates, this ends the walk when Split and Jump form a cycle that
      // consumes nothing, as a repeated full wildcard does.
      if (seen[pc] == step) continue;
      seen[pc] = step;
      const Instruction& instruction = program_[pc];
      if (instruction.op == Instruction::Op::Jump) {
        stack.push_back(instruction.x);
      } else if (instruction.op == Instruction::Op::Split) {
        stack.push_back(instruction.y);
        stack.push_back(instruction.x);
      } else {
        // Only byte tests and Match enter the list; Jump and Split are resolved here and never see
        // a byte.
        list.push_back(pc);
      }
    }
  };
  add(current, 0, 0);
  for (size_t i = 0; i < text.size() && !current.empty(); ++i) {
    char c = text[i];
    next.clear();
    auto step = static_cast<uint32_t>(i + 1);
    for (uint32_t pc : current) {
      const Instruction& instruction = program_[pc];
      bool consumes = (instruction.op == Instruction::Op::Byte && instruction.byte == c) ||
                      (instruction.op == Instruction::Op::NotByte && instruction.byte != c) ||
                      instruction.op == Instruction::Op::AnyByte;
      if (consumes) add(next, pc + 1, step);
    }
    current.swap(next);
    if (current.empty()) return false;
  }
  // Match counts only after the last byte. A Match reached earlier consumes nothing, so it drops
  // out at the next step.
  for (uint32_t pc : current) {
    if (program_[pc].op == Instruction::Op::Match) return true;
  }
  return false;
}

}  // namespace veloro::ipc::url_pattern
