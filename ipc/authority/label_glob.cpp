/*
 * Checks label patterns when they are compiled and matches labels against them. compile sends the
 * text through pattern_problem, which leaves bracket classes to bracket_end, and only a text
 * without a problem reaches the constructor. The constructor sorts the pattern into one of three
 * kinds, and matches uses that kind to call fnmatch only where a plain comparison is not enough.
 */
#include "ipc/authority/label_glob.hpp"

#include <fnmatch.h>

#include <optional>

namespace veloro::ipc {

namespace {

constexpr std::string_view kClassNames[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                            "lower", "print", "punct", "space", "upper", "xdigit"};

// One member of a bracket class starting at `i`: its character and the index after it.
std::optional<std::pair<char, size_t>> class_member(std::string_view pattern, size_t i) {
  if (i >= pattern.size()) return std::nullopt;
  if (pattern[i] == '\\') {
    if (i + 1 >= pattern.size()) return std::nullopt;
    return std::pair{pattern[i + 1], i + 2};
  }
  return std::pair{pattern[i], i + 1};
}

// The index after the bracket class that opens at `open`, or the problem.
std::expected<size_t, std::string> bracket_end(std::string_view pattern, size_t open) {
  size_t i = open + 1;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) ++i;
  bool first = true;
  while (i < pattern.size()) {
    char c = pattern[i];
    // A ']' right after the opening, or after '!' or '^', is a member: in "[]a]" the one at index
    // 1 is passed over and the one at 3 closes the class, giving 4.
    if (c == ']' && !first) return i + 1;
    first = false;
    if (c == '[' && i + 1 < pattern.size() && (pattern[i + 1] == '.' || pattern[i + 1] == '=')) {
      return std::unexpected("collating symbols and equivalence classes are not supported");
    }
    if (c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
      // For "[[:digit:]]" i is 1 and close is 8, so the name is the 5 characters from 3, and the
      // scan goes on at 10.
      size_t close = pattern.find(":]", i + 2);
      if (close == std::string_view::npos) return std::unexpected("unclosed character class name");
      std::string_view name = pattern.substr(i + 2, close - i - 2);
      bool known = false;
      for (auto candidate : kClassNames) known = known || candidate == name;
      if (!known) return std::unexpected("unknown character class `" + std::string(name) + "`");
      i = close + 2;
      continue;
    }
    auto low = class_member(pattern, i);
    if (!low) return std::unexpected("a pattern cannot end with a backslash");
    i = low->second;
    // A '-' just before the closing ']' is an ordinary member, as in "[a-]", not a range.
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      auto high = class_member(pattern, i + 1);
      if (!high) return std::unexpected("a pattern cannot end with a backslash");
      // Compared as unsigned bytes, because plain char may be signed and would put bytes above 127
      // before ASCII.
      if (static_cast<unsigned char>(high->first) < static_cast<unsigned char>(low->first)) {
        return std::unexpected(std::string("range `") + low->first + "-" + high->first + "` is out of order");
      }
      i = high->second;
    }
  }
  return std::unexpected("unclosed bracket class");
}

std::optional<std::string> pattern_problem(std::string_view pattern) {
  for (size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    if (c == '\0') return "a pattern cannot contain a NUL character";
    if (c == '\\') {
      if (i + 1 >= pattern.size()) return "a pattern cannot end with a backslash";
      i += 2;
    } else if (c == '[') {
      auto end = bracket_end(pattern, i);
      if (!end) return end.error() + " at " + std::to_string(i);
      if (pattern.substr(i, *end - i).find('\0') != std::string_view::npos) {
        return "a pattern cannot contain a NUL character";
      }
      i = *end;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<LabelGlob> LabelGlob::compile(std::string pattern) {
  if (auto problem = pattern_problem(pattern)) return std::unexpected(Error::glob_pattern("`" + pattern + "`: " + *problem));
  return LabelGlob(std::move(pattern));
}

namespace {

// A backslash counts as syntax, since "a\*" stands for the label "a*" and a plain comparison would
// miss it.
bool has_glob_syntax(std::string_view pattern) { return pattern.find_first_of("*?[\\") != std::string_view::npos; }

}  // namespace

LabelGlob::LabelGlob(std::string pattern) : pattern_(std::move(pattern)) {
  // An empty pattern is a Literal and matches only an empty label; anything with glob syntax other
  // than "*" keeps the default Glob.
  if (pattern_ == "*") kind_ = Kind::Any;
  else if (!has_glob_syntax(pattern_)) kind_ = Kind::Literal;
}

bool LabelGlob::matches(std::string_view label) const {
  // fnmatch reads C strings and would see only "main" in "main\0x"; the test comes first so that
  // "*" refuses such a label too.
  if (label.find('\0') != std::string_view::npos) return false;
  // The usual patterns, "*" and a plain label, are answered without fnmatch,
  // which converts both texts to wide characters in a UTF-8 locale.
  if (kind_ == Kind::Any) return true;
  if (kind_ == Kind::Literal) return label == pattern_;
  // The label is copied because a string_view need not end in NUL; an fnmatch error counts as no
  // match.
  return ::fnmatch(pattern_.c_str(), std::string(label).c_str(), 0) == 0;
}

}  // namespace veloro::ipc
