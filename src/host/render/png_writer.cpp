#include "host/render/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace ondelis {

namespace {

void pngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void pngWarning(png_structp, png_const_charp) {}

// Kept apart from writePng so that no object with a destructor lives in the
// frame that longjmp unwinds.
bool writeRows(png_structp png, png_infop info, std::FILE* stream, int width, int height, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, stream);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

bool writePng(const MemoryRaster& raster, std::FILE* stream) {
    const int width = raster.width();
    const int height = raster.height();
    if (width <= 0 || height <= 0 || stream == nullptr) return false;

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<png_byte> image(rowBytes * static_cast<std::size_t>(height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    const std::vector<Color>& pixels = raster.pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // 0x00BBGGRR: red is the low byte.
        image[i * 3 + 0] = static_cast<png_byte>(pixels[i] & 0xFF);
        image[i * 3 + 1] = static_cast<png_byte>((pixels[i] >> 8) & 0xFF);
        image[i * 3 + 2] = static_cast<png_byte>((pixels[i] >> 16) & 0xFF);
    }
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.data() + y * rowBytes;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    bool written = info != nullptr && writeRows(png, info, stream, width, height, rows.data());
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return written && std::fflush(stream) == 0 && !std::ferror(stream);
}

}  // namespace ondelis
