#pragma once
// Which failed page loads mean "the network is not there".
//
// Only those are offered to the application's offline page: a cancelled
// load (the user or a new navigation stopped it), a TLS failure or a server
// that answered with an error keep WebKit's own handling.
#include <glib.h>

namespace veloro::runtime {

// True for the errors WebKitGTK reports when a host cannot be reached: name
// resolution failures, refused connections, unreachable hosts or networks,
// timeouts and WebKit's own transport failure. Pure.
bool is_network_failure(GQuark domain, int code);

}  // namespace veloro::runtime
