/*
 * Loads the caption font through fontconfig and checks its measurements and glyph bitmaps against
 * the space the captions have. The face depends on the machine, so the tests use ranges and
 * relations instead of exact sizes. A fixture covers a cell height of 16, and a separate test
 * repeats the fit over many resolutions.
 */
#include <gtest/gtest.h>

#include <memory>

#include "animation/layout.h"
#include "host/common/font.h"

namespace ondelis {
namespace {

class CaptionFont : public testing::Test {
protected:
    void SetUp() override {
        font = FreeTypeFont::openSansWithGreek(16);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use font
        // without checking it for null.
        ASSERT_NE(font, nullptr) << "fontconfig found no sans face covering ρ ψ Ψ λ π";
    }
    std::unique_ptr<FreeTypeFont> font;
};

TEST_F(CaptionFont, CellFitsTheCaptionRectangle) {
    EXPECT_LE(font->cellHeight(), 16);
    EXPECT_GE(font->cellHeight(), 14) << font->file() << " at " << font->pixelSize() << " px";
    EXPECT_GT(font->ascent(), font->cellHeight() / 2);
    EXPECT_LT(font->ascent(), font->cellHeight());
}

TEST_F(CaptionFont, HasOwnGlyphsForTheCaptionsGreekLetters) {
    // U+10FFFF is a noncharacter that no face maps: its glyph is the box.
    const GlyphBitmap missing = font->glyph(0x10FFFF);
    ASSERT_FALSE(font->hasGlyph(0x10FFFF));
    for (char32_t letter : {U'ρ', U'ψ', U'Ψ', U'λ', U'π'}) {
        SCOPED_TRACE(static_cast<unsigned>(letter));
        EXPECT_TRUE(font->hasGlyph(letter));
        const GlyphBitmap& g = font->glyph(letter);
        EXPECT_GT(g.advance, 0);
        EXPECT_GT(g.width * g.height, 0);
        EXPECT_FALSE(g.width == missing.width && g.height == missing.height &&
                     g.coverage == missing.coverage);
    }
}

TEST_F(CaptionFont, RendersEachGlyphOnce) {
    // Comparing addresses shows that the same stored bitmap comes back, and that it has not moved
    // while 95 other glyphs were requested.
    const GlyphBitmap* first = &font->glyph(U'Ψ');
    for (char32_t c = 32; c < 127; ++c) font->glyph(c);
    EXPECT_EQ(&font->glyph(U'Ψ'), first);
}

TEST_F(CaptionFont, InkStaysInsideTheCell) {
    for (char32_t c : U"Z0123456789()^*=/+-.ρψΨλπgjyQ") {
        // Looping over a string literal also visits its terminating zero, which is no character to
        // draw.
        if (c == 0) continue;
        const GlyphBitmap& g = font->glyph(c);
        if (g.height == 0) continue;
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_LE(g.top, font->ascent());
        // With a cell of 16 and an ascent of 12, a glyph 12 high with its top at 8 reaches 4 below
        // the baseline and just fits.
        EXPECT_LE(g.height - g.top, font->cellHeight() - font->ascent());
    }
}

TEST(CaptionFontAtDpi, CellAndInkFitTheBand) {
    for (int dpi : {48, 72, 96, 120, 144, 192, 288, 480, 960}) {
        SCOPED_TRACE(dpi);
        const std::unique_ptr<FreeTypeFont> font = FreeTypeFont::openSansWithGreek(captionCellHeightAt(dpi));
        ASSERT_NE(font, nullptr);
        const int textHeight = captionBandHeightAt(dpi) - 2;
        EXPECT_LE(font->cellHeight(), textHeight);
        // Not much smaller than the band allows: the text is readable.
        EXPECT_GE(font->cellHeight() * 10, captionCellHeightAt(dpi) * 8) << font->pixelSize() << " px";
        for (char32_t c : U"Z0()^ρψΨλπgjyQ") {
            if (c == 0) continue;
            const GlyphBitmap& g = font->glyph(c);
            if (g.height == 0) continue;
            EXPECT_LE(g.top, font->ascent()) << static_cast<unsigned>(c);
            EXPECT_LE(g.height - g.top, font->cellHeight() - font->ascent()) << static_cast<unsigned>(c);
        }
    }
}

}  // namespace
}  // namespace ondelis
