#pragma once
// Asset stores made in a test: the real embedded store over contents the test
// compresses with Brotli, owning the bytes the store's tables point into.
#include <brotli/encode.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/assets/asset_store.hpp"

namespace veloro::test {

inline std::vector<uint8_t> brotli_compress(std::string_view input) {
  size_t size = BrotliEncoderMaxCompressedSize(input.size()) + 64;
  std::vector<uint8_t> output(size);
  if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                             reinterpret_cast<const uint8_t*>(input.data()), &size, output.data())) {
    return {};
  }
  output.resize(size);
  return output;
}

struct TestHash {
  std::string key;  // empty: a global hash
  CspHash::Kind kind;
  std::string value;
};

class TestAssetStore final : public AssetStore {
 public:
  // `files` maps keys to contents; the keys in `corrupt` get data that does
  // not decompress (their content cut short after compression).
  explicit TestAssetStore(const std::map<std::string, std::string>& files, std::vector<TestHash> hashes = {},
                          const std::set<std::string>& corrupt = {})
      : hashes_(std::move(hashes)) {
    keys_.reserve(files.size());
    data_.reserve(files.size());
    for (const auto& [key, content] : files) {  // std::map: sorted by key bytes, as the store needs
      keys_.push_back(key);
      data_.push_back(brotli_compress(content));
      if (corrupt.contains(key)) data_.back().resize(data_.back().size() / 2);
      assets_.push_back({keys_.back(), data_.back()});
    }
    for (const auto& hash : hashes_) embedded_hashes_.push_back({hash.key, hash.kind, hash.value});
    store_ = std::make_unique<EmbeddedAssetStore>(assets_, embedded_hashes_);
  }

  std::optional<std::vector<uint8_t>> get(std::string_view key) const override {
    {
      std::lock_guard lock(mutex_);
      asked_.emplace_back(key);
    }
    return store_->get(key);
  }
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> iter() const override { return store_->iter(); }
  std::vector<CspHash> csp_hashes(std::string_view key) const override { return store_->csp_hashes(key); }

  // The keys asked for so far, in order.
  std::vector<std::string> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::vector<std::string> keys_;
  std::vector<std::vector<uint8_t>> data_;
  std::vector<EmbeddedAsset> assets_;
  std::vector<TestHash> hashes_;
  std::vector<EmbeddedCspHash> embedded_hashes_;
  std::unique_ptr<EmbeddedAssetStore> store_;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> asked_;
};

}  // namespace veloro::test
