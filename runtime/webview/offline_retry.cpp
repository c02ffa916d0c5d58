/*
 * Keeps retrying an address while its offline page is shown. offline_page_loading() records the
 * address, the commit that follows starts the timer, and each retry that fails comes back through
 * swallow_failure(), which sets the next delay. A commit that is not the offline page's own clears
 * everything through stop(). The flags keep a second retry from starting while one is in flight or
 * the offline page is still loading.
 */
#include "runtime/webview/offline_retry.hpp"

#include "runtime/glib/c_callback_guard.hpp"

#include <algorithm>

namespace veloro::runtime {

OfflineRetry::OfflineRetry(WebKitWebView* view, RetrySchedule schedule) : view_(view), schedule_(std::move(schedule)) {
  // schedule_next() subtracts one from the size, which would wrap around on an empty list.
  if (schedule_.delays.empty()) schedule_.delays.push_back(std::chrono::seconds(60));
  // The default monitor lives for the whole process; the connection goes with this object.
  network_ = glib::connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK((glib::guarded_callback<"network-changed", &on_network_changed>)), this);
  map_ = glib::connect(view, "map", G_CALLBACK((glib::guarded_callback<"map", &on_map>)), this);
  unmap_ = glib::connect(view, "unmap", G_CALLBACK((glib::guarded_callback<"unmap", &on_unmap>)), this);
}

void OfflineRetry::offline_page_loading(const std::string& url) {
  stop();
  url_ = url;
  offline_commit_expected_ = true;
}

bool OfflineRetry::swallow_failure(const std::string& url) {
  if (!url_ || *url_ != url || offline_commit_expected_) return false;
  in_flight_ = false;
  schedule_next();
  return true;
}

void OfflineRetry::committed() {
  if (offline_commit_expected_) {
    // The offline page itself: the backoff starts now.
    offline_commit_expected_ = false;
    attempt_ = 0;
    schedule_next();
    return;
  }
  stop();
}

void OfflineRetry::stop() {
  url_.reset();
  offline_commit_expected_ = false;
  in_flight_ = false;
  attempt_ = 0;
  timer_.cancel();
}

void OfflineRetry::schedule_next() {
  // While unmapped no timer is set; on_map() calls this again later.
  if (!url_ || !mapped()) return;
  // The last delay repeats: with three delays, attempts 0, 1 and 2 use their own and attempt 5
  // uses index 2.
  std::size_t index = std::min(attempt_, schedule_.delays.size() - 1);
  timer_.start(schedule_.delays[index], [this] { retry_now(); });
}

void OfflineRetry::retry_now() {
  if (!url_ || in_flight_ || offline_commit_expected_ || !mapped()) return;
  timer_.cancel();
  in_flight_ = true;
  ++attempt_;
  // A copy, so the address stays valid if url_ is reset during the calls below.
  std::string url = *url_;
  if (schedule_.on_retry) schedule_.on_retry(url);
  webkit_web_view_load_uri(view_, url.c_str());
}

bool OfflineRetry::mapped() const { return gtk_widget_get_mapped(GTK_WIDGET(view_)); }

void OfflineRetry::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  if (available) static_cast<OfflineRetry*>(data)->retry_now();
}

void OfflineRetry::on_map(GtkWidget*, gpointer data) {
  // Shown again: the backoff resumes where it was.
  auto* self = static_cast<OfflineRetry*>(data);
  if (!self->in_flight_ && !self->offline_commit_expected_ && !self->timer_.pending()) self->schedule_next();
}

void OfflineRetry::on_unmap(GtkWidget*, gpointer data) { static_cast<OfflineRetry*>(data)->timer_.cancel(); }

}  // namespace veloro::runtime
