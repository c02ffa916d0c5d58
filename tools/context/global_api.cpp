/*
 * Loads the scripts named in a comma-separated list of paths into the declaration, keeping the
 * list's order, which is the injection order. Each path also becomes an input.
 */
#include "tools/context/global_api.hpp"

#include <fstream>
#include <iterator>

namespace veloro::context_generator {

std::expected<void, std::string> load_global_api_scripts(const std::string& list, Declaration& declaration) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string path = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Going one past the end stops the loop: for "a,b" `start` runs 0, 2, 4. Empty entries, such
    // as a trailing comma leaves, are skipped.
    start = comma == std::string::npos ? list.size() + 1 : comma + 1;
    if (path.empty()) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot read the global API script " + path);
    declaration.global_api_scripts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    declaration.inputs.emplace_back(path);
  }
  return {};
}

}  // namespace veloro::context_generator
