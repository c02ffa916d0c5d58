/*
 * Fills placeholders in page scripts, writing JSON values as `JSON.parse` expressions and raw text
 * as it is. The two renderers differ in what they search: `render_template` makes one pass per
 * placeholder over the result so far, so a later placeholder also matches inside text inserted
 * earlier, while `render_template_once` scans only the source.
 */
#include "core/support/script_template.hpp"
#include "core/support/compact_json.hpp"

namespace veloro {

namespace {
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // An empty search text matches everywhere without advancing `start`, so the loop below would
  // never end.
  if (from.empty()) return;
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(text, start, at - start);
    out.append(to);
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}
}  // namespace

std::string json_parse_expression(const nlohmann::json& value) {
  // dump() escapes control characters, so the text holds no raw line break;
  // invalid UTF-8 is replaced rather than thrown on.
  std::string json = compact_json(value);
  std::string escaped;
  escaped.reserve(json.size() + 16);
  for (char c : json) {
    // This second layer of escaping is undone by the JavaScript string literal, leaving the JSON
    // text for `JSON.parse`. The value "it's" becomes `JSON.parse('"it\'s"')`.
    if (c == '\\' || c == '\'') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return "JSON.parse('" + escaped + "')";
}

std::string render_template(std::string_view source, const std::vector<Placeholder>& placeholders) {
  std::string text(source);
  for (const auto& placeholder : placeholders) {
    if (const auto* raw = std::get_if<RawScript>(&placeholder.value)) {
      replace_all(text, placeholder.name, raw->text);
    } else {
      replace_all(text, placeholder.name, json_parse_expression(std::get<nlohmann::json>(placeholder.value)));
    }
  }
  return text;
}

std::string render_template_once(std::string_view source, const std::vector<Placeholder>& placeholders) {
  // Fills are rendered once up front, at the same index as their placeholder, however often each
  // occurs.
  std::vector<std::string> fills;
  fills.reserve(placeholders.size());
  for (const auto& placeholder : placeholders) {
    if (const auto* raw = std::get_if<RawScript>(&placeholder.value)) {
      fills.push_back(raw->text);
    } else {
      fills.push_back(json_parse_expression(std::get<nlohmann::json>(placeholder.value)));
    }
  }
  std::string out;
  out.reserve(source.size());
  size_t at = 0;
  while (at < source.size()) {
    // An index equal to the placeholder count means nothing matches here.
    size_t best = placeholders.size();
    for (size_t i = 0; i < placeholders.size(); ++i) {
      const std::string& name = placeholders[i].name;
      if (name.empty() || source.compare(at, name.size(), name) != 0) continue;
      // With "ab" and "abc" both matching at the start of "abcd", "abc" is chosen and "d" is
      // copied next. Between equal names the first one listed stays.
      if (best == placeholders.size() || name.size() > placeholders[best].name.size()) best = i;
    }
    if (best == placeholders.size()) {
      out.push_back(source[at]);
      ++at;
    } else {
      out.append(fills[best]);
      at += placeholders[best].name.size();
    }
  }
  return out;
}

}  // namespace veloro
