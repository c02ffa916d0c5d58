#pragma once
// Embedding of the frontend directory: every file, Brotli-compressed.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/context/declaration.hpp"

namespace veloro::context_generator {

// Brotli quality of embedded assets: the best, since compression runs once at build time.
inline constexpr int kBrotliQuality = 11;

std::expected<std::vector<uint8_t>, std::string> brotli_compress(const std::vector<uint8_t>& bytes);

// Every regular file under `root`, keyed "/" + its relative path with '/'
// separators, sorted by key, each HTML page with the hashes of its inline
// scripts and styles. Directories read are added to `inputs`.
std::expected<std::vector<CompressedAsset>, std::string> embed_directory(const std::filesystem::path& root,
                                                                         std::vector<std::filesystem::path>& inputs);

}  // namespace veloro::context_generator
