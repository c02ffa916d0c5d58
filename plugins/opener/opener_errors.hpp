#pragma once
// The opener's own failures. They travel as the framework's one error type;
// a page receives their message text.
#include <optional>
#include <string>

#include "core/error.hpp"

namespace veloro::plugins::opener {

// "Not allowed to open url <url>", then " with <program>" when one was named.
Error forbidden_url(const std::string& url, const std::optional<std::string>& with);
// "Not allowed to open path <path>", then " with <program>" likewise.
Error forbidden_path(const std::string& path, const std::optional<std::string>& with);
// A path that has no file:// form (a relative path).
Error failed_to_convert_path_to_file_url();

}  // namespace veloro::plugins::opener
