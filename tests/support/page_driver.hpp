#pragma once
// Drives a real page from a thread other than the loop's: evaluates a script
// and waits for its value, waits until an expression reads a value, and runs
// an async function body and waits for what it returns. Every wait is bounded.
#include <chrono>
#include <optional>
#include <string>

#include "runtime/webview/webview_dispatcher.hpp"

namespace veloro::test {

class LivePage {
 public:
  explicit LivePage(runtime::WebviewDispatcher webview) : webview_(std::move(webview)) {}

  const runtime::WebviewDispatcher& webview() const { return webview_; }

  // The JSON text of the script's value, or nothing when it gave none within `timeout`.
  std::optional<std::string> evaluate(std::string script,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // Whether `expression` came to read `json` (its JSON text) within `timeout`.
  bool wait_until_reads(const std::string& expression, const std::string& json,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

  // What the body of an async function returns: a string as it is, anything
  // else as JSON text; "threw <error>" when it throws, "timed out" when it
  // has not settled within `timeout`.
  std::string run_async(const std::string& body, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

 private:
  runtime::WebviewDispatcher webview_;
};

}  // namespace veloro::test
