// The embedded asset store: exact-key lookup, decompression on every read,
// unusable data read as absent, and the content-security-policy hash tables.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <random>

#include "core/assets/asset_store.hpp"

namespace veloro {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The encoder takes size as the output capacity and overwrites it with the length written, so the
// resize has to follow the call. EXPECT is used because ASSERT needs a function returning void.
// Empty input still gives a nonempty stream.
std::vector<uint8_t> compress(const std::vector<uint8_t>& input, int quality = 11) {
  size_t size = BrotliEncoderMaxCompressedSize(input.size()) + 64;
  std::vector<uint8_t> output(size);
  EXPECT_TRUE(BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(), input.data(),
                                    &size, output.data()));
  output.resize(size);
  return output;
}

// Bytes that do not compress, so their compressed form spans several input buffers.
std::vector<uint8_t> noise(size_t size) {
  // The fixed seed makes the bytes the same on each run. The cast keeps the low 8 bits of each
  // 32-bit number.
  std::mt19937 random(42);
  std::vector<uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

const std::string kPage = "<!DOCTYPE html><html lang=\"fr\"><body>Bonjour</body></html>";
const std::string kScript = "console.log('app');";

class AssetStoreTest : public ::testing::Test {
 protected:
  // The asset table views these buffers instead of copying them, as the pointer check in the iter
  // test shows, so they are declared before it and outlive the store.
  std::vector<uint8_t> page_ = compress(bytes_of(kPage));
  std::vector<uint8_t> script_ = compress(bytes_of(kScript));
  std::vector<uint8_t> empty_ = compress({});
  std::vector<uint8_t> large_plain_ = noise(20000);
  std::vector<uint8_t> large_ = compress(large_plain_);
  std::vector<EmbeddedAsset> assets_ = {
      {"/app.js", script_}, {"/data/empty.txt", empty_}, {"/data/large.bin", large_}, {"/index.html", page_}};
  // An empty key marks a global hash. Global and page entries are interleaved, so a lookup that
  // merely kept table order would fail: "/index.html" must give entries 0, 4, 1, 3.
  std::vector<EmbeddedCspHash> hashes_ = {
      {"", CspHash::Kind::Script, "'sha256-global-script'"},
      {"/index.html", CspHash::Kind::Style, "'sha256-page-style'"},
      {"/other.html", CspHash::Kind::Script, "'sha256-other'"},
      {"/index.html", CspHash::Kind::Script, "'sha256-page-script'"},
      {"", CspHash::Kind::Style, "'sha256-global-style'"},
  };
  EmbeddedAssetStore store_{assets_, hashes_};
};

TEST_F(AssetStoreTest, GetReturnsTheDecompressedBytes) {
  EXPECT_EQ(store_.get("/index.html"), bytes_of(kPage));
  EXPECT_EQ(store_.get("/app.js"), bytes_of(kScript));
  EXPECT_EQ(store_.get("/data/large.bin"), large_plain_);
  EXPECT_GT(large_.size(), 4096u * 4);  // several decoder input buffers
  // An empty file is present with zero bytes, which differs from the nullopt of a missing key.
  auto empty = store_.get("/data/empty.txt");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST_F(AssetStoreTest, KeysMatchExactlyAndInFull) {
  // Near misses of a real key, then keys that sort before, between and after the table's entries.
  // "/data" is a prefix of two keys but is no asset itself.
  for (const char* key : {"index.html", "/index.htm", "/index.html/", "/index.html ", "//index.html", "/INDEX.HTML",
                          "/missing", "", "/", "/data", "/a", "/zzz"}) {
    EXPECT_FALSE(store_.get(key).has_value()) << key;
  }
}

TEST_F(AssetStoreTest, IterGivesKeysWithCompressedDataInTableOrder) {
  auto entries = store_.iter();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].first, "/app.js");
  EXPECT_EQ(entries[3].first, "/index.html");
  // Equal pointers prove that iter hands out the stored compressed bytes, neither decoded nor
  // copied.
  EXPECT_EQ(entries[3].second.data(), page_.data());
  EXPECT_EQ(entries[3].second.size(), page_.size());
}

TEST_F(AssetStoreTest, CspHashesAreGlobalThenThoseOfTheKey) {
  auto hashes = store_.csp_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 4u);
  EXPECT_EQ(hashes[0].value, "'sha256-global-script'");
  EXPECT_EQ(hashes[1].value, "'sha256-global-style'");
  EXPECT_EQ(hashes[1].kind, CspHash::Kind::Style);
  EXPECT_EQ(hashes[2].value, "'sha256-page-style'");
  EXPECT_EQ(hashes[3].value, "'sha256-page-script'");

  auto plain = store_.csp_hashes("/app.js");
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].value, "'sha256-global-script'");
  // The empty key gives the two global hashes once, not a second time as its own.
  EXPECT_EQ(store_.csp_hashes("").size(), 2u);

  EmbeddedAssetStore bare(assets_, {});
  EXPECT_TRUE(bare.csp_hashes("/index.html").empty());
}

TEST(BrotliDecompressTest, UnusableDataIsAbsent) {
  auto page = compress(bytes_of(kPage));
  auto large = compress(noise(20000));

  std::vector<uint8_t> truncated(page.begin(), page.end() - 1);
  // The cut at 9000 falls in the third 4096-byte input buffer, so the decoder runs out of data
  // after it has already produced output.
  std::vector<uint8_t> truncated_large(large.begin(), large.begin() + 9000);
  // A complete stream with one byte left over is refused too.
  std::vector<uint8_t> trailing = page;
  trailing.push_back(0);
  std::vector<uint8_t> corrupt = page;
  for (size_t i = 0; i < corrupt.size(); i += 3) corrupt[i] ^= 0x5a;

  EXPECT_FALSE(brotli_decompress(truncated).has_value());
  EXPECT_FALSE(brotli_decompress(truncated_large).has_value());
  EXPECT_FALSE(brotli_decompress(trailing).has_value());
  EXPECT_FALSE(brotli_decompress(corrupt).has_value());
  EXPECT_FALSE(brotli_decompress({}).has_value());
  EXPECT_FALSE(brotli_decompress(bytes_of("plain text, not Brotli")).has_value());

  // Through the store, damaged data gives the same nullopt as a missing key.
  std::vector<EmbeddedAsset> assets = {{"/index.html", truncated}};
  EmbeddedAssetStore store(assets, {});
  EXPECT_FALSE(store.get("/index.html").has_value());
}

TEST(BrotliDecompressTest, OutputLargerThanManyBuffers) {
  std::vector<uint8_t> plain(1 << 20, 'a');  // compresses to a few bytes, expands past 256 output buffers
  // The input fits in one 4096-byte buffer, so the decoder must go on emptying its output when no
  // input is left to read.
  auto compressed = compress(plain, 5);
  EXPECT_LT(compressed.size(), 4096u);
  EXPECT_EQ(brotli_decompress(compressed), plain);
}

}  // namespace
}  // namespace veloro
