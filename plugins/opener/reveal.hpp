#pragma once
// Shows files in the desktop's file manager.
#include <string>
#include <vector>

#include "core/error.hpp"

namespace veloro::plugins::opener {

// Every path as a file:// URL; a relative path fails with
// "Failed to convert path to file:// url".
Result<std::vector<std::string>> file_urls(const std::vector<std::string>& paths);

// Asks the file manager (org.freedesktop.FileManager1 ShowItems) on the
// session bus to show the items; when that fails and there is an item, asks
// the desktop portal (OpenURI.OpenDirectory) to open the folder of the first
// one, handing it a descriptor opened on that path. Blocks on a private bus
// connection of its own: for worker threads, never the main thread.
Result<void> reveal_items(const std::vector<std::string>& paths);

}  // namespace veloro::plugins::opener
