// Decompression of embedded assets: a streaming Brotli decoder with small
// fixed buffers, so a read never needs the decompressed size up front.
#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/assets/asset_store.hpp"

namespace veloro {

namespace {
constexpr size_t kBufferSize = 4096;
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
}  // namespace

std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<uint8_t> output;
  std::array<uint8_t, kBufferSize> in_buffer;
  std::array<uint8_t, kBufferSize> out_buffer;
  size_t consumed = 0;  // bytes of `compressed` copied into in_buffer so far
  size_t available_in = 0;
  const uint8_t* next_in = in_buffer.data();

  while (true) {
    if (available_in == 0 && consumed < compressed.size()) {
      available_in = std::min(kBufferSize, compressed.size() - consumed);
      std::copy_n(compressed.begin() + consumed, available_in, in_buffer.begin());
      consumed += available_in;
      next_in = in_buffer.data();
    }
    size_t available_out = out_buffer.size();
    uint8_t* next_out = out_buffer.data();
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    output.insert(output.end(), out_buffer.data(), next_out);

    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the data is not what was stored.
        if (available_in != 0 || consumed != compressed.size()) return std::nullopt;
        return output;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (consumed == compressed.size()) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace veloro
