#pragma once
// Where a download is offered to go before the core decides.
#include <string>

namespace veloro::runtime {

// A file name for the download of `uri`: the last path segment of the URI,
// percent-decoded, without query or fragment; for "data:" URIs (which have
// no path to speak of) and URIs without a usable segment, WebKit's
// `suggested` name, then "download". Never a path: separators and "."/".."
// are not returned. Pure.
std::string download_file_name(const std::string& uri, const std::string& suggested);

// The user's download directory joined with the file name.
std::string suggested_download_path(const std::string& uri, const std::string& suggested);

}  // namespace veloro::runtime
