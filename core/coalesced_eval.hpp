#pragma once
// Evaluation of the framework's own scripts (channel messages, events,
// replies): complete statements that are gathered with the others of the
// loop's turn into one evaluation, in order, one that throws not stopping
// the next. WebKit spends tens of microseconds on each evaluation, however
// small; a turn that sends ten thousand messages pays that once.
#include <string>

#include "core/error.hpp"
#include "core/window.hpp"

namespace veloro {

// Asynchronous, like Webview::eval: success means queued.
Result<void> eval_coalesced(const Webview& webview, std::string script);

}  // namespace veloro
