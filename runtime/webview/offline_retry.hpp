#pragma once
// Retrying the address an offline page stands in for.
//
// While the offline page is shown for an address, the address is loaded
// again: at once when the system's network monitor reports the network
// available, otherwise on a backoff. A retry is an ordinary load in the
// webview: WebKit keeps the offline page on screen until the new page
// commits, and a retry that fails again for lack of network is swallowed, so
// the offline page stays as it is (no flicker, no reload of its own). Any
// other commit (the real page, WebKit's error page for a TLS failure, a page
// the user navigated to) ends the retries. Nothing is retried while the
// webview is not mapped (its window hidden); mapped again, the backoff resumes.
//
// Main thread only. Owned by its webview: timers and signal connections go
// with it.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "runtime/glib/signal_connection.hpp"
#include "runtime/glib/timeout_source.hpp"
#include "runtime/webview/webview_attributes.hpp"

namespace veloro::runtime {

class OfflineRetry {
 public:
  OfflineRetry(WebKitWebView* view, RetrySchedule schedule);
  OfflineRetry(const OfflineRetry&) = delete;
  OfflineRetry& operator=(const OfflineRetry&) = delete;

  // The offline page is being loaded in place of `url`.
  void offline_page_loading(const std::string& url);
  // A load of `url` failed for lack of network. True when it was a retry of
  // the address the offline page stands for: the caller leaves the page as it is.
  bool swallow_failure(const std::string& url);
  // A main-frame load committed.
  void committed();

 private:
  void stop();
  void schedule_next();
  void retry_now();
  bool mapped() const;
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
  static void on_map(GtkWidget*, gpointer self);
  static void on_unmap(GtkWidget*, gpointer self);

  WebKitWebView* view_;  // not owned: the webview owns this object
  RetrySchedule schedule_;
  std::optional<std::string> url_;   // the address the offline page stands for
  bool offline_commit_expected_ = false;
  bool in_flight_ = false;
  std::size_t attempt_ = 0;
  glib::TimeoutSource timer_;
  // Last members: disconnected first.
  glib::SignalConnection network_;
  glib::SignalConnection map_;
  glib::SignalConnection unmap_;
};

}  // namespace veloro::runtime
