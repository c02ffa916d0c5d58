/*
 * Compares two parsed web URLs by scheme, host and port; paths and queries play no part.
 */
#include "ipc/transport/sender_document.hpp"

#include "runtime/url/web_url.hpp"

namespace veloro::ipc {

using runtime::parse_web_url;

bool same_origin(std::string_view sender_url, std::string_view committed_url) {
  auto sender = parse_web_url(sender_url);
  auto committed = parse_web_url(committed_url);
  // Two unreadable URLs do not match each other either.
  if (!sender || !committed) return false;
  return sender->scheme == committed->scheme && sender->host == committed->host && sender->port == committed->port;
}

}  // namespace veloro::ipc
