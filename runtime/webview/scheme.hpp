#pragma once
// Custom URI scheme requests and the responder that answers them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veloro::runtime {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
  std::string method = "GET";
  std::string uri;
  Headers headers;
  std::vector<uint8_t> body;  // empty when the scheme's body gate kept it unread

  // The first value of header `name`, compared without regard to case.
  const std::string* header(std::string_view name) const;
};

struct SchemeResponse {
  uint16_t status = 200;
  Headers headers;
  std::vector<uint8_t> body;
};

// Answers one request exactly once, from any thread; the answer is finished
// on the main context. Dropping a responder unanswered finishes the request
// with an error so WebKit never waits forever.
class SchemeResponder {
 public:
  using Finish = std::move_only_function<void(SchemeResponse)>;
  explicit SchemeResponder(Finish finish) : finish_(std::make_unique<Finish>(std::move(finish))) {}
  SchemeResponder(SchemeResponder&&) noexcept = default;
  SchemeResponder& operator=(SchemeResponder&&) noexcept = default;
  ~SchemeResponder();

  void respond(SchemeResponse response);
  // Makes the answer given if this responder is dropped unanswered (a
  // handler that threw, a call dropped), instead of a bare 500: a scheme that
  // answers pages across origins sets one with its CORS headers. It is made
  // only when needed, so that the usual, answered request never builds it.
  using MakeResponse = SchemeResponse (*)();
  void set_unanswered_response(MakeResponse make) { unanswered_ = make; }

 private:
  std::unique_ptr<Finish> finish_;
  MakeResponse unanswered_ = nullptr;
};

// Decides from a request's method, address and headers alone (its body is
// still unread and empty) whether the body is read. WebKitGTK ends the whole
// program when asked for a body that refers to a Blob (from a worker, which
// no page script can guard), so a scheme that can tell its trusted requests
// from the rest reads only theirs. Main thread.
using BodyGate = std::function<bool(const SchemeRequest& head)>;

// A scheme handler: the webview's id string (its label), the request and the responder.
using SchemeHandler = std::function<void(const std::string& webview_id, SchemeRequest request, SchemeResponder responder)>;

}  // namespace veloro::runtime
