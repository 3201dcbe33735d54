/*
 * Writes small rasters with writePng and checks the result: one picture is read back through
 * libpng and compared channel by channel, and two cases must be reported as failures by returning
 * false. The streams are opened and closed by the tests themselves.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "host/render/png_writer.h"

namespace ondelis {
namespace {

TEST(PngWriter, StoresChannelsAsRgbWithRedFromTheLowByte) {
    MemoryRaster raster(3, 2, colorBlack);
    // 0x00123456 has a different value in each channel, so any swap shows: it must be stored as
    // 0x56, 0x34, 0x12.
    const Color colors[] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00123456, 0x00FFFFFF, 0x00000000};
    for (int i = 0; i < 6; ++i) raster.setPixel(i % 3, i / 3, colors[i]);

    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(writePng(raster, stream));
    // Writing leaves the position at the end, and reading has to start at the PNG's first byte.
    std::rewind(stream);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_stdio(&image, stream));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));  // 8-bit, no alpha
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    std::fclose(stream);

    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rgb[i * 3 + 0], colors[i] & 0xFF);
        EXPECT_EQ(rgb[i * 3 + 1], (colors[i] >> 8) & 0xFF);
        EXPECT_EQ(rgb[i * 3 + 2], (colors[i] >> 16) & 0xFF);
    }
}

TEST(PngWriter, ReportsAFullDisk) {
    // Writes to this Linux device fail as if the disk were full. A small picture can fit into the
    // stream's buffer, where the error appears only on flushing.
    std::FILE* stream = std::fopen("/dev/full", "wb");
    if (stream == nullptr) GTEST_SKIP() << "no /dev/full";
    MemoryRaster raster(64, 64, 0x00123456);
    EXPECT_FALSE(writePng(raster, stream));
    std::fclose(stream);
}

TEST(PngWriter, RefusesAnEmptyRaster) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(writePng(MemoryRaster(0, 5), stream));
    std::fclose(stream);
}

}  // namespace
}  // namespace ondelis
