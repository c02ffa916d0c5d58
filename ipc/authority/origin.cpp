#include "ipc/authority/origin.hpp"

#include "runtime/text/recent_results.hpp"
#include "runtime/url/web_url.hpp"

namespace veloro::ipc {

using runtime::WebUrl;
using runtime::parse_web_url;

namespace {

using ParsedUrl = std::expected<WebUrl, std::string>;

// Every call names its page's origin, and the app's address is the same for
// all of them: each is parsed once while it keeps coming.
std::shared_ptr<const ParsedUrl> parsed(std::string_view url) {
  thread_local runtime::RecentResults<ParsedUrl> recent;
  return recent.get(url, [](std::string_view text) { return parse_web_url(text); });
}

}  // namespace

CallOrigin classify_page_url(std::string_view page_url, std::string_view base_url,
                             const std::function<bool(const std::string& scheme)>& is_custom_scheme) {
  const auto page_result = parsed(page_url);
  const ParsedUrl& page = *page_result;
  if (!page) return CallOrigin::remote_page(std::string(page_url));

  static const WebUrl protocol = *parse_web_url(kProtocolUrl);
  if (page->scheme == protocol.scheme && page->host == protocol.host) return CallOrigin::local();

  // A relative reference from the base can only be written to a URL of the
  // same scheme, host and port, and only from a base that has a hierarchy.
  const auto base_result = parsed(base_url);
  if (const ParsedUrl& base = *base_result; base && !base->opaque_path && page->scheme == base->scheme &&
                                           page->host == base->host && page->port == base->port) {
    return CallOrigin::local();
  }

  if (is_custom_scheme && is_custom_scheme(page->scheme)) return CallOrigin::local();
  return CallOrigin::remote_page(std::string(page_url));
}

}  // namespace veloro::ipc
