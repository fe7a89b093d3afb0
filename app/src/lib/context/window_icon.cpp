// The default window icon: the 32x32 emblem as raw pixels.
#include <cstdint>

#include "client_context.h"
#include "shell/brotli_stream.h"

namespace ostrelia {
namespace {

// Straight-alpha RGBA, rows top to bottom, as a brotli stream (a quarter of the raw size);
// regenerate with scripts/render-icons.
constexpr std::uint8_t kPixelStream[] = {
#include "window_icon_pixels.inc"
};
constexpr std::uint32_t kSide = 32;

}  // namespace

shell::Result<shell::WindowIcon> default_window_icon() {
    const auto pixels = shell::brotli_decompress(kPixelStream);
    // Built in, so a bad stream is a build fault: the context's build fails with it.
    if (!pixels || pixels->size() != kSide * kSide * 4) {
        return shell::Failure{"the built-in window icon does not decode"};
    }
    return shell::WindowIcon{kSide, kSide,
                             std::vector<std::uint8_t>(pixels->begin(), pixels->end())};
}

}  // namespace ostrelia
