/*
 * Scans a page's HTML once from front to back and turns the text of its inline scripts and styles
 * into quoted SHA-256 sources. inline_hashes finds each candidate tag, read_start_tag walks its
 * attributes to locate the content, and find_folded locates the closing tag. The content then
 * passes through normalized_line_breaks into sha256_source, in that order, since the digest
 * depends on the exact bytes. Nothing is shared between calls; the only state is the scan position
 * and the result list.
 */
#include "tools/context/inline_hashes.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace veloro::context_generator {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Whether `html` holds `word` (lower case) at `at`, in any letter case.
bool starts_with_at(std::string_view html, size_t at, std::string_view word) {
  // Clamping `at` keeps the unsigned subtraction from wrapping, so a position past the end counts
  // as zero characters left.
  if (html.size() - std::min(at, html.size()) < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (lower(html[at + i]) != word[i]) return false;
  }
  return true;
}

// The first place at or after `from` where `word` (lower case) starts, in any letter case.
size_t find_folded(std::string_view html, std::string_view word, size_t from) {
  for (size_t at = from; at + word.size() <= html.size(); ++at) {
    if (starts_with_at(html, at, word)) return at;
  }
  return std::string_view::npos;
}

// An element's start tag, from just after its name: whether it carries a
// src attribute, and where its content starts (npos when the tag never ends).
struct StartTag {
  bool has_src = false;
  size_t content = std::string_view::npos;
};

// A '>' inside a quoted value does not end the tag, because quoted values are skipped whole.
StartTag read_start_tag(std::string_view html, size_t at) {
  StartTag tag;
  while (at < html.size()) {
    char c = html[at];
    if (c == '>') {
      tag.content = at + 1;
      return tag;
    }
    if (is_space(c) || c == '/') {
      ++at;
      continue;
    }
    size_t name_start = at;
    while (at < html.size() && !is_space(html[at]) && html[at] != '/' && html[at] != '>' && html[at] != '=') ++at;
    std::string name;
    for (size_t i = name_start; i < at; ++i) name += lower(html[i]);
    // The whole lower-cased name is compared, so "SRC" counts and "data-src" does not.
    if (name == "src") tag.has_src = true;
    while (at < html.size() && is_space(html[at])) ++at;
    // An attribute without a value ends here; the outer loop takes up whatever follows it.
    if (at >= html.size() || html[at] != '=') continue;
    // Stepping past '=' also guarantees progress when the name before it is empty, as with a stray
    // '='.
    ++at;
    while (at < html.size() && is_space(html[at])) ++at;
    if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
      size_t close = html.find(html[at], at + 1);
      // An unclosed quote swallows the rest of the page, which leaves `content` at npos.
      at = close == std::string_view::npos ? html.size() : close + 1;
    } else {
      while (at < html.size() && !is_space(html[at]) && html[at] != '>') ++at;
    }
  }
  return tag;
}

std::string normalized_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // Skips the LF of a CR LF pair so it yields one break: "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string sha256_source(std::string_view text) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
  guint8 digest[32];
  // Holds the buffer's capacity going in and the number of digest bytes coming out.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum.get(), digest, &length);
  std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest, length), g_free);
  return std::string("'sha256-") + base64.get() + "'";
}

std::vector<InlineHash> inline_hashes(std::string_view html) {
  std::vector<InlineHash> hashes;
  size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    if (html.compare(at, 4, "<!--") == 0) {
      size_t end = html.find("-->", at + 4);
      // An unclosed comment hides the rest of the page; hashes found so far are still returned.
      if (end == std::string_view::npos) break;
      at = end + 3;
      continue;
    }
    InlineHash::Kind kind;
    std::string_view name;
    if (starts_with_at(html, at + 1, "script")) {
      kind = InlineHash::Kind::Script;
      name = "script";
    } else if (starts_with_at(html, at + 1, "style")) {
      kind = InlineHash::Kind::Style;
      name = "style";
    } else {
      ++at;
      continue;
    }
    size_t after_name = at + 1 + name.size();
    // "<scripts>" or "<styled>" name other elements.
    if (after_name < html.size() && !is_space(html[after_name]) && html[after_name] != '>' && html[after_name] != '/') {
      at = after_name;
      continue;
    }
    StartTag tag = read_start_tag(html, after_name);
    if (tag.content == std::string_view::npos) break;
    size_t end = find_folded(html, std::string("</") + std::string(name), tag.content);
    // Without a closing tag, the content runs to the end of the page.
    if (end == std::string_view::npos) end = html.size();
    std::string_view content = html.substr(tag.content, end - tag.content);
    if (!tag.has_src && !content.empty()) {
      InlineHash hash{kind, sha256_source(normalized_line_breaks(content))};
      // The kind is part of the comparison, so the same text in a script and a style gives two
      // entries.
      bool seen = std::any_of(hashes.begin(), hashes.end(), [&](const InlineHash& other) {
        return other.kind == hash.kind && other.source == hash.source;
      });
      if (!seen) hashes.push_back(std::move(hash));
    }
    // Resumes at the closing tag, so a '<' inside the content is never taken for markup.
    at = end;
  }
  return hashes;
}

}  // namespace veloro::context_generator
