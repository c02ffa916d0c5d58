/*
 * Chooses where a download is saved: the name comes from the URL's last path segment, else from
 * the suggestion, else it is "download". A candidate that is unfit as a plain file name is reduced
 * to an empty string, which moves the choice on to the next one.
 */
#include "runtime/webview/download_path.hpp"

#include <glib.h>

#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::runtime {

namespace {

// A name that stays inside the directory it is joined to.
std::string usable(std::string name) {
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return {};
  if (name == "." || name == "..") return {};
  return name;
}

std::string last_segment(const std::string& uri) {
  std::string path = uri.substr(0, uri.find_first_of("?#"));
  auto scheme_end = path.find("://");
  if (scheme_end != std::string::npos) {
    auto path_start = path.find('/', scheme_end + 3);
    path = path_start == std::string::npos ? "" : path.substr(path_start);
  }
  auto slash = path.rfind('/');
  std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
  // Decoded before the check, so that a%2Fb is seen as a/b and refused. A malformed escape gives
  // null and so no name.
  glib::GCharPtr decoded(g_uri_unescape_string(segment.c_str(), nullptr));
  return decoded ? usable(decoded.get()) : std::string();
}

}  // namespace

std::string download_file_name(const std::string& uri, const std::string& suggested) {
  if (!uri.starts_with("data:")) {
    if (auto name = last_segment(uri); !name.empty()) return name;
  }
  if (auto name = usable(suggested); !name.empty()) return name;
  return "download";
}

std::string suggested_download_path(const std::string& uri, const std::string& suggested) {
  const char* directory = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  glib::GCharPtr fallback;
  if (!directory) {
    // The smart pointer outlives the borrowed directory pointer, which is still needed for the
    // join below.
    fallback.reset(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
    directory = fallback.get();
  }
  glib::GCharPtr path(g_build_filename(directory, download_file_name(uri, suggested).c_str(), nullptr));
  return path.get();
}

}  // namespace veloro::runtime
