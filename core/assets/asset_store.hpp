#pragma once
// Read-only stores of the application's own assets.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veloro {

// A content-security-policy hash source such as "'sha256-...'" for a script or style.
struct CspHash {
  enum class Kind { Script, Style } kind;
  std::string value;
};

class AssetStore {
 public:
  virtual ~AssetStore() = default;
  // Called once at Ready.
  virtual void setup() {}
  // The asset's bytes; nothing when the key is absent or its data is unusable.
  virtual std::optional<std::vector<uint8_t>> get(std::string_view key) const = 0;
  // Keys with their stored (compressed) data, in table order.
  virtual std::vector<std::pair<std::string_view, std::span<const uint8_t>>> iter() const = 0;
  // The global hashes followed by the hashes recorded for the HTML asset `key`.
  virtual std::vector<CspHash> csp_hashes(std::string_view key) const = 0;
};

// One compiled-in asset: its key and its Brotli-compressed bytes.
struct EmbeddedAsset {
  std::string_view key;
  std::span<const uint8_t> data;
};
struct EmbeddedCspHash {
  std::string_view key;  // the HTML asset; empty for a global hash
  CspHash::Kind kind;
  std::string_view value;
};

// The store the generator compiles in: entries sorted by key, looked up by
// exact key, decompressed on every read.
class EmbeddedAssetStore final : public AssetStore {
 public:
  EmbeddedAssetStore(std::span<const EmbeddedAsset> assets, std::span<const EmbeddedCspHash> hashes)
      : assets_(assets), hashes_(hashes) {}

  std::optional<std::vector<uint8_t>> get(std::string_view key) const override;
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> iter() const override;
  std::vector<CspHash> csp_hashes(std::string_view key) const override;

 private:
  std::span<const EmbeddedAsset> assets_;
  std::span<const EmbeddedCspHash> hashes_;
};

// Streams `compressed` through a Brotli decoder with 4,096-byte buffers;
// nothing on a decoder failure or a truncated stream.
std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> compressed);

}  // namespace veloro
