// The built-in local files: brotli streams decoded on every request, and their policy hashes.
#include <algorithm>

#include "shell/assets.h"
#include "shell/brotli_stream.h"

namespace shell {

AssetTable::AssetTable(std::vector<EmbeddedFile> files, std::vector<PolicyHash> global_hashes,
                       std::vector<std::pair<std::string, std::vector<PolicyHash>>> page_hashes)
    : files_(std::move(files)),
      global_hashes_(std::move(global_hashes)),
      page_hashes_(std::move(page_hashes)) {}

// The key must match exactly, with the leading slash that asset_key_for_path() produces. An
// unknown key and a stream that does not decode both give an empty optional, so the server answers
// 404 to either.
std::optional<std::string> AssetTable::get(std::string_view key) const {
    const auto it = std::find_if(files_.begin(), files_.end(),
                                 [&](const EmbeddedFile& file) { return file.key == key; });
    if (it == files_.end()) return std::nullopt;
    return brotli_decompress(it->brotli);
}

std::vector<PolicyHash> AssetTable::policyHashes(std::string_view key) const {
    // Works on a copy, so the page's hashes never leak into the shared list. A page without its
    // own entry gets the global hashes alone.
    std::vector<PolicyHash> hashes = global_hashes_;
    const auto it = std::find_if(page_hashes_.begin(), page_hashes_.end(),
                                 [&](const auto& entry) { return entry.first == key; });
    if (it != page_hashes_.end()) hashes.insert(hashes.end(), it->second.begin(), it->second.end());
    return hashes;
}

}  // namespace shell
