// Downloads started by a webview: the core decides where they go (or
// cancels them) and hears how they ended.
#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/webview/download_path.hpp"
#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

namespace {

// Lives on the download object: the hooks are copied so that a download
// that outlives its webview still reports to the core.
struct DownloadReport {
  std::string url;
  std::optional<std::string> destination;
  std::function<bool(const std::string&, std::string&)> started;
  std::function<void(const std::string&, std::optional<std::string>, bool)> finished;
  bool reported = false;  // WebKit sends "finished" after "failed" too: report once
};

std::string download_url(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& report = *static_cast<DownloadReport*>(data);
  std::string path = suggested_download_path(report.url, suggested ? suggested : "");
  if (report.started && !report.started(report.url, path)) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The 4.1 API takes the destination as a file URI.
  glib::GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, uri.get());
  report.destination = path;
  return TRUE;
}

void report_end(DownloadReport& report, bool success) {
  if (report.reported) return;
  report.reported = true;
  if (report.finished) report.finished(report.url, report.destination, success);
}

void on_failed(WebKitDownload*, GError*, gpointer data) { report_end(*static_cast<DownloadReport*>(data), false); }
void on_finished(WebKitDownload*, gpointer data) { report_end(*static_cast<DownloadReport*>(data), true); }

}  // namespace

void NativeWebview::connect_downloads() {
  if (!attributes_.download_started && !attributes_.download_finished) return;
  connect(setup_.context.get(), "download-started", G_CALLBACK((glib::guarded_callback<"download-started", &on_download_started>)));
}

void NativeWebview::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  // The context is shared: each webview takes its own downloads only.
  if (webkit_download_get_web_view(download) != self->webview()) return;
  auto* report = new DownloadReport{download_url(download), std::nullopt, self->attributes_.download_started,
                                    self->attributes_.download_finished};
  g_object_set_data_full(G_OBJECT(download), "veloro-download-report", report,
                         [](gpointer data) { delete static_cast<DownloadReport*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK((glib::guarded_callback<"decide-destination", &on_decide_destination>)), report);
  g_signal_connect(download, "failed", G_CALLBACK((glib::guarded_callback<"failed", &on_failed>)), report);
  g_signal_connect(download, "finished", G_CALLBACK((glib::guarded_callback<"finished", &on_finished>)), report);
}

}  // namespace veloro::runtime
