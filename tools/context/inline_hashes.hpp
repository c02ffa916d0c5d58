#pragma once
// The hash sources of an HTML page's inline scripts and styles, recorded at
// build time so that a content security policy lets exactly those run.
#include <string>
#include <string_view>
#include <vector>

namespace veloro::context_generator {

struct InlineHash {
  enum class Kind { Script, Style } kind;
  std::string source;  // "'sha256-<base64>'"
};

// One source per distinct inline <script> (one without a src attribute) and
// <style> element, in document order; comments are skipped and empty elements
// need none. The text is hashed as the browser's parser will see it: line
// breaks (CR LF, CR) become LF, nothing else changes (script and style
// content is raw text, without character references).
std::vector<InlineHash> inline_hashes(std::string_view html);

// "'sha256-" + the base64 of the SHA-256 of `text` + "'".
std::string sha256_source(std::string_view text);

}  // namespace veloro::context_generator
