// The built-in local files: brotli streams decoded on every request, and their policy hashes.
#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "shell/assets.h"

namespace shell {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// One complete stream (RFC 7932), nothing after it; anything else is a bad stream.
std::optional<std::string> decompress(std::span<const std::uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!state) return std::nullopt;

    std::string out;
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    while (true) {
        std::uint8_t buffer[16384];
        std::size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            if (available_in != 0) return std::nullopt;
            return out;
        }
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
    }
}

}  // namespace

AssetTable::AssetTable(std::vector<EmbeddedFile> files, std::vector<PolicyHash> global_hashes,
                       std::vector<std::pair<std::string, std::vector<PolicyHash>>> page_hashes)
    : files_(std::move(files)),
      global_hashes_(std::move(global_hashes)),
      page_hashes_(std::move(page_hashes)) {}

std::optional<std::string> AssetTable::get(std::string_view key) const {
    const auto it = std::find_if(files_.begin(), files_.end(),
                                 [&](const EmbeddedFile& file) { return file.key == key; });
    if (it == files_.end()) return std::nullopt;
    return decompress(it->brotli);
}

std::vector<PolicyHash> AssetTable::policyHashes(std::string_view key) const {
    std::vector<PolicyHash> hashes = global_hashes_;
    const auto it = std::find_if(page_hashes_.begin(), page_hashes_.end(),
                                 [&](const auto& entry) { return entry.first == key; });
    if (it != page_hashes_.end()) hashes.insert(hashes.end(), it->second.begin(), it->second.end());
    return hashes;
}

}  // namespace shell
