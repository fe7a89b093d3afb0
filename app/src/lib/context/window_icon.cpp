// The default window icon: the 32x32 emblem as raw pixels.
#include <cstdint>

#include "client_context.h"

namespace ostrelia {
namespace {

// Straight-alpha RGBA, rows top to bottom; regenerate with scripts/render-icons.
constexpr std::uint8_t kPixels[] = {
#include "window_icon_pixels.inc"
};
static_assert(sizeof kPixels == 32 * 32 * 4);

}  // namespace

shell::WindowIcon default_window_icon() {
    return {32, 32, std::vector<std::uint8_t>(std::begin(kPixels), std::end(kPixels))};
}

}  // namespace ostrelia
