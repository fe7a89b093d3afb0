// The page-API scripts, decoded from the streams that the build embeds.
#include "shell/page_api.h"

#include <cstdio>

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

std::string page_call_bookkeeping_script(std::string_view channel_key) {
    constexpr std::string_view PLACEHOLDER = "__OSTRELIA_CHANNEL_KEY__";
    // Read when a window is made, past the context's checks: a broken executable stops here.
    std::string script = decoded(page_api_streams()[3]).value();
    if (const auto at = script.find(PLACEHOLDER); at != std::string::npos) {
        script.replace(at, PLACEHOLDER.size(), channel_key);
    }
    return script;
}

Result<std::string> page_channel_key(const NonceSource& nonces) {
    std::string key;
    for (int i = 0; i < 2; ++i) {
        auto nonce = nonces();
        if (!nonce) return nonce.error();
        char part[17];
        std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(*nonce));
        key += part;
    }
    return key;
}

}  // namespace shell
