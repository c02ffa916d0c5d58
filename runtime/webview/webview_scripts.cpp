// Scripts: the document-start user scripts, and evaluation with the list of
// scripts that wait for the first commit.
#include "runtime/glib/boxed_ptr.hpp"
#include "runtime/webview/native_webview.hpp"

#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/loop.hpp"
#include "runtime/text/single_quoted.hpp"

namespace veloro::runtime {

namespace {

constexpr size_t kMaxCoalescedBytes = 8u << 20;
constexpr gint64 kMaxCoalescingDelayUs = 20'000;

// window.ipc: the page's way to post a message to the "ipc" handler. The
// handler and its postMessage are taken at document start, before any page
// script: a page that later shadows window.webkit or replaces the handler's
// postMessage does not see what the bridge posts.
constexpr const char* kIpcBridge =
    ";(function () { const handler = window.webkit.messageHandlers['ipc']; const post = handler.postMessage; "
    "const apply = Reflect.apply; "
    "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: function(x) { "
    "apply(post, handler, [x]) } }) }) })()";

void add_script(WebKitUserContentManager* manager, const std::string& text, bool top_frame_only) {
  glib::BoxedPtr<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
      text.c_str(), top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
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

void NativeWebview::evaluate_coalesced(std::string script) {
  if (pending_scripts_) {
    pending_scripts_->push_back({std::move(script), nullptr, true});
    return;
  }
  close_call_run();
  coalesced_ += "try {\n";
  coalesced_ += script;
  coalesced_ += "\n} catch (e) {}\n";
  schedule_flush();
}

void NativeWebview::evaluate_coalesced_call(const std::string& function, std::string_view arguments) {
  if (pending_scripts_) {
    // Before the first commit the call waits as the statement it stands for.
    std::string statement = function + "(...";
    statement += arguments;
    statement += ")";
    pending_scripts_->push_back({std::move(statement), nullptr, true});
    return;
  }
  if (function != call_function_) {
    close_call_run();
    call_function_ = function;
  } else {
    call_arguments_ += ',';
  }
  call_arguments_ += arguments;
  schedule_flush();
}

// Writes the gathered calls as one statement that reads their arguments
// from a JSON string and makes each call in a try block of its own.
void NativeWebview::close_call_run() {
  if (call_function_.empty()) return;
  coalesced_ += "try {\n(function (calls) { for (let k = 0; k < calls.length; k++) try { ";
  coalesced_ += call_function_;
  coalesced_ += "(...calls[k]) } catch (e) {} })(JSON.parse('[";
  append_single_quoted(coalesced_, call_arguments_);
  coalesced_ += "]'))\n} catch (e) {}\n";
  call_function_.clear();
  call_arguments_.clear();
}

void NativeWebview::schedule_flush() {
  // A very long turn is cut into several evaluations.
  if (coalesced_.size() + call_arguments_.size() > kMaxCoalescedBytes) flush_coalesced();
  if (flush_scheduled_) return;
  flush_scheduled_ = true;
  struct Flush {
    std::weak_ptr<NativeWebview> webview;
    gint64 since = g_get_monotonic_time();
  };
  // Ahead of the loop's ordinary sources, so that a lone script runs as soon
  // as the dispatch that sent it has ended; while the turn's queued messages
  // are still coming, it waits among them at the default priority.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        return glib::guard("coalesced scripts", [&]() -> gboolean {
          auto* flush = static_cast<Flush*>(data);
          auto self = flush->webview.lock();
          if (!self) return G_SOURCE_REMOVE;
          // The rest of the turn's messages first: they may add more. Not
          // inside a nested wait (the queue is not drained there), and never
          // for longer than a moment.
          if (loop_has_queued_events() && g_main_depth() <= 1 &&
              g_get_monotonic_time() - flush->since < kMaxCoalescingDelayUs) {
            g_source_set_priority(g_main_current_source(), G_PRIORITY_DEFAULT);
            return G_SOURCE_CONTINUE;
          }
          self->flush_scheduled_ = false;
          self->flush_coalesced();
          return G_SOURCE_REMOVE;
        });
      },
      new Flush{weak_from_this()}, [](gpointer data) { delete static_cast<Flush*>(data); });
}

void NativeWebview::flush_coalesced() {
  close_call_run();
  if (coalesced_.empty()) return;
  std::string script = std::exchange(coalesced_, {});
  if (!alive()) return;
  webkit_web_view_evaluate_javascript(webview(), script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void NativeWebview::run_script_now(std::string script, ScriptCallback callback) {
  if (!alive()) return;
  flush_coalesced();  // what was sent before runs before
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
  for (auto& script : pending) {
    if (script.coalesced) {
      self->evaluate_coalesced(std::move(script.script));
    } else {
      self->run_script_now(std::move(script.script), std::move(script.callback));
    }
  }
}

}  // namespace veloro::runtime
