#include "support/page_driver.hpp"

#include <atomic>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>

#include "support/scenario.hpp"

namespace veloro::test {

using namespace std::chrono_literals;

std::optional<std::string> LivePage::evaluate(std::string script, std::chrono::milliseconds timeout) const {
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  auto sent = webview_.evaluate_script_with_callback(
      std::move(script), [promise](std::string json) { promise->set_value(std::move(json)); });
  if (!sent || future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
  return future.get();
}

bool LivePage::wait_until_reads(const std::string& expression, const std::string& json,
                                std::chrono::milliseconds timeout) const {
  return wait_for_condition([&] { return evaluate(expression, 2s).value_or("") == json; }, timeout);
}

std::string LivePage::run_async(const std::string& body, std::chrono::milliseconds timeout) const {
  // Each call settles into a slot of its own, so that calls never read each other's answers.
  static std::atomic<int> counter{0};
  std::string slot = "window.__veloroTestResults[" + std::to_string(counter++) + "]";
  evaluate("window.__veloroTestResults = window.__veloroTestResults || {}; (async () => {" + body +
           "})().then(v => " + slot + " = JSON.stringify(v === undefined ? null : v), e => " + slot +
           " = JSON.stringify('threw ' + e)); 0");
  std::optional<std::string> answer;
  wait_for_condition(
      [&] {
        auto value = evaluate(slot + " === undefined ? null : " + slot, 5s);
        if (value && *value != "null" && !value->empty()) answer = *value;
        return answer.has_value();
      },
      timeout);
  if (!answer) return "timed out";
  // The slot holds the JSON text of the value, and the evaluation hands that
  // text back as a JSON string: unwrap both layers.
  auto text = nlohmann::json::parse(*answer, nullptr, false);
  if (!text.is_string()) return *answer;
  auto value = nlohmann::json::parse(text.get<std::string>(), nullptr, false);
  return value.is_string() ? value.get<std::string>() : text.get<std::string>();
}

}  // namespace veloro::test
