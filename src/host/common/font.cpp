/*
 * Opens a FreeType face at the largest size that fits a cell height and turns its glyphs into
 * tightly packed 8-bit coverage. openFile settles the size and the cell's measures once; glyph()
 * then renders at that size on first request and answers from glyphs_ afterwards. The object owns
 * both the library and the face, and its destructor frees them.
 */
#include "host/common/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>

namespace ondelis {

namespace {

// A 26.6 fixed-point length rounded to whole pixels.
int roundedPixels(FT_Pos length) { return static_cast<int>((length + 32) >> 6); }

}  // namespace

std::unique_ptr<FreeTypeFont> FreeTypeFont::openFile(const std::string& file, int faceIndex,
                                                     int maxCellHeight) {
    // Owned from the start, so each early return below frees whatever has been opened so far
    // through the destructor.
    std::unique_ptr<FreeTypeFont> font(new FreeTypeFont());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    font->library_ = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), faceIndex, &face) != 0) return nullptr;
    font->face_ = face;
    font->file_ = file;
    if (!FT_IS_SCALABLE(face)) return nullptr;

    // The cell is the face's ascender plus descender, each rounded; the
    // largest size that keeps it within the bound wins.
    for (int size = maxCellHeight * 2; size >= 4; --size) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) continue;
        const FT_Fixed scale = face->size->metrics.y_scale;
        // y_scale takes font units to 26.6 pixels. With 2048 units per em, ascender 1900 and
        // descender -500, size 15 gives 14 + 4 = 18 and is too high for a bound of 16, while size
        // 14 gives 13 + 3 = 16 and is taken.
        const int ascent = roundedPixels(FT_MulFix(face->ascender, scale));
        // The descender is negative below the baseline, hence the sign change.
        const int descent = roundedPixels(-FT_MulFix(face->descender, scale));
        if (ascent + descent <= maxCellHeight) {
            font->pixelSize_ = size;
            font->ascent_ = ascent;
            font->cellHeight_ = ascent + descent;
            return font;
        }
    }
    return nullptr;
}

FreeTypeFont::~FreeTypeFont() {
    // The face goes first, because FT_Done_FreeType also destroys the faces still open in its
    // library.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
}

bool FreeTypeFont::hasGlyph(char32_t codepoint) const { return FT_Get_Char_Index(face_, codepoint) != 0; }

const GlyphBitmap& FreeTypeFont::glyph(char32_t codepoint) {
    auto found = glyphs_.find(codepoint);
    if (found != glyphs_.end()) return found->second;

    // The entry is made before loading, so a glyph that fails stays cached as a blank one and is
    // not tried again. Rehashing an unordered_map does not move its elements, which keeps earlier
    // references valid.
    GlyphBitmap& bitmap = glyphs_[codepoint];
    // An unmapped code point loads glyph 0, the face's missing-glyph box.
    const FT_UInt index = FT_Get_Char_Index(face_, codepoint);
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0) return bitmap;
    FT_GlyphSlot slot = face_->glyph;
    // Set before rendering, so a glyph without a usable bitmap still has its advance.
    bitmap.advance = roundedPixels(slot->advance.x);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return bitmap;
    const FT_Bitmap& source = slot->bitmap;
    if (source.pixel_mode != FT_PIXEL_MODE_GRAY || source.num_grays != 256) return bitmap;
    bitmap.left = slot->bitmap_left;
    bitmap.top = slot->bitmap_top;
    bitmap.width = static_cast<int>(source.width);
    bitmap.height = static_cast<int>(source.rows);
    bitmap.coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);
    for (int row = 0; row < bitmap.height; ++row) {
        // The pitch is negative for bottom-up bitmaps.
        const unsigned char* line =
            source.pitch >= 0
                ? source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch
                : source.buffer + static_cast<std::ptrdiff_t>(bitmap.height - 1 - row) * -source.pitch;
        // Copies only the width, since the pitch may include padding that coverage does not keep.
        std::memcpy(bitmap.coverage.data() + static_cast<std::size_t>(row) * bitmap.width, line,
                    static_cast<std::size_t>(bitmap.width));
    }
    return bitmap;
}

}  // namespace ondelis
