// The page-API scripts, decoded from the streams that the build embeds.
#include "shell/page_api.h"

#include <stdexcept>

#include "page_api_streams.h"
#include "shell/brotli_stream.h"

namespace shell {

namespace {

std::string decoded(std::span<const std::uint8_t> stream) {
    auto script = brotli_decompress(stream);
    // The build checked every stream; a bad one means a broken executable.
    if (!script) throw std::logic_error("an embedded page-API script does not decode");
    return std::move(*script);
}

}  // namespace

std::array<std::string, 3> page_api_scripts() {
    const auto streams = page_api_streams();
    return {decoded(streams[0]), decoded(streams[1]), decoded(streams[2])};
}

std::string page_call_bookkeeping_script() {
    return decoded(page_api_streams()[3]);
}

}  // namespace shell
