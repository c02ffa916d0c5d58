// Scripts: the document-start user scripts, and evaluation with the list of
// scripts that wait for the first commit.
#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

namespace {

// window.ipc: the page's way to post a message to the "ipc" handler.
constexpr const char* kIpcBridge =
    "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: function(x) { "
    "window.webkit.messageHandlers['ipc'].postMessage(x) } }) })";

void add_script(WebKitUserContentManager* manager, const std::string& text, bool top_frame_only) {
  WebKitUserScript* script = webkit_user_script_new(
      text.c_str(), top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptCallback> callback(static_cast<ScriptCallback*>(data));
  glib::GErrorPtr error;
  auto value =
      glib::adopt_gobject(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, glib::GErrorOut(error)));
  std::string json;
  if (value) {
    glib::GCharPtr text(jsc_value_to_json(value.get(), 0));
    if (text) json = text.get();
  }
  (*callback)(std::move(json));
}

}  // namespace

void NativeWebview::add_user_scripts() {
  add_script(content_manager_.get(), kIpcBridge, true);
  for (const auto& script : attributes_.scripts) add_script(content_manager_.get(), script.text, script.main_frame_only);
}

void NativeWebview::evaluate_script(std::string script, ScriptCallback callback) {
  if (pending_scripts_) {
    pending_scripts_->push_back({std::move(script), std::move(callback)});
    return;
  }
  run_script_now(std::move(script), std::move(callback));
}

void NativeWebview::run_script_now(std::string script, ScriptCallback callback) {
  if (!alive()) return;
  // WebKit's successor of webkit_web_view_run_javascript: the same evaluation, with a plain JSCValue result.
  if (!callback) {
    webkit_web_view_evaluate_javascript(webview(), script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return;
  }
  webkit_web_view_evaluate_javascript(webview(), script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, on_evaluated, new ScriptCallback(std::move(callback)));
}

void NativeWebview::on_commit_runs_pending(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  if (event != WEBKIT_LOAD_COMMITTED || !self->pending_scripts_) return;
  auto pending = std::move(*self->pending_scripts_);
  self->pending_scripts_.reset();
  for (auto& script : pending) self->run_script_now(std::move(script.script), std::move(script.callback));
}

}  // namespace veloro::runtime
