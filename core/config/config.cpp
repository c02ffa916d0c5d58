// The configuration document reader.
#include "core/config/config.hpp"

#include <algorithm>

#include "core/config/json_reader.hpp"

namespace veloro::config {

namespace {

using json::Json;
using json::Read;
using Failure = std::optional<std::string>;

// Runs `read` on the member `name` of `object` when it is there.
template <class Reader>
Failure with_member(const Json& object, const char* name, Reader read) {
  // A missing member is a success that leaves the target's default in place. A member that is null
  // still reaches `read`, so each reader decides for itself whether null is acceptable.
  auto found = object.find(name);
  if (found == object.end()) return std::nullopt;
  return read(*found);
}

template <class T, class Reader>
Failure assign(T& target, const Json& value, Reader read) {
  // The target is written only after a successful read, so a failure leaves its earlier value
  // untouched.
  auto result = read(value);
  if (!result) return std::move(result.error());
  target = std::move(*result);
  return std::nullopt;
}

Read<std::optional<std::string>> optional_string(const Json& v) {
  return json::read_optional<std::string>(v, json::read_string);
}

// Directive sources: one text of blank-separated sources, or a list.
Read<std::vector<std::string>> csp_sources(const Json& v) {
  std::vector<std::string> sources;
  if (v.is_string()) {
    const auto& text = v.get_ref<const std::string&>();
    size_t start = 0;
    // Each round finds the start of a source, then the blank after it. For the last source `end`
    // is npos: substr then takes the rest of the text, and the next search, starting from npos,
    // finds nothing and ends the loop. Empty or blank text gives an empty list.
    while ((start = text.find_first_not_of(" \t\n\r\f", start)) != std::string::npos) {
      size_t end = text.find_first_of(" \t\n\r\f", start);
      sources.push_back(text.substr(start, end - start));
      start = end;
    }
    return sources;
  }
  // all_of holds for an empty array, so "[]" is accepted as a directive without sources.
  if (v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& s) { return s.is_string(); })) {
    for (const auto& source : v) sources.push_back(source.get<std::string>());
    return sources;
  }
  return std::unexpected("data did not match any variant of untagged enum CspDirectiveSources");
}

// A policy string is kept whole, while a map is split into directives here. nlohmann's default
// object type keeps its keys sorted, so the directives come out in key order, not in the order of
// the document.
Read<std::optional<Csp>> csp(const Json& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) return Csp(v.get<std::string>());
  if (!v.is_object()) return std::unexpected("data did not match any variant of untagged enum Csp");
  std::vector<std::pair<std::string, std::vector<std::string>>> directives;
  for (const auto& [name, sources] : v.items()) {
    auto read = csp_sources(sources);
    if (!read) return std::unexpected(read.error());
    directives.emplace_back(name, std::move(*read));
  }
  return Csp(std::move(directives));
}

// The three shapes are tried in turn, and the elements of a list or map must be strings: { "max":
// 5 } is refused, not converted. Empty lists and maps pass.
Read<HeaderValue> header_value(const Json& v) {
  if (v.is_string()) return HeaderValue(v.get<std::string>());
  if (v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& s) { return s.is_string(); })) {
    return HeaderValue(v.get<std::vector<std::string>>());
  }
  if (v.is_object() && std::all_of(v.begin(), v.end(), [](const Json& s) { return s.is_string(); })) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, value] : v.items()) entries.emplace_back(key, value.get<std::string>());
    return HeaderValue(std::move(entries));
  }
  return std::unexpected("data did not match any variant of untagged enum HeaderSource");
}

Read<std::vector<std::pair<std::string, HeaderValue>>> headers(const Json& v) {
  std::vector<std::pair<std::string, HeaderValue>> result;
  if (v.is_null()) return result;
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "struct HeaderConfig"));
  // Walking the fixed names instead of the document's keys gives the result its order and leaves
  // out headers that are not on the list. Names must match exactly, including case. A null entry
  // counts as absent.
  for (const auto& name : security_header_names()) {
    auto found = v.find(name);
    if (found == v.end() || found->is_null()) continue;
    auto value = header_value(*found);
    if (!value) return std::unexpected(value.error());
    result.emplace_back(name, std::move(*value));
  }
  return result;
}

// Unlike most optional settings here, null is refused: leaving the key out is the way to keep the
// default of false.
Read<std::variant<bool, std::vector<std::string>>> csp_modification_disabled(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& s) { return s.is_string(); })) {
    return v.get<std::vector<std::string>>();
  }
  return std::unexpected("data did not match any variant of untagged enum DisabledCspModificationKind");
}

// Brownfield is the only pattern: written "brownfield" or { "use": "brownfield" }.
Failure pattern(const Json& v) {
  if (v.is_null()) return std::nullopt;
  // Points at the text to check, either the value itself or its "use" member, so both spellings
  // share the test below. Nothing is stored, as the pattern is only validated.
  const Json* name = &v;
  if (v.is_object()) {
    auto found = v.find("use");
    if (found == v.end()) return json::missing_field("use");
    name = &*found;
  }
  auto text = json::read_string(*name);
  if (!text) return text.error();
  if (*text != "brownfield") return json::unknown_variant(*text, {"brownfield"});
  return std::nullopt;
}

// Members are read in a fixed order and the first failure returns at once, so a section with
// several mistakes reports just one. A null section keeps all the defaults.
Failure security(const Json& v, SecurityConfig& security) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) return json::invalid_type(v, "struct SecurityConfig");
  if (auto e = with_member(v, "csp", [&](const Json& m) { return assign(security.csp, m, csp); })) return e;
  // read_bool does not take null, so "freezePrototype": null is an error, whereas a null "csp" or
  // "headers" reads as nothing.
  if (auto e = with_member(v, "freezePrototype",
                           [&](const Json& m) { return assign(security.freeze_prototype, m, json::read_bool); })) {
    return e;
  }
  if (auto e = with_member(v, "headers", [&](const Json& m) { return assign(security.headers, m, headers); })) return e;
  if (auto e = with_member(v, "cspModificationDisabled", [&](const Json& m) {
        return assign(security.csp_modification_disabled, m, csp_modification_disabled);
      })) {
    return e;
  }
  return with_member(v, "pattern", pattern);
}

// Windows are appended as they are read, so a failure at the third leaves two in the list. That
// stays unseen because read_config returns only the error. An explicit null is refused here,
// although a null "app" is not.
Failure windows(const Json& v, std::vector<WindowConfig>& windows) {
  if (!v.is_array()) return json::invalid_type(v, "a sequence");
  for (const auto& item : v) {
    auto window = read_window_config(item);
    if (!window) return window.error();
    windows.push_back(std::move(*window));
  }
  return std::nullopt;
}

Failure app(const Json& v, Config& config) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) return json::invalid_type(v, "struct AppConfig");
  if (auto e = with_member(v, "windows", [&](const Json& m) { return windows(m, config.windows); })) return e;
  if (auto e = with_member(v, "security", [&](const Json& m) { return security(m, config.security); })) return e;
  if (auto e = with_member(v, "withGlobalApi",
                           [&](const Json& m) { return assign(config.with_global_api, m, json::read_bool); })) {
    return e;
  }
  return with_member(v, "enableGtkAppId",
                     [&](const Json& m) { return assign(config.enable_gtk_app_id, m, json::read_bool); });
}

// An http(s) address is a URL served from elsewhere; anything else a directory.
Read<FrontendDist> frontend_dist(const Json& v) {
  auto text = json::read_string(v);
  if (!text) return std::unexpected(text.error());
  auto scheme = absolute_url_scheme(*text);
  // The comparison is exact, and a text with another scheme, or with none, is taken as a
  // directory. The kind is settled before the text is moved into the result.
  bool url = scheme && (*scheme == "http" || *scheme == "https");
  return FrontendDist{url ? FrontendDist::Kind::Url : FrontendDist::Kind::Directory, std::move(*text)};
}

Failure build(const Json& v, Config& config) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) return json::invalid_type(v, "struct BuildConfig");
  return with_member(v, "frontendDist", [&](const Json& m) -> Failure {
    // Without this test read_string would refuse null; with it, null keeps the default directory,
    // as a missing key does.
    if (m.is_null()) return std::nullopt;
    return assign(config.frontend_dist, m, frontend_dist);
  });
}

// One element that is not a string fails the whole list.
Read<std::vector<std::string>> string_list(const Json& v) {
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, "a sequence"));
  std::vector<std::string> list;
  for (const auto& item : v) {
    auto text = json::read_string(item);
    if (!text) return std::unexpected(text.error());
    list.push_back(std::move(*text));
  }
  return list;
}

Failure bundle(const Json& v, Config& config) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) return json::invalid_type(v, "struct BundleConfig");
  if (auto e = with_member(v, "copyright", [&](const Json& m) { return assign(config.copyright, m, optional_string); })) {
    return e;
  }
  if (auto e = with_member(v, "publisher", [&](const Json& m) { return assign(config.publisher, m, optional_string); })) {
    return e;
  }
  return with_member(v, "icon", [&](const Json& m) { return assign(config.bundle_icons, m, string_list); });
}

Failure plugins(const Json& v, Config& config) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) return json::invalid_type(v, "a map");
  // The values are stored as raw JSON and not checked, so a mistake inside a plugin's settings is
  // not reported by this reader.
  for (const auto& [name, value] : v.items()) config.plugins.emplace(name, value);
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& security_header_names() {
  // Built on the first call and kept for the life of the program, so callers may hold on to the
  // reference. The order matters: headers() produces its entries in it.
  static const std::vector<std::string> names = {
      "Access-Control-Allow-Credentials", "Access-Control-Allow-Headers",  "Access-Control-Allow-Methods",
      "Access-Control-Expose-Headers",    "Access-Control-Max-Age",        "Cross-Origin-Embedder-Policy",
      "Cross-Origin-Opener-Policy",       "Cross-Origin-Resource-Policy",  "Permissions-Policy",
      "Service-Worker-Allowed",           "Timing-Allow-Origin",           "X-Content-Type-Options",
      "Veloro-Custom-Header",
  };
  return names;
}

std::expected<Config, std::string> read_config(const nlohmann::json& document) {
  if (!document.is_object()) return std::unexpected(json::invalid_type(document, "struct Config"));
  Config config;
  // Looked up before anything else is read, so a missing identifier is reported ahead of other
  // mistakes in the document. A wrongly typed one waits its turn, after "productName" and
  // "version".
  auto identifier = document.find("identifier");
  if (identifier == document.end()) return std::unexpected(json::missing_field("identifier"));
  // Holds the first failure. Each step below runs only while it is empty, so the order of the
  // lines decides which of several errors the caller sees, and the half-filled record is dropped.
  Failure failure;
  if (!failure) failure = with_member(document, "productName", [&](const Json& m) { return assign(config.product_name, m, optional_string); });
  if (!failure) failure = with_member(document, "version", [&](const Json& m) { return assign(config.version, m, optional_string); });
  if (!failure) failure = assign(config.identifier, *identifier, json::read_string);
  if (!failure) failure = with_member(document, "app", [&](const Json& m) { return app(m, config); });
  if (!failure) failure = with_member(document, "build", [&](const Json& m) { return build(m, config); });
  if (!failure) failure = with_member(document, "bundle", [&](const Json& m) { return bundle(m, config); });
  if (!failure) failure = with_member(document, "plugins", [&](const Json& m) { return plugins(m, config); });
  if (failure) return std::unexpected(std::move(*failure));
  return config;
}

std::expected<Config, std::string> read_config_text(std::string_view json_text) {
  // Repeated keys have to be caught at this stage, since the parsed document no longer shows them.
  // The check covers the whole text, including plugin settings and keys that the reader would
  // ignore. canonical_window_key affects only the name shown in the message.
  auto document = json::parse_text(json_text, canonical_window_key);
  if (!document) return std::unexpected(document.error());
  return read_config(*document);
}

}  // namespace veloro::config
