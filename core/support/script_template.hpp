#pragma once
// Page-script templates. `__TEMPLATE_<name>__` placeholders become a
// JavaScript expression yielding a JSON value: the compact JSON text with
// every backslash and single quote escaped, wrapped in JSON.parse('...').
// `__RAW_<name>__` placeholders take script text unchanged. Placeholders are
// replaced one after another, every occurrence, in the order given.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace veloro {

struct RawScript {
  std::string text;
};

// A placeholder's fill: a JSON value for a template placeholder, raw text for a raw one.
using TemplateValue = std::variant<nlohmann::json, RawScript>;

struct Placeholder {
  std::string name;  // the whole placeholder, e.g. "__TEMPLATE_os_name__"
  TemplateValue value;
};

// The JavaScript expression for a JSON value: JSON.parse('<escaped compact JSON>').
std::string json_parse_expression(const nlohmann::json& value);

std::string render_template(std::string_view source, const std::vector<Placeholder>& placeholders);

// Fills every placeholder in one pass over the source: each occurrence is
// replaced where it stands in the original text, and inserted text is never
// searched again, so a value that looks like a placeholder stays as it is.
// Where two placeholders start at the same place, the longer one wins.
std::string render_template_once(std::string_view source, const std::vector<Placeholder>& placeholders);

}  // namespace veloro
