#include "ipc/authority/origin.hpp"

#include "runtime/url/web_url.hpp"

namespace veloro::ipc {

using runtime::WebUrl;
using runtime::parse_web_url;

CallOrigin classify_page_url(std::string_view page_url, std::string_view base_url,
                             const std::function<bool(const std::string& scheme)>& is_custom_scheme) {
  auto page = parse_web_url(page_url);
  if (!page) return CallOrigin::remote_page(std::string(page_url));

  static const WebUrl protocol = *parse_web_url(kProtocolUrl);
  if (page->scheme == protocol.scheme && page->host == protocol.host) return CallOrigin::local();

  // A relative reference from the base can only be written to a URL of the
  // same scheme, host and port, and only from a base that has a hierarchy.
  if (auto base = parse_web_url(base_url); base && !base->opaque_path && page->scheme == base->scheme &&
                                           page->host == base->host && page->port == base->port) {
    return CallOrigin::local();
  }

  if (is_custom_scheme && is_custom_scheme(page->scheme)) return CallOrigin::local();
  return CallOrigin::remote_page(std::string(page_url));
}

}  // namespace veloro::ipc
