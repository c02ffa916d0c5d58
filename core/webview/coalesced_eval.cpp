/*
 * Queues page function calls whose arguments travel as data, and tests whether a JSON text
 * qualifies for that route.
 */
#include "core/webview/coalesced_eval.hpp"

#include <nlohmann/json.hpp>

#include "runtime/webview/webview_dispatcher.hpp"

namespace veloro {

Result<void> eval_coalesced_call(const Webview& webview, std::string function, std::string arguments) {
  auto evaluated = webview.dispatcher().act(
      [function = std::move(function), arguments = std::move(arguments)](runtime::WindowRecord&,
                                                                            runtime::WebviewRecord& record) {
        record.webview->evaluate_coalesced_call(function, arguments);
      });
  if (!evaluated) return std::unexpected(Error::runtime(evaluated.error()));
  return {};
}

bool fits_call_arguments(std::string_view json_text, bool written) {
  return json_text.find("__proto__") == std::string_view::npos && json_text.find("\\u") == std::string_view::npos &&
         (written || nlohmann::json::accept(json_text));
}

}  // namespace veloro
