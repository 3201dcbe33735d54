#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "animation/memory_raster.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace ondelis {

// A scalable face rendered by FreeType into 8-bit coverage, one glyph per
// code point, each rendered once. References returned by glyph() stay valid
// for the font's lifetime.
class FreeTypeFont final : public RasterFont {
public:
    // Asks fontconfig for a sans face whose character set holds the Greek
    // letters of the captions, at the largest pixel size whose cell is at
    // most maxCellHeight high. Null when no such face can be opened.
    static std::unique_ptr<FreeTypeFont> openSansWithGreek(int maxCellHeight = 16);
    // The same for the face faceIndex of a font file: null when FreeType
    // cannot open it or it is not scalable.
    static std::unique_ptr<FreeTypeFont> openFile(const std::string& file, int faceIndex, int maxCellHeight);

    ~FreeTypeFont() override;
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    int cellHeight() const override { return cellHeight_; }
    int ascent() const override { return ascent_; }
    const GlyphBitmap& glyph(char32_t codepoint) override;

    // True when the face maps the code point to a glyph of its own rather
    // than its missing-glyph box.
    bool hasGlyph(char32_t codepoint) const;
    const std::string& file() const { return file_; }
    int pixelSize() const { return pixelSize_; }

private:
    FreeTypeFont() = default;

    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    std::string file_;
    int pixelSize_ = 0;
    int cellHeight_ = 0;
    int ascent_ = 0;
    std::unordered_map<char32_t, GlyphBitmap> glyphs_;
};

}  // namespace ondelis
