// Decoding the brotli streams that the build embeds.
#include "shell/brotli_stream.h"

#include <brotli/decode.h>

#include <memory>

namespace shell {
namespace {

// Ties the decoder's release to the unique_ptr, so every return below frees it.
struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!state) return std::nullopt;

    std::string out;
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    while (true) {
        std::uint8_t buffer[16384];
        // The buffer is offered afresh each round, and the decoder lowers this count by what it
        // writes. If 16000 remains, 384 bytes are appended.
        std::size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            // Bytes left over after the end of the stream make the whole input invalid.
            if (available_in != 0) return std::nullopt;
            return out;
        }
        // All the input is supplied at the start, so a request for more means a truncated stream
        // and is treated like corrupt data.
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
    }
}

}  // namespace shell
