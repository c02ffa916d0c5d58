/*
 * Converts replies and plain answers into scheme responses, all of them built by one helper that
 * adds the shared cross-origin headers. A failed command is still status 200: the page tells
 * failure from success by the Veloro-Response header, not by the status.
 */
#include "ipc/reply/main_road_response.hpp"

#include "ipc/reply/replies.hpp"

namespace veloro::ipc {

namespace {

runtime::SchemeResponse response(uint16_t status, runtime::Headers headers, Bytes body) {
  headers.emplace_back("Access-Control-Allow-Origin", "*");
  headers.emplace_back("Access-Control-Expose-Headers", "Veloro-Response");
  return runtime::SchemeResponse{status, std::move(headers), std::move(body)};
}

Bytes bytes_of(std::string text) { return Bytes(text.begin(), text.end()); }

}  // namespace

runtime::SchemeResponse reply_response(CallReply reply) {
  if (auto* failed = std::get_if<CallFailure>(&reply)) {
    return response(200, {{"Veloro-Response", "error"}, {"Content-Type", "application/json"}},
                    bytes_of(json_text(failed->value)));
  }
  ReplyBody& body = std::get<CallSuccess>(reply).body;
  if (auto* json = std::get_if<JsonText>(&body)) {
    // JSON text is sent as it stands, without being parsed or checked again.
    return response(200, {{"Veloro-Response", "ok"}, {"Content-Type", "application/json"}},
                    bytes_of(std::move(json->text)));
  }
  return response(200, {{"Veloro-Response", "ok"}, {"Content-Type", "application/octet-stream"}},
                  std::move(std::get<Bytes>(body)));
}

// Carries no Veloro-Response header, so a page can tell such an answer from a command's reply.
runtime::SchemeResponse text_response(uint16_t status, std::string text) {
  return response(status, {{"Content-Type", "text/plain"}}, bytes_of(std::move(text)));
}

runtime::SchemeResponse preflight_response() { return response(200, {{"Access-Control-Allow-Headers", "*"}}, {}); }

}  // namespace veloro::ipc
