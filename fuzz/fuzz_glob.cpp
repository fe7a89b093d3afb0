// Label glob: the input's first line is the pattern, the rest the label.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "weburl/glob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto newline = text.find('\n');
    const std::string_view pattern = text.substr(0, newline);
    const std::string_view label =
        newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    const auto glob = weburl::Glob::create(pattern);
    if (glob) (void)glob->matches(label);
    return 0;
}
