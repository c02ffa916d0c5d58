/*
 * Splits paths into components and builds the path operations on them: most split the text, change
 * the list and render it again. Components are views into the text they came from, so that text
 * must outlive them; the operations that return strings copy before they finish. push() works on
 * the text alone and does not normalise, which is why resolved() pushes all parts first and
 * normalises once at the end.
 */
#include "plugins/path/path_text.hpp"

#include "runtime/text/utf8_lossy.hpp"

namespace veloro::plugins::path {

namespace {

// The root's own "/" suppresses the separator before the next piece, so root, "a", "b" gives
// "/a/b". An empty list gives an empty string.
std::string rendered(const std::vector<Component>& parts) {
  std::string text;
  for (const auto& part : parts) {
    if (part.kind == Component::Kind::Root) {
      text = "/";
      continue;
    }
    if (!text.empty() && text.back() != '/') text += '/';
    text += part.text;
  }
  return text;
}

// The last component when it names something: not the root, ".", or "..".
std::optional<std::string_view> file_name(std::string_view path) {
  auto parts = components(path);
  // "a/b/" still names "b", because the empty piece after the last separator was dropped; "a/."
  // names nothing.
  if (parts.empty() || parts.back().kind != Component::Kind::Normal) return std::nullopt;
  // The view points into `path`, not into the local vector, so it stays valid after the return.
  return parts.back().text;
}

}  // namespace

// Relies on the lossy conversion leaving valid text unchanged and replacing broken bytes.
bool is_utf8(std::string_view text) { return runtime::utf8_lossy(text) == text; }

std::vector<Component> components(std::string_view path) {
  std::vector<Component> parts;
  if (is_absolute(path)) parts.push_back({Component::Kind::Root, "/"});
  size_t start = 0;
  // The bound includes the size so that an empty piece after a trailing separator is handled like
  // the others. Without a further separator, start moves past the size and the loop ends.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view piece = path.substr(start, end - start);
    if (piece == ".") {
      parts.push_back({Component::Kind::Current, piece});
    } else if (piece == "..") {
      parts.push_back({Component::Kind::Parent, piece});
    } else if (!piece.empty()) {
      parts.push_back({Component::Kind::Normal, piece});
    }
    start = end + 1;
  }
  return parts;
}

void push(std::string& base, std::string_view path) {
  if (is_absolute(path)) {
    base = path;
    return;
  }
  if (!base.empty() && base.back() != '/') base += '/';
  base += path;
}

// The kept components act as a stack: in "a/../../b" the first ".." removes "a", the second finds
// nothing to remove, and "b" is left.
std::string normalized(std::string_view path) {
  std::vector<Component> kept;
  for (const auto& part : components(path)) {
    switch (part.kind) {
      case Component::Kind::Root:
        kept.push_back(part);
        break;
      case Component::Kind::Current:
        break;
      case Component::Kind::Parent:
        // Nothing climbs above the start or the root.
        if (!kept.empty() && kept.back().kind == Component::Kind::Normal) kept.pop_back();
        break;
      case Component::Kind::Normal:
        if (is_utf8(part.text)) kept.push_back(part);
        break;
    }
  }
  return rendered(kept);
}

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

std::string normalize(std::string_view path) {
  std::string result = normalized(path);
  // "." and ".." normalise to nothing and are handed back as written, but "a/.." gives an empty
  // string.
  if (result.empty()) {
    if (path == ".." || path == ".") return std::string(path);
    return result;
  }
  bool trailing_separator = path.ends_with('/') || path.ends_with('\\');
  // The root already ends in its separator and must not become "//".
  if (trailing_separator && result.back() != '/') result += '/';
  return result;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    // An empty part would add a lone "/" and make "a" after it absolute.
    if (part.empty()) continue;
    joined += part;
    // Parts are glued as text, so a later absolute part does not replace the earlier ones: "a" and
    // "/b" give "a/b".
    if (!part.ends_with('/') && !part.ends_with('\\')) joined += '/';
  }
  std::string result = normalized(joined);
  return result.empty() ? "." : result;
}

// "/a" gives "/" and "a" gives an empty string; the root and an empty path have no parent.
Result<std::string> dirname(std::string_view path) {
  auto parts = components(path);
  if (parts.empty() || parts.back().kind == Component::Kind::Root) return std::unexpected(Error::no_parent());
  parts.pop_back();
  return rendered(parts);
}

Result<std::string> extname(std::string_view path) {
  auto name = file_name(path);
  if (!name) return std::unexpected(Error::no_extension());
  size_t dot = name->rfind('.');
  // A leading dot marks a hidden name, not an extension: ".profile" has none, "a.tar.gz" has "gz",
  // and "a." has an empty one.
  if (dot == std::string_view::npos || dot == 0) return std::unexpected(Error::no_extension());
  std::string_view extension = name->substr(dot + 1);
  if (!is_utf8(extension)) return std::unexpected(Error::no_extension());
  return std::string(extension);
}

Result<std::string> basename(std::string_view path, const std::optional<std::string>& ext) {
  auto name = file_name(path);
  if (!name) return std::unexpected(Error::no_basename());
  std::string text = runtime::utf8_lossy(*name);
  // The suffix may be the whole name, which leaves an empty string.
  if (ext && text.ends_with(*ext)) text.resize(text.size() - ext->size());
  return text;
}

// Unlike join(), an absolute part discards what came before: "/home/u" with "a", "/b", "../c"
// gives "/c".
std::string resolved(std::string base, const std::vector<std::string>& parts) {
  for (const auto& part : parts) push(base, part);
  return normalized(base);
}

}  // namespace veloro::plugins::path
