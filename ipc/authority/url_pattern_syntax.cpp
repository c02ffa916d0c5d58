/*
 * Reads one component's pattern string in two stages: Tokenizer cuts it into typed tokens, and
 * PatternParser groups these into parts. Plain text collects in pending_ and is encoded and
 * flushed as one fixed part just before a group or modified text is added, which keeps the parts
 * in source order. The helpers report failure by a false or empty result and leave the message in
 * error_, which run then returns. Both classes move their results out of run, so an object serves
 * one run.
 */
#include "ipc/authority/url_pattern_syntax.hpp"

#include <optional>

namespace veloro::ipc::url_pattern {

namespace {

bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
// comparison.
bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  std::expected<std::vector<Token>, std::string> run() {
    while (index_ < input_.size()) {
      char c = input_[index_];
      size_t next = index_ + 1;
      if (c == '*') {
        // '*' has its own token type because it can be a wildcard or a modifier; the parser
        // decides by position. In "**" the first is the wildcard and the second its modifier.
        add(TokenType::Asterisk, next, index_);
      } else if (c == '+' || c == '?') {
        add(TokenType::OtherModifier, next, index_);
      } else if (c == '\\') {
        if (index_ == input_.size() - 1) {
          if (!error(next, index_, "a pattern cannot end with a backslash")) return std::unexpected(error_);
          // In lenient mode error() has already added a token and moved index_, so the loop simply
          // goes on.
          continue;
        }
        // The value is the byte after the backslash, without the backslash itself, and the index
        // moves past both.
        add(TokenType::EscapedChar, next + 1, next);
      } else if (c == '{') {
        add(TokenType::Open, next, index_);
      } else if (c == '}') {
        add(TokenType::Close, next, index_);
      } else if (c == ':') {
        size_t end = next;
        while (end < input_.size() && (end == next ? is_name_start(input_[end]) : is_name_char(input_[end]))) ++end;
        if (end == next) {
          if (!error(next, index_, "a ':' must be followed by a group name")) return std::unexpected(error_);
          continue;
        }
        // The value starts after the colon, so ":id" yields "id". The first character may not be a
        // digit, which keeps names apart from the numbers given to unnamed groups.
        add(TokenType::Name, end, next);
      } else if (c == '(') {
        if (!regexp(next)) return std::unexpected(error_);
      } else {
        add(TokenType::Char, next, index_);
      }
    }
    // The End token lets the parser see the end as an ordinary token and guarantees that the list
    // is never empty. Its index is the input length.
    tokens_.push_back(Token{TokenType::End, index_, ""});
    return std::move(tokens_);
  }

 private:
  // A token from the current index to `next`, whose value starts at `value_start`.
  void add(TokenType type, size_t next, size_t value_start, std::optional<size_t> length = std::nullopt) {
    size_t value_length = length ? *length : next - value_start;
    tokens_.push_back(Token{type, index_, std::string(input_.substr(value_start, value_length))});
    index_ = next;
  }

  // Strict: records the message and fails. Lenient: an InvalidChar token.
  bool error(size_t next, size_t value_start, const char* message) {
    if (policy_ == TokenizePolicy::Strict) {
      error_ = std::string(message) + " (at " + std::to_string(value_start) + ")";
      return false;
    }
    add(TokenType::InvalidChar, next, value_start);
    return true;
  }

  // A group "(...)" whose expression becomes the token's value.
  bool regexp(size_t start) {
    size_t depth = 1;
    size_t position = start;
    while (position < input_.size()) {
      char c = input_[position];
      // On failure in lenient mode only the "(" becomes an InvalidChar token, since `start` is
      // passed as the next index. Scanning then resumes with the first character inside the group.
      if (!is_ascii(c)) return error(start, index_, "a group expression must be ASCII");
      if (position == start && c == '?') return error(start, index_, "a group expression cannot start with '?'");
      if (c == '\\') {
        if (position == input_.size() - 1) return error(start, index_, "a group expression cannot end with a backslash");
        if (!is_ascii(input_[position + 1])) return error(start, index_, "a group expression must be ASCII");
        // The escaped character is skipped as well, so "\)" does not close the group and "\(" does
        // not open one.
        position += 2;
        continue;
      }
      if (c == ')') {
        if (--depth == 0) {
          ++position;
          break;
        }
      } else if (c == '(') {
        ++depth;
        if (position == input_.size() - 1 || input_[position + 1] != '?') {
          return error(start, index_, "capturing groups are not allowed inside a group expression");
        }
      }
      ++position;
    }
    if (depth != 0) return error(start, index_, "unbalanced group expression");
    // `position` is one past the closing parenthesis. For "(.*)" at index 0, start is 1 and
    // position ends at 4, so the length is 2 and the value ".*".
    size_t length = position - start - 1;
    if (length == 0) return error(start, index_, "empty group expression");
    add(TokenType::Regexp, position, start, length);
    return true;
  }

  std::string_view input_;
  TokenizePolicy policy_;
  size_t index_ = 0;
  std::vector<Token> tokens_;
  std::string error_;
};

const std::string kFullWildcard = ".*";

std::string segment_wildcard(const ComponentOptions& options) {
  // The expression the standard writes for a segment wildcard: a group
  // written out this way is a segment wildcard too.
  std::string escaped;
  for (char c : options.delimiter) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return "[^" + escaped + "]+?";
}

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const ComponentOptions& options, const EncodingCallback& encode)
      : tokens_(std::move(tokens)), options_(options), encode_(encode), segment_(segment_wildcard(options)) {}

  std::expected<std::vector<Part>, std::string> run() {
    // The token pointers used below point into tokens_, which is not changed after construction,
    // so they stay valid across further consume calls.
    while (index_ < tokens_.size()) {
      // The character is taken before it is known whether a group follows. If one does, it may
      // become the group's prefix; if not, it is used as fixed text further down.
      const Token* char_token = consume(TokenType::Char);
      const Token* name_token = consume(TokenType::Name);
      const Token* wildcard_token = consume_regexp_or_wildcard(name_token);
      if (name_token || wildcard_token) {
        std::string prefix = char_token ? char_token->value : "";
        // Only the configured prefix joins the group. With prefix "/", "/users/:id" leaves
        // "/users" pending and gives "/" to the group, while in "x:id" the "x" stays fixed text.
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_ += prefix;
          prefix.clear();
        }
        if (!flush_pending()) return std::unexpected(error_);
        const Token* modifier = consume_modifier();
        if (!add_part(prefix, name_token, wildcard_token, "", modifier)) return std::unexpected(error_);
        continue;
      }
      const Token* fixed = char_token ? char_token : consume(TokenType::EscapedChar);
      if (fixed) {
        pending_ += fixed->value;
        continue;
      }
      if (consume(TokenType::Open)) {
        // Inside braces the whole text before and after the group becomes prefix and suffix,
        // whatever options_.prefix is.
        std::string prefix = consume_text();
        const Token* inner_name = consume(TokenType::Name);
        const Token* inner_wildcard = consume_regexp_or_wildcard(inner_name);
        std::string suffix = consume_text();
        if (!consume(TokenType::Close)) return std::unexpected(unexpected_token("'}'"));
        const Token* modifier = consume_modifier();
        if (!add_part(prefix, inner_name, inner_wildcard, suffix, modifier)) return std::unexpected(error_);
        continue;
      }
      if (!flush_pending()) return std::unexpected(error_);
      // A token that starts nothing, such as a stray "}" or a modifier with nothing before it, is
      // refused here. Consuming End moves index_ past the last token and ends the loop.
      if (!consume(TokenType::End)) return std::unexpected(unexpected_token("the end of the pattern"));
    }
    return std::move(parts_);
  }

 private:
  const Token* consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* consume_modifier() {
    if (const Token* token = consume(TokenType::OtherModifier)) return token;
    return consume(TokenType::Asterisk);
  }
  const Token* consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = consume(TokenType::Regexp);
    // After a name, '*' is left for consume_modifier, so ":id*" is a repeated group and not a name
    // followed by a wildcard.
    if (!name_token && !token) token = consume(TokenType::Asterisk);
    return token;
  }
  std::string consume_text() {
    std::string text;
    while (true) {
      const Token* token = consume(TokenType::Char);
      if (!token) token = consume(TokenType::EscapedChar);
      if (!token) return text;
      text += token->value;
    }
  }
  std::string unexpected_token(const char* expected) const {
    // index_ can already be past the last token, so it is clamped. For "{a" the reported position
    // is 2, the index of End.
    const Token& token = tokens_[std::min(index_, tokens_.size() - 1)];
    return "expected " + std::string(expected) + " at " + std::to_string(token.index);
  }

  std::optional<std::string> encoded(std::string_view text) {
    auto result = encode_(text);
    if (!result) {
      error_ = result.error();
      return std::nullopt;
    }
    return std::move(*result);
  }

  bool flush_pending() {
    if (pending_.empty()) return true;
    auto value = encoded(pending_);
    if (!value) return false;
    pending_.clear();
    // Pending text is encoded as a whole, so a multi-byte character, which arrives as one token
    // per byte, reaches the callback in one piece.
    parts_.push_back(Part{PartType::FixedText, std::move(*value), Modifier::None, "", "", ""});
    return true;
  }

  bool add_part(const std::string& prefix, const Token* name_token, const Token* wildcard_token,
                const std::string& suffix, const Token* modifier_token) {
    Modifier modifier = Modifier::None;
    if (modifier_token) {
      if (modifier_token->value == "?") modifier = Modifier::Optional;
      else if (modifier_token->value == "*") modifier = Modifier::ZeroOrMore;
      else if (modifier_token->value == "+") modifier = Modifier::OneOrMore;
    }
    // Braces without group or modifier have no effect of their own: "{a}b" joins the pending text
    // and is encoded as "ab".
    if (!name_token && !wildcard_token && modifier == Modifier::None) {
      pending_ += prefix;
      return true;
    }
    if (!flush_pending()) return false;
    // The suffix is empty here: with no group between them, the first consume_text in run has
    // already taken all the text.
    if (!name_token && !wildcard_token) {
      // Empty braces with a modifier, as in "{}?", add no part.
      if (prefix.empty()) return true;
      auto value = encoded(prefix);
      if (!value) return false;
      parts_.push_back(Part{PartType::FixedText, std::move(*value), modifier, "", "", ""});
      return true;
    }

    PartType type = PartType::SegmentWildcard;
    if (wildcard_token && wildcard_token->type == TokenType::Asterisk) {
      type = PartType::FullWildcard;
    } else if (wildcard_token) {
      if (wildcard_token->value == kFullWildcard) {
        type = PartType::FullWildcard;
      } else if (wildcard_token->value != segment_) {
        error_ = "regular expression groups are not supported: (" + wildcard_token->value + ")";
        return false;
      }
    }
    std::string name = name_token ? name_token->value : std::to_string(next_numeric_name_++);
    for (const auto& part : parts_) {
      // Fixed parts carry an empty name and are left out of the comparison.
      if (part.type != PartType::FixedText && part.name == name) {
        error_ = "duplicate group name `" + name + "`";
        return false;
      }
    }
    // Empty prefixes and suffixes go through the callback too, so it has to accept empty text.
    auto encoded_prefix = encoded(prefix);
    if (!encoded_prefix) return false;
    auto encoded_suffix = encoded(suffix);
    if (!encoded_suffix) return false;
    parts_.push_back(Part{type, "", modifier, std::move(name), std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return true;
  }

  std::vector<Token> tokens_;
  const ComponentOptions& options_;
  const EncodingCallback& encode_;
  std::string segment_;
  size_t index_ = 0;
  std::vector<Part> parts_;
  std::string pending_;
  std::string error_;
  size_t next_numeric_name_ = 0;
};

}  // namespace

std::expected<std::vector<Token>, std::string> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

std::expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                                    const ComponentOptions& options,
                                                                    const EncodingCallback& encode) {
  // Strict mode means the parser never meets an InvalidChar token.
  auto tokens = tokenize(input, TokenizePolicy::Strict);
  if (!tokens) return std::unexpected(tokens.error());
  return PatternParser(std::move(*tokens), options, encode).run();
}

}  // namespace veloro::ipc::url_pattern
