#pragma once
// One call from a page, its payload, its reply, and the resolver through
// which a command answers it exactly once.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/window/window.hpp"
#include "runtime/webview/scheme.hpp"

namespace veloro {

struct CommandGrant;

namespace ipc {

using Bytes = std::vector<uint8_t>;

// The payload of a call: parsed JSON, or raw bytes.
using CallBody = std::variant<nlohmann::json, Bytes>;

// A successful reply's body: serialised JSON text, or raw bytes.
struct JsonText {
  std::string text;
};
using ReplyBody = std::variant<JsonText, Bytes>;

struct CallSuccess {
  ReplyBody body;
};
struct CallFailure {
  nlohmann::json value;  // framework failures carry their message as a JSON string
};
using CallReply = std::variant<CallSuccess, CallFailure>;

struct CallRequest {
  std::string command;  // the full command string
  uint32_t callback = 0;
  uint32_t error = 0;
  CallBody body;
  runtime::Headers headers;
  std::string page_url;
  std::string invoke_key;

  const std::string* header(std::string_view name) const;
};

// A road's way of delivering the one reply of a call.
using Responder = std::move_only_function<void(const Webview& webview, const std::string& command, CallReply reply,
                                               uint32_t callback, uint32_t error)>;

// Answers a call once, from any thread. A second answer is a broken
// invariant ("resolver consumed"). A call whose last resolver goes away
// unanswered (a command that kept it to answer later and then failed, or
// dropped it) is rejected then, so the page's promise never hangs.
class CallResolver {
 public:
  CallResolver(Webview webview, std::string command, uint32_t callback, uint32_t error, Responder responder);

  void respond(CallReply reply) const;
  void resolve(const nlohmann::json& value) const;
  void resolve_raw(Bytes bytes) const;
  void reject(const nlohmann::json& value) const;
  void reject(const Error& error) const { reject(nlohmann::json(error.message())); }
  // Rejects unless the call was already answered; true when this answered it.
  bool reject_if_unanswered(const nlohmann::json& value) const;
  template <class T>
  void respond_result(const Result<T>& result) const {
    if (!result) return reject(result.error());
    if constexpr (std::is_void_v<T>) {
      resolve(nullptr);
    } else {
      resolve(nlohmann::json(*result));
    }
  }

  const Webview& webview() const { return state_->webview; }
  const std::string& command() const { return state_->command; }
  uint32_t callback() const { return state_->callback; }
  uint32_t error() const { return state_->error; }

 private:
  struct State {
    State(Webview webview, std::string command, uint32_t callback, uint32_t error)
        : webview(std::move(webview)), command(std::move(command)), callback(callback), error(error) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();
    Webview webview;
    std::string command;
    uint32_t callback;
    uint32_t error;
    std::mutex mutex;
    std::optional<Responder> responder;
  };
  std::shared_ptr<State> state_;
};

}  // namespace ipc

// What a command handler receives.
class CommandCall {
 public:
  CommandCall(Webview webview, std::string command, ipc::CallBody body, runtime::Headers headers,
              std::shared_ptr<const std::vector<CommandGrant>> grants, ipc::CallResolver resolver)
      : webview_(std::move(webview)),
        command_(std::move(command)),
        body_(std::move(body)),
        headers_(std::move(headers)),
        grants_(std::move(grants)),
        resolver_(std::move(resolver)) {}

  const Webview& webview() const { return webview_; }
  // For plugin commands the part after the vertical bar, otherwise the whole string.
  const std::string& command() const { return command_; }
  void set_command(std::string command) { command_ = std::move(command); }
  const ipc::CallBody& body() const { return body_; }
  const runtime::Headers& headers() const { return headers_; }
  const std::string* header(std::string_view name) const;
  // The grants that allowed the call, or null when no check applied.
  const std::shared_ptr<const std::vector<CommandGrant>>& grants() const { return grants_; }
  const ipc::CallResolver& resolver() const { return resolver_; }

 private:
  Webview webview_;
  std::string command_;
  ipc::CallBody body_;
  runtime::Headers headers_;
  std::shared_ptr<const std::vector<CommandGrant>> grants_;
  ipc::CallResolver resolver_;
};

}  // namespace veloro
