// The page-API scripts, decoded from the streams that the build embeds.
#include "shell/page_api.h"

#include "page_api_streams.h"
#include "shell/brotli_stream.h"

namespace shell {

namespace {

constexpr std::string_view BROKEN_SCRIPT = "an embedded page-API script does not decode";

// The build checked every stream; a bad one means a broken executable.
Result<std::string> decoded(std::span<const std::uint8_t> stream) {
    auto script = brotli_decompress(stream);
    if (!script) return Failure{std::string(BROKEN_SCRIPT)};
    return std::move(*script);
}

}  // namespace

Result<std::array<std::string, 3>> page_api_scripts() {
    const auto streams = page_api_streams();
    std::array<std::string, 3> scripts;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        auto script = decoded(streams[i]);
        if (!script) return script.error();
        scripts[i] = std::move(*script);
    }
    return scripts;
}

std::string page_call_bookkeeping_script() {
    // Read when a window is made, past the context's checks: a broken executable stops here.
    return decoded(page_api_streams()[3]).value();
}

}  // namespace shell
