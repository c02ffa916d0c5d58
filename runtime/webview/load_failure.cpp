#include "runtime/webview/load_failure.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace veloro::runtime {

bool is_network_failure(GQuark domain, int code) {
  // Measured on WebKitGTK 2.50: an unresolvable host fails with
  // G_RESOLVER_ERROR_NOT_FOUND, a closed loopback port with
  // G_IO_ERROR_CONNECTION_REFUSED. The neighbours of those codes are the
  // same situation reached another way (no route, a timeout).
  if (domain == G_RESOLVER_ERROR) {
    return code == G_RESOLVER_ERROR_NOT_FOUND || code == G_RESOLVER_ERROR_TEMPORARY_FAILURE;
  }
  if (domain == G_IO_ERROR) {
    switch (code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_HOST_NOT_FOUND:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_TIMED_OUT:
        return true;
      default:
        return false;
    }
  }
  if (domain == WEBKIT_NETWORK_ERROR) return code == WEBKIT_NETWORK_ERROR_TRANSPORT;
  return false;
}

}  // namespace veloro::runtime
