/*
 * Copies RGBA pixels into a 32-bit bitmap with red and blue swapped, pairs it with an all-zero
 * mask and has Windows build an icon from the two. A failure on the way gives null, and both
 * bitmaps are freed on return.
 */
#include "window_icon.h"

#include <cstring>
#include <vector>

namespace shell::win {

namespace {

struct BitmapDeleter {
    HBITMAP bitmap;
    ~BitmapDeleter() {
        if (bitmap) DeleteObject(bitmap);
    }
};

}  // namespace

HICON icon_from_rgba(const WindowIcon& icon) {
    // A 32 by 32 icon needs exactly 4096 bytes; the product is taken in size_t.
    if (icon.width == 0 || icon.height == 0 ||
        icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) {
        return nullptr;
    }
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(icon.width);
    header.bV5Height = -static_cast<LONG>(icon.height);  // rows top to bottom
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    BitmapDeleter color{CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                         DIB_RGB_COLORS, &bits, nullptr, 0)};
    ReleaseDC(nullptr, screen);
    if (!color.bitmap || !bits) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
        out[i] = icon.rgba[i + 2];  // B
        out[i + 1] = icon.rgba[i + 1];
        out[i + 2] = icon.rgba[i];  // R
        out[i + 3] = icon.rgba[i + 3];
    }
    // The alpha channel decides; the mask is only required to exist.
    const std::vector<std::uint8_t> clear(std::size_t{(icon.width + 15) / 16 * 2} * icon.height);
    // Mask rows are one bit a pixel, padded to 16 bits: width 17 takes (17 + 15) / 16 * 2 = 4
    // bytes.
    BitmapDeleter mask{CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1,
                                    1, clear.data())};
    if (!mask.bitmap) return nullptr;
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color.bitmap;
    info.hbmMask = mask.bitmap;
    // The icon gets its own copies, so the two bitmaps can go.
    return CreateIconIndirect(&info);
}

}  // namespace shell::win
