#pragma once
// Content security policies of HTML assets: reading the configured policy,
// putting nonces in place of the page's placeholders and adding them, with
// the build step's hashes, to "script-src" and "style-src".
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/assets/asset_store.hpp"
#include "core/config/config.hpp"

namespace veloro::csp {

inline constexpr std::string_view kScriptNoncePlaceholder = "__VELORO_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__VELORO_STYLE_NONCE__";

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

// Directives in the order they were written, each name once.
class Policy {
 public:
  // A policy text: pieces separated by ";", each a directive name followed by
  // its sources, separated by blanks. Empty pieces are skipped; a later piece
  // with the same name replaces the earlier one's sources.
  static Policy parse(std::string_view text);
  static Policy from_config(const config::Csp& csp);

  const std::vector<Directive>& directives() const { return directives_; }
  const Directive* find(std::string_view name) const;
  // The directive, appended with no sources when missing.
  Directive& find_or_insert(std::string_view name);

  // "name source source; name source": each source re-split at blanks and
  // joined with single blanks; a directive without sources is its name alone.
  std::string render() const;

 private:
  std::vector<Directive> directives_;
};

// A nonce as written in the page and the policy: a decimal number.
using NonceSource = std::function<uint64_t()>;
// 8 bytes from the operating system's random source; its failure is fatal
// ("failed to get random bytes").
uint64_t os_nonce();

// Whether `cspModificationDisabled` leaves `directive` open to nonces and hashes.
bool modification_allowed(const std::variant<bool, std::vector<std::string>>& disabled, std::string_view directive);

// Replaces each `placeholder` of `page`, left to right, with a fresh nonce and
// returns the nonces in that order.
std::vector<std::string> replace_placeholders(std::string& page, std::string_view placeholder,
                                              const NonceSource& next_nonce);

// Adds "'self'" (when missing), the nonces and the hashes to `directive`,
// creating it; leaves the policy alone when there are neither.
void add_sources(Policy& policy, std::string_view directive, const std::vector<std::string>& nonces,
                 const std::vector<std::string>& hashes);

struct SecuredPage {
  std::string page;    // the page with its placeholders replaced
  std::string header;  // the value of "Content-Security-Policy"
};

// The whole policy step for an HTML page whose text is `page`: script nonces
// and hashes, then style nonces and hashes, as `disabled` allows.
SecuredPage secure_page(std::string page, const config::Csp& csp,
                        const std::variant<bool, std::vector<std::string>>& disabled,
                        const std::vector<CspHash>& hashes, const NonceSource& next_nonce = os_nonce);

}  // namespace veloro::csp
