#include "core/assets/csp.hpp"

#include <algorithm>

#include "core/support/random.hpp"
#include "runtime/fatal.hpp"
#include "runtime/text/split.hpp"

namespace veloro::csp {

namespace {

constexpr std::string_view kBlanks = " \t\n\f\r";
// The quotes are part of the keyword; without them a browser would read a host name.
constexpr std::string_view kSelf = "'self'";

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> result;
  size_t start = text.find_first_not_of(kBlanks);
  while (start != std::string_view::npos) {
    size_t end = text.find_first_of(kBlanks, start);
    result.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    start = end == std::string_view::npos ? end : text.find_first_not_of(kBlanks, end);
  }
  return result;
}

}  // namespace

Policy Policy::parse(std::string_view text) {
  Policy policy;
  for (std::string_view part : runtime::split(text, ';')) {
    std::vector<std::string> piece = words(part);
    if (piece.empty()) continue;
    Directive& directive = policy.find_or_insert(piece.front());
    directive.sources.assign(std::make_move_iterator(piece.begin() + 1), std::make_move_iterator(piece.end()));
  }
  return policy;
}

Policy Policy::from_config(const config::Csp& csp) {
  if (const auto* text = std::get_if<std::string>(&csp)) return parse(*text);
  Policy policy;
  // Sources are taken over unsplit; render breaks them into words.
  for (const auto& [name, sources] : std::get<1>(csp)) policy.find_or_insert(name).sources = sources;
  return policy;
}

const Directive* Policy::find(std::string_view name) const {
  auto found = std::find_if(directives_.begin(), directives_.end(), [&](const Directive& d) { return d.name == name; });
  return found == directives_.end() ? nullptr : &*found;
}

Directive& Policy::find_or_insert(std::string_view name) {
  auto found = std::find_if(directives_.begin(), directives_.end(), [&](const Directive& d) { return d.name == name; });
  if (found != directives_.end()) return *found;
  return directives_.emplace_back(Directive{std::string(name), {}});
}

std::string Policy::render() const {
  std::string text;
  for (const auto& directive : directives_) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const auto& source : directive.sources) {
      // Splitting again turns line breaks inside a configured source into single blanks.
      for (const auto& word : words(source)) text += " " + word;
    }
  }
  return text;
}

uint64_t os_nonce() {
  uint64_t value = 0;
  // Going on after a failed read would hand out the predictable nonce 0.
  if (!os_random(std::span(reinterpret_cast<uint8_t*>(&value), sizeof value))) fatal("failed to get random bytes");
  return value;
}

// A bool speaks for all directives, true meaning no changes; a list blocks just the directives it
// names.
bool modification_allowed(const std::variant<bool, std::vector<std::string>>& disabled, std::string_view directive) {
  if (const bool* all = std::get_if<bool>(&disabled)) return !*all;
  const auto& names = std::get<std::vector<std::string>>(disabled);
  return std::find(names.begin(), names.end(), directive) == names.end();
}

// Each occurrence gets its own nonce, and the list returns them in page order. A page without the
// placeholder is left untouched and yields an empty list.
std::vector<std::string> replace_placeholders(std::string& page, std::string_view placeholder,
                                              const NonceSource& next_nonce) {
  std::vector<std::string> nonces;
  size_t found = page.find(placeholder);
  if (found == std::string::npos) return nonces;
  std::string result;
  result.reserve(page.size());
  size_t copied = 0;
  while (found != std::string::npos) {
    result.append(page, copied, found - copied);
    nonces.push_back(std::to_string(next_nonce()));
    result += nonces.back();
    // The search goes on in the original page behind the placeholder, so inserted digits are never
    // scanned.
    copied = found + placeholder.size();
    found = page.find(placeholder, copied);
  }
  result.append(page, copied);
  page = std::move(result);
  return nonces;
}

void add_sources(Policy& policy, std::string_view directive, const std::vector<std::string>& nonces,
                 const std::vector<std::string>& hashes) {
  // Inserting an empty-handed directive would change the policy: a script-src, once present,
  // replaces the default-src fallback. For the same reason 'self' is added below.
  if (nonces.empty() && hashes.empty()) return;
  auto& sources = policy.find_or_insert(directive).sources;
  if (std::find(sources.begin(), sources.end(), kSelf) == sources.end()) sources.emplace_back(kSelf);
  for (const auto& nonce : nonces) sources.push_back("'nonce-" + nonce + "'");
  sources.insert(sources.end(), hashes.begin(), hashes.end());
}

SecuredPage secure_page(std::string page, const config::Csp& csp,
                        const std::variant<bool, std::vector<std::string>>& disabled,
                        const std::vector<CspHash>& hashes, const NonceSource& next_nonce) {
  Policy policy = Policy::from_config(csp);
  std::vector<std::string> script_hashes;
  std::vector<std::string> style_hashes;
  for (const auto& hash : hashes) {
    (hash.kind == CspHash::Kind::Script ? script_hashes : style_hashes).push_back(hash.value);
  }
  struct Step {
    std::string_view placeholder;
    std::string_view directive;
    const std::vector<std::string>& hashes;
  };
  for (const Step& step : {Step{kScriptNoncePlaceholder, "script-src", script_hashes},
                           Step{kStyleNoncePlaceholder, "style-src", style_hashes}}) {
    // Skipping both steps keeps page and policy in agreement: the placeholders stay in the page
    // and the directive stays as configured.
    if (!modification_allowed(disabled, step.directive)) continue;
    auto nonces = replace_placeholders(page, step.placeholder, next_nonce);
    add_sources(policy, step.directive, nonces, step.hashes);
  }
  return {std::move(page), policy.render()};
}

}  // namespace veloro::csp
