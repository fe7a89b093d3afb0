// The page-API scripts, decoded from the streams that the build embeds.
#include "shell/page_api.h"

#include <stdexcept>

#include "brotli_stream.h"
#include "page_api_streams.h"

namespace shell {

std::array<std::string, 3> page_api_scripts() {
    std::array<std::string, 3> scripts;
    const auto streams = page_api_streams();
    for (std::size_t i = 0; i < streams.size(); ++i) {
        auto script = brotli_decompress(streams[i]);
        // The build checked every stream; a bad one means a broken executable.
        if (!script) throw std::logic_error("an embedded page-API script does not decode");
        scripts[i] = std::move(*script);
    }
    return scripts;
}

}  // namespace shell
