/*
 * Delivers the single reply of a call through a State that all copies of a resolver share.
 * Answering swaps the responder out of that state under its mutex, so the first caller gets it and
 * later ones find none. The resolve and reject methods end in respond, and the State destructor
 * sends a failure if the responder is still there.
 */
#include "ipc/call.hpp"

#include <strings.h>

#include "core/support/compact_json.hpp"
#include "runtime/fatal.hpp"
#include "runtime/glib/c_callback_guard.hpp"

namespace veloro {

namespace {
const std::string* find_header(const runtime::Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    // The sizes are compared first because strncasecmp looks at no more than the given length, so
    // a longer key that begins with the name would pass.
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return &value;
  }
  return nullptr;
}
}  // namespace

const std::string* ipc::CallRequest::header(std::string_view name) const { return find_header(headers, name); }
const std::string* CommandCall::header(std::string_view name) const { return find_header(headers_, name); }

namespace ipc {

CallResolver::CallResolver(Webview webview, std::string command, uint32_t callback, uint32_t error,
                           Responder responder)
    : state_(std::make_shared<State>(std::move(webview), std::move(command), callback, error)) {
  state_->responder = std::move(responder);
}

CallResolver::State::~State() {
  if (!responder) return;
  // An exception that left a destructor would end the program, so a failing responder is only
  // logged.
  try {
    (*responder)(webview, command, CallFailure{nlohmann::json("command " + command + " ended without an answer")},
                 callback, error);
  } catch (...) {
    glib::log_caught("unanswered call " + command, glib::describe_current_exception());
  }
}

bool CallResolver::reject_if_unanswered(const nlohmann::json& value) const {
  std::optional<Responder> responder;
  {
    std::lock_guard lock(state_->mutex);
    // Swapped out under the lock but called after it is released, so a responder that reaches this
    // resolver again does not deadlock.
    responder.swap(state_->responder);
  }
  if (!responder) return false;
  (*responder)(state_->webview, state_->command, CallFailure{value}, state_->callback, state_->error);
  return true;
}

void CallResolver::respond(CallReply reply) const {
  std::optional<Responder> responder;
  {
    std::lock_guard lock(state_->mutex);
    responder.swap(state_->responder);
  }
  if (!responder) fatal("resolver consumed");
  (*responder)(state_->webview, state_->command, std::move(reply), state_->callback, state_->error);
}

void CallResolver::resolve(const nlohmann::json& value) const {
  respond(CallSuccess{JsonText{compact_json(value)}});
}

void CallResolver::resolve_raw(Bytes bytes) const { respond(CallSuccess{std::move(bytes)}); }

void CallResolver::reject(const nlohmann::json& value) const { respond(CallFailure{value}); }

}  // namespace ipc
}  // namespace veloro
