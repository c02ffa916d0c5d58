// The compiled-in asset store: a table sorted by key at build time.
#include <algorithm>

#include "core/assets/asset_store.hpp"

namespace veloro {

std::optional<std::vector<uint8_t>> EmbeddedAssetStore::get(std::string_view key) const {
  // The generator sorts entries by key bytes, the order string_view compares in.
  auto found = std::lower_bound(assets_.begin(), assets_.end(), key,
                                [](const EmbeddedAsset& asset, std::string_view wanted) { return asset.key < wanted; });
  if (found == assets_.end() || found->key != key) return std::nullopt;
  return brotli_decompress(found->data);
}

std::vector<std::pair<std::string_view, std::span<const uint8_t>>> EmbeddedAssetStore::iter() const {
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> entries;
  entries.reserve(assets_.size());
  for (const auto& asset : assets_) entries.emplace_back(asset.key, asset.data);
  return entries;
}

std::vector<CspHash> EmbeddedAssetStore::csp_hashes(std::string_view key) const {
  std::vector<CspHash> result;
  for (const auto& hash : hashes_) {
    if (hash.key.empty()) result.push_back({hash.kind, std::string(hash.value)});
  }
  if (key.empty()) return result;  // an empty key names no asset, only the global entries
  for (const auto& hash : hashes_) {
    if (hash.key == key) result.push_back({hash.kind, std::string(hash.value)});
  }
  return result;
}

}  // namespace veloro
