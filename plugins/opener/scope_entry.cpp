/*
 * Turns one JSON scope value into a URL or path entry, and decides whether that entry's program
 * requirement fits a call. Reading settles the shape first, then the pattern, then the
 * requirement, and returns the first error it meets. The requirement then answers in two ways:
 * strictly for an allowed entry, more broadly for a denied one.
 */
#include "plugins/opener/scope_entry.hpp"

#include "core/config/json_reader.hpp"

namespace veloro::plugins::opener {

namespace json = config::json;

bool Application::admits(const std::optional<std::string>& with) const {
  switch (kind) {
    case Kind::Default:
      return !with.has_value();
    case Kind::Enable:
      return enabled;
    case Kind::Program:
      return with.has_value() && *with == program;
  }
  return false;
}

// Only the default kind differs from admits(): a denial with "app": false covers no call, and one
// naming a program leaves calls naming another program alone.
bool Application::denial_covers(const std::optional<std::string>& with) const {
  return kind == Kind::Default || admits(with);
}

namespace {

// A missing "app" and an explicit null both give the default kind; a number, array or object is an
// error, not a default.
std::expected<Application, std::string> read_application(const nlohmann::json& object) {
  auto it = object.find("app");
  if (it == object.end() || it->is_null()) return Application{};
  if (it->is_boolean()) return Application{.kind = Application::Kind::Enable, .enabled = it->get<bool>()};
  if (it->is_string()) return Application{.kind = Application::Kind::Program, .program = it->get<std::string>()};
  return std::unexpected(json::invalid_type(*it, "a boolean or a program name"));
}

}  // namespace

std::expected<Entry, std::string> read_entry(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "a url or path scope entry"));
  bool has_url = value.contains("url");
  bool has_path = value.contains("path");
  if (has_url && has_path) return std::unexpected(std::string("a scope entry has either `url` or `path`, not both"));
  if (!has_url && !has_path) return std::unexpected(json::missing_field("url"));

  // Exactly one of the two keys is present by now, so at() cannot throw.
  auto pattern = json::read_string(value.at(has_url ? "url" : "path"));
  if (!pattern) return std::unexpected(pattern.error());
  auto app = read_application(value);
  if (!app) return std::unexpected(app.error());
  if (has_url) return UrlEntry{std::move(*pattern), std::move(*app)};
  return PathEntry{std::move(*pattern), std::move(*app)};
}

std::optional<std::string> effective_program(std::optional<std::string> with) {
  if (with && *with == "inAppBrowser") return std::nullopt;
  return with;
}

}  // namespace veloro::plugins::opener
