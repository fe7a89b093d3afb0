// The emblem's raster forms: the default window icon and the icon group images.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "client_context.h"

namespace {

// Two sources fill this: libpng's simplified reader gives the size and the pixels, converted to
// the format asked for, while depth, colour type and interlace come from the raw header, since the
// converted pixels no longer show them.
struct DecodedPng {
    std::uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0, interlace = 0;
    std::vector<std::uint8_t> rgba;
};

// Decodes with libpng, as stored: no colour or alpha transformation.
DecodedPng decode_png(const std::vector<std::uint8_t>& bytes) {
    DecodedPng out;
    png_image image{};
    // The reader refuses an image whose version field does not match the library, so it is set
    // before the first call; the braces above zero the rest.
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    // Chosen after the header is read and before PNG_IMAGE_SIZE, which depends on it: 32 x 32
    // pixels at 4 bytes each make 4096.
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which is what the pixel arithmetic in the
    // tests relies on.
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr));
    // The header fields straight from IHDR.
    EXPECT_GE(bytes.size(), 29u);
    // The 8 signature bytes, the chunk length and the chunk type take 16 bytes, width and height 8
    // more, so the depth sits at offset 24 and the interlace method at 28.
    out.bit_depth = bytes[24];
    out.colour_type = bytes[25];
    out.interlace = bytes[28];
    return out;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WindowIcon, Is32By32StraightRgbaWithTransparentCorners) {
    const shell::WindowIcon icon = *ostrelia::default_window_icon();
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // Pixels are counted row by row, so the corners are 0, 31, 992 and 1023; the alpha is the
    // fourth byte of each.
    for (std::size_t pixel : {0u, 31u, 32u * 31u, 32u * 32u - 1u}) {
        EXPECT_EQ(icon.rgba[pixel * 4 + 3], 0) << "corner pixel " << pixel;
    }
    // The tile fills the square: its centre is opaque.
    EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(WindowIcon, EqualsTheDecoded32By32Images) {
    const shell::WindowIcon icon = *ostrelia::default_window_icon();
    for (const char* path :
         {SOURCE_DIR "/app/icons/group/32x32.png", SOURCE_DIR "/app/icons/32x32.png"}) {
        SCOPED_TRACE(path);
        const DecodedPng png = decode_png(read_bytes(path));
        EXPECT_EQ(png.width, 32u);
        EXPECT_EQ(png.height, 32u);
        EXPECT_TRUE(png.rgba == icon.rgba);
    }
}

TEST(IconGroup, SixPngImages8BitRgbaNotInterlaced) {
    for (std::uint32_t size : {32u, 16u, 24u, 48u, 64u, 256u}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size) + ".png";
        SCOPED_TRACE(name);
        const DecodedPng png = decode_png(read_bytes(SOURCE_DIR "/app/icons/group/" + name));
        EXPECT_EQ(png.width, size);
        EXPECT_EQ(png.height, size);
        EXPECT_EQ(png.bit_depth, 8);
        EXPECT_EQ(png.colour_type, 6);  // RGBA
        EXPECT_EQ(png.interlace, 0);
    }
}

// The committed images are the emblem as rendered now: a changed SVG needs scripts/render-icons.
TEST(IconGroup, MatchesTheSvgAsRenderedNow) {
    const std::string command =
        "rsvg-convert --width 32 --height 32 --format png " SOURCE_DIR "/dist/icon.svg";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) GTEST_SKIP() << "rsvg-convert is not available";
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    // Only the count just read is appended, as the last block is usually shorter than the buffer;
    // a count of 0 ends the loop.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ASSERT_FALSE(bytes.empty()) << "rsvg-convert gave no image";
    EXPECT_TRUE(decode_png(bytes).rgba == ostrelia::default_window_icon()->rgba)
        << "app/icons are out of date: run scripts/render-icons";
}

}  // namespace
