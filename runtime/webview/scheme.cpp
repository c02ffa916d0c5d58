#include "runtime/webview/scheme.hpp"

#include <strings.h>

#include "runtime/glib/c_callback_guard.hpp"

namespace veloro::runtime {

const std::string* SchemeRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return &value;
  }
  return nullptr;
}

SchemeResponder::~SchemeResponder() {
  if (!finish_) return;
  glib::guard("unanswered scheme request", [&] {
    SchemeResponse failure;
    failure.status = 500;
    if (unanswered_) failure = unanswered_();
    (*finish_)(std::move(failure));
  });
}

void SchemeResponder::respond(SchemeResponse response) {
  if (!finish_) return;
  // Emptying finish_ before the call makes a second respond() and the destructor do nothing.
  auto finish = std::move(finish_);
  (*finish)(std::move(response));
}

}  // namespace veloro::runtime
