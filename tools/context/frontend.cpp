/*
 * Turns a directory tree into a list of compressed assets sorted by key. Each regular file is read
 * whole, compressed, and keyed by its path below the root; HTML pages are also hashed, from their
 * uncompressed bytes. The first file that cannot be read or compressed ends the walk with an error
 * naming it.
 */
#include "tools/context/frontend.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace veloro::context_generator {

namespace fs = std::filesystem;

std::expected<std::vector<uint8_t>, std::string> brotli_compress(const std::vector<uint8_t>& bytes) {
  // `size` goes in as the buffer's capacity and comes back as the number of bytes written, hence
  // the resize below. The floor of 64 keeps the buffer from being empty if the bound comes out as
  // 0.
  size_t size = std::max<size_t>(BrotliEncoderMaxCompressedSize(bytes.size()), 64);
  std::vector<uint8_t> compressed(size);
  if (!BrotliEncoderCompress(kBrotliQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(),
                             &size, compressed.data())) {
    return std::unexpected("Brotli compression failed");
  }
  compressed.resize(size);
  return compressed;
}

std::expected<std::vector<CompressedAsset>, std::string> embed_directory(const fs::path& root,
                                                                         std::vector<fs::path>& inputs) {
  std::error_code error;
  // With an error code this returns false instead of throwing, so a missing path and a plain file
  // both end here.
  if (!fs::is_directory(root, error)) {
    return std::unexpected("frontendDist directory `" + root.string() + "` does not exist");
  }
  inputs.push_back(root);
  std::vector<CompressedAsset> assets;
  fs::recursive_directory_iterator walk(root, fs::directory_options::follow_directory_symlink, error);
  for (fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
    const fs::path& path = walk->path();
    if (walk->is_directory(error)) {
      inputs.push_back(path);  // a file added here later must rebuild the context
      continue;
    }
    if (!walk->is_regular_file(error)) continue;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has failbit set without eofbit and is caught here; an empty
    // file passes.
    if (!in.good() && !in.eof()) return std::unexpected("cannot read `" + path.string() + "`");
    auto compressed = brotli_compress(bytes);
    if (!compressed) return std::unexpected(path.string() + ": " + compressed.error());
    // With root "dist", the file "dist/js/app.js" gets the key "/js/app.js".
    std::string key = "/" + fs::relative(path, root).generic_string();
    std::vector<InlineHash> hashes;
    if (key.ends_with(".html")) {
      hashes = inline_hashes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    assets.push_back({std::move(key), std::move(*compressed), std::move(hashes)});
    inputs.push_back(path);
  }
  // A failed increment also ends the loop, so only this check tells a broken listing from a
  // finished one.
  if (error) return std::unexpected("cannot list `" + root.string() + "`: " + error.message());
  // Keys compare as bytes, the order the store's binary search expects.
  std::sort(assets.begin(), assets.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return assets;
}

}  // namespace veloro::context_generator
