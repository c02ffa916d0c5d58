#pragma once
// Evaluation of the framework's own scripts (channel messages, events,
// replies): complete statements that are gathered with the others of the
// loop's turn into one evaluation, in order, one that throws not stopping
// the next. WebKit spends tens of microseconds on each evaluation, however
// small; a turn that sends ten thousand messages pays that once.
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/window/window.hpp"

namespace veloro {

// Asynchronous, like Webview::eval: success means queued.
Result<void> eval_coalesced(const Webview& webview, std::string script);

// The call `function(...arguments)` in the page, gathered the same way, where
// `function` is an expression naming a page function and `arguments` a JSON
// array text. Calls of one function in a row travel as data, which the page
// reads far faster than script. The caller vouches that the text is JSON
// and that it has no "__proto__" key (read as data, it would be an own key;
// written in script, it sets the prototype): see fits_call_arguments.
Result<void> eval_coalesced_call(const Webview& webview, std::string function, std::string arguments);

// Whether a value's JSON text can travel among call arguments: valid JSON
// with no "__proto__" key, spelt out or with escapes (any \u escape sends the
// value as script; they are rare in dumped JSON).
// `written`: the JSON library wrote the text, so it is JSON by construction
// and only the key checks run.
bool fits_call_arguments(std::string_view json_text, bool written = false);

}  // namespace veloro
