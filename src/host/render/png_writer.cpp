/*
 * Encodes a raster as PNG through libpng, converting one row at a time so that no second copy of
 * the whole picture is needed. writePng owns the row buffer and the libpng structs and releases
 * them on success and failure alike, while writeRows makes the calls that produce the file. A
 * libpng error jumps from pngError back into writeRows, which then returns false.
 */
#include "host/render/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace ondelis {

namespace {

// libpng does not allow its error handler to return, so the jump is required.
void pngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void pngWarning(png_structp, png_const_charp) {}

// Kept apart from writePng so that no object with a destructor lives in the
// frame that longjmp unwinds. Rows are converted one at a time into row.
bool writeRows(png_structp png, png_infop info, std::FILE* stream, const MemoryRaster& raster,
               png_bytep row) {
    // Has to come before the libpng calls below, since a jump needs a target that is already set.
    if (setjmp(png_jmpbuf(png))) return false;
    const int width = raster.width();
    const int height = raster.height();
    png_init_io(png, stream);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // 0x00BBGGRR: red is the low byte.
            const Color pixel = raster.pixel(x, y);
            row[x * 3 + 0] = static_cast<png_byte>(pixel & 0xFF);
            row[x * 3 + 1] = static_cast<png_byte>((pixel >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<png_byte>((pixel >> 16) & 0xFF);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool writePng(const MemoryRaster& raster, std::FILE* stream) {
    const int width = raster.width();
    const int height = raster.height();
    if (width <= 0 || height <= 0 || stream == nullptr) return false;

    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    bool written = info != nullptr && writeRows(png, info, stream, raster, row.data());
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // The last bytes may still sit in the stream's buffer, so a full disk may show only at this
    // flush.
    return written && std::fflush(stream) == 0 && !std::ferror(stream);
}

}  // namespace ondelis
