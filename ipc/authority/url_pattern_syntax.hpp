#pragma once
// The pattern syntax of URL patterns (WHATWG URL Pattern): the tokenizer and
// the parser of one component's pattern string into parts.
//
//   /users/:id      fixed text "/users", a named segment group "id" with prefix "/"
//   *.example.com   a full wildcard, then fixed text ".example.com"
//   /files/*?       an optional full wildcard group with prefix "/"
//   {/old}?         an optional group of fixed text
//   \*              an escaped, literal '*'
//
// Custom regular-expression groups ("(\\d+)") are refused: grants never need
// them and no safe regular-expression engine is at hand. The two groups whose
// expression is a wildcard ("([^/]+?)", "(.*)") are accepted, as wildcards.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veloro::ipc::url_pattern {

enum class TokenType { Open, Close, Regexp, Name, Char, EscapedChar, OtherModifier, Asterisk, End, InvalidChar };

struct Token {
  TokenType type;
  size_t index;  // where the token starts in the input
  std::string value;
};

// Strict refuses malformed escapes, names and groups; lenient turns each
// offending character into an InvalidChar token (for splitting a whole URL
// pattern into components).
enum class TokenizePolicy { Strict, Lenient };

std::expected<std::vector<Token>, std::string> tokenize(std::string_view input, TokenizePolicy policy);

enum class PartType { FixedText, SegmentWildcard, FullWildcard };
enum class Modifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
  PartType type = PartType::FixedText;
  std::string value;  // the text of a fixed part
  Modifier modifier = Modifier::None;
  std::string name;  // groups: their name, or a number for unnamed wildcards
  std::string prefix;
  std::string suffix;
};

// The delimiter a segment wildcard stops at and the prefix taken into a
// group automatically: '/' and '/' for pathnames, '.' and none for hostnames,
// none otherwise.
struct ComponentOptions {
  std::string delimiter;
  std::string prefix;
};

// Canonicalises the fixed text of a component (percent-encoding and the like).
using EncodingCallback = std::function<std::expected<std::string, std::string>(std::string_view)>;

std::expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                                    const ComponentOptions& options,
                                                                    const EncodingCallback& encode);

}  // namespace veloro::ipc::url_pattern
