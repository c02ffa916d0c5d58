/*
 * Builds the opener's refusal and conversion errors, so that URL and path refusals share one
 * wording.
 */
#include "plugins/opener/opener_errors.hpp"

namespace veloro::plugins::opener {

namespace {
// "viewer" gives " with viewer"; without a program the suffix is empty and the message ends at the
// target.
std::string with_suffix(const std::optional<std::string>& with) { return with ? " with " + *with : ""; }
}  // namespace

Error forbidden_url(const std::string& url, const std::optional<std::string>& with) {
  return Error::anyhow("Not allowed to open url " + url + with_suffix(with));
}

Error forbidden_path(const std::string& path, const std::optional<std::string>& with) {
  return Error::anyhow("Not allowed to open path " + path + with_suffix(with));
}

Error failed_to_convert_path_to_file_url() { return Error::anyhow("Failed to convert path to file:// url"); }

}  // namespace veloro::plugins::opener
