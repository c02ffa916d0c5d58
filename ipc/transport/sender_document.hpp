#pragma once
// Whether a script message may speak for the document the webview shows.
// WebKit delivers a message after the fact: the document that posted it may
// already have been replaced by the one a navigation brought in. The bridge
// writes its document's address into each message; the message counts only
// while that address has the origin of the document last committed. Pure.
#include <string_view>

namespace veloro::ipc {

// True when both are absolute URLs of one origin (scheme, host and port). A
// URL that cannot be read matches nothing.
bool same_origin(std::string_view sender_url, std::string_view committed_url);

}  // namespace veloro::ipc
