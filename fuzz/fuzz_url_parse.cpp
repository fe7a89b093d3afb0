// URL parsing with and without a base: the input's first line is the base, the rest the input.
// Also checks that a serialization parses back to itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "weburl/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto url = weburl::parse(text);
    if (url) {
        const auto again = weburl::parse(url->href());
        if (!again || again->href() != url->href()) std::abort();
        (void)url->origin();
    }
    const auto newline = text.find('\n');
    if (newline != std::string_view::npos) {
        const auto relative = weburl::parse(text.substr(newline + 1), text.substr(0, newline));
        if (relative) (void)relative->href();
    }
    return 0;
}
