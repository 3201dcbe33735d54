/*
 * Checks how MemoryRaster places, shortens, measures, blends and decodes a line of UTF-8 text.
 * BlockFont supplies solid glyphs of known size and notes which code points were asked for.
 * TextRaster joins that font to a raster and turns the pixels into rows of letters, so the layout
 * cases can spell out the whole expected picture. The tests of broken UTF-8 draw a second text
 * with the replacement characters written out and expect the same picture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "animation/memory_raster.h"

namespace ondelis {
namespace {

// The three colours must differ from one another, or art() could not tell untouched pixels, cell
// and ink apart.
constexpr Color paper = 0x00112233;  // the raster before any text
constexpr Color cellColor = 0x00FF0000;
constexpr Color inkColor = 0x0000FFFF;

// Solid blocks of known size: a cell of 6 rows with the baseline after row 4.
//   'A'    advance 4, ink 3 wide from the cell's top to the baseline row
//   '.'    advance 2, one pixel on the row above the baseline
//   U+FFFD advance 5, ink 4 wide over the whole cell
//   'h'    advance 2, one pixel of half coverage on the top row
//   other  advance 3, ink 2 wide, 4 high
class BlockFont final : public RasterFont {
public:
    int cellHeight() const override { return 6; }
    int ascent() const override { return 4; }
    const GlyphBitmap& glyph(char32_t codepoint) override {
        // Noted before the lookup, so the set holds each code point asked for, whether or not its
        // glyph was already built.
        requested.insert(codepoint);
        auto found = glyphs_.find(codepoint);
        if (found != glyphs_.end()) return found->second;
        // References into a std::map stay valid when more glyphs are added, so glyphs returned
        // earlier can still be used.
        GlyphBitmap& g = glyphs_[codepoint];
        int coverage = 255;
        if (codepoint == U'A') {
            // The numbers are advance, left offset, top above the baseline, width and height. A
            // top of 4 equals the ascent, so the ink fills cell rows 0 to 4 and leaves row 5 as
            // bare background.
            g = {4, 0, 4, 3, 5, {}};
        } else if (codepoint == U'.') {
            // A top of 1 under an ascent of 4 puts the single pixel on cell row 3.
            g = {2, 0, 1, 1, 1, {}};
        } else if (codepoint == 0xFFFD) {
            g = {5, 0, 4, 4, 6, {}};
        } else if (codepoint == U'h') {
            g = {2, 0, 4, 1, 1, {}};
            coverage = 128;
        } else {
            g = {3, 0, 4, 2, 4, {}};
        }
        // Runs after the branches because the size comes from the glyph's own width and height: 3
        // x 5 = 15 bytes for 'A'.
        g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, static_cast<std::uint8_t>(coverage));
        return g;
    }
    std::set<char32_t> requested;

private:
    std::map<char32_t, GlyphBitmap> glyphs_;
};

struct TextRaster {
    TextRaster(int width, int height) : raster(width, height, paper) {
        raster.setFont(&font);
        raster.setBackgroundColor(cellColor);
        raster.setTextColor(inkColor);
    }
    // One character per pixel: '.' untouched, 'b' cell background, 't' ink.
    std::vector<std::string> art() const {
        std::vector<std::string> rows;
        for (int y = 0; y < raster.height(); ++y) {
            std::string row;
            for (int x = 0; x < raster.width(); ++x) {
                const Color c = raster.pixel(x, y);
                // A '?' stands for any other colour, such as a blend, and matches no expected
                // picture.
                row += c == paper ? '.' : c == cellColor ? 'b' : c == inkColor ? 't' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Declared before the raster, which holds a pointer to it, so that the font is built first and
    // destroyed last.
    BlockFont font;
    MemoryRaster raster;
};

struct LayoutCase {
    const char* what;
    const char* text;
    TextRect rect;
    std::vector<std::string> expected;  // 12 x 8
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class DrawTextLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(DrawTextLayout, PlacesCellAndGlyphs) {
    const LayoutCase& c = GetParam();
    TextRaster t(12, 8);
    // Each case starts on fresh paper and the whole picture is compared, so a stray pixel outside
    // the rectangle fails too.
    t.raster.drawText(c.text, c.rect);
    EXPECT_EQ(t.art(), c.expected) << c.what;
}

// "AAA" needs 12 columns and the ellipsis 3 x 2 = 6. In 11 or 10 columns one 'A' and the ellipsis
// take 4 + 6 = 10, while two would need 14. In 3 columns no letter fits and the ellipsis itself is
// cut. The 6-row cell on a 4-row rectangle starts one row above it, losing its first and last
// rows. In the case starting at column -2, two columns are lost on the left, and the cell's last
// row would be row 8, below the raster.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawTextLayout,
    testing::Values(LayoutCase{"left aligned, centred in 8 rows: cell rows 1..6, exactly the text's width",
                               "AA",
                               {1, 0, 11, 8},
                               {"............", ".tttbtttb...", ".tttbtttb...", ".tttbtttb...",
                                ".tttbtttb...", ".tttbtttb...", ".bbbbbbbb...", "............"}},
                    LayoutCase{"odd spare height truncates: (7 - 6) / 2 = 0",
                               "A",
                               {0, 1, 12, 8},
                               {"............", "tttb........", "tttb........", "tttb........",
                                "tttb........", "tttb........", "bbbb........", "............"}},
                    LayoutCase{"a text that just fits keeps all its glyphs",
                               "AAA",
                               {0, 0, 12, 6},
                               {"tttbtttbtttb", "tttbtttbtttb", "tttbtttbtttb", "tttbtttbtttb",
                                "tttbtttbtttb", "bbbbbbbbbbbb", "............", "............"}},
                    LayoutCase{"one pixel too narrow: the longest prefix that leaves room for ...",
                               "AAA",
                               {0, 0, 11, 6},
                               {"tttbbbbbbb..", "tttbbbbbbb..", "tttbbbbbbb..", "tttbtbtbtb..",
                                "tttbbbbbbb..", "bbbbbbbbbb..", "............", "............"}},
                    LayoutCase{"a prefix and ellipsis that exactly fill the rectangle",
                               "AAA",
                               {0, 0, 10, 6},
                               {"tttbbbbbbb..", "tttbbbbbbb..", "tttbbbbbbb..", "tttbtbtbtb..",
                                "tttbbbbbbb..", "bbbbbbbbbb..", "............", "............"}},
                    LayoutCase{"an ellipsis that does not fit is clipped to the rectangle",
                               "AAAA",
                               {0, 0, 3, 6},
                               {"bbb.........", "bbb.........", "bbb.........", "tbt.........",
                                "bbb.........", "bbb.........", "............", "............"}},
                    LayoutCase{"a cell taller than the rectangle is clipped to it, centred on it",
                               "A",
                               {0, 2, 6, 6},
                               {"............", "............", "tttb........", "tttb........",
                                "tttb........", "tttb........", "............", "............"}},
                    LayoutCase{"a rectangle past the raster's edges draws what lies on it",
                               "AAAA",
                               {-2, 3, 30, 9},
                               {"............", "............", "............", "tbtttbtttbtt",
                                "tbtttbtttbtt", "tbtttbtttbtt", "tbtttbtttbtt", "tbtttbtttbtt"}},
                    LayoutCase{"an empty rectangle draws nothing",
                               "A",
                               {4, 0, 4, 8},
                               {"............", "............", "............", "............",
                                "............", "............", "............", "............"}}));

TEST(DrawText, LeavesCallersStringUnchanged) {
    TextRaster t(12, 8);
    // Eight letters need 32 columns and get 11, so the text has to be shortened; a writable array
    // would show any change made to the caller's bytes.
    char text[] = "AAAAAAAA";
    t.raster.drawText(text, {0, 0, 11, 6});
    EXPECT_STREQ(text, "AAAAAAAA");
}

TEST(DrawText, WithoutFontChangesNothing) {
    // With no font even the cell background is left unpainted: all 4 x 4 pixels stay paper.
    MemoryRaster raster(4, 4, paper);
    raster.setBackgroundColor(cellColor);
    raster.drawText("A", {0, 0, 4, 4});
    EXPECT_EQ(raster.pixels(), std::vector<Color>(16, paper));
}

// The measured width is the cell drawText() gives the whole line, so a
// rectangle that wide shows it without an ellipsis.
TEST(DrawText, TextWidthIsTheWholeLinesCell) {
    const struct {
        const char* text;
        int width;
    } cases[] = {{"A", 4}, {"AA.x", 4 + 4 + 2 + 3}, {"A\xFF", 4 + 5}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextRaster wide(20, 8);
        EXPECT_EQ(wide.raster.textWidth(c.text), c.width);
        wide.raster.drawText(c.text, {0, 0, 20, 8});
        TextRaster exact(20, 8);
        exact.raster.drawText(c.text, {0, 0, c.width, 8});
        // Equal pictures show that the measured width is enough: one column less room would bring
        // in the ellipsis.
        EXPECT_EQ(exact.art(), wide.art());
        if (c.width > 0) {
            // The 6-row cell centred in 8 rows ends on row 6. Each of these glyphs leaves its last
            // column there as background, so the last 'b' marks the cell's right edge: column 12
            // for the width 13. The empty text has no cell to look for.
            EXPECT_EQ(wide.art()[6].find_last_of('b'), static_cast<std::size_t>(c.width - 1));
        }
    }
    // Without a font there is nothing to measure with, and the width is 0.
    MemoryRaster bare(4, 4);
    EXPECT_EQ(bare.textWidth("AA"), 0);
}

TEST(DrawText, BlendsPartialCoverageOntoCellBackground) {
    TextRaster t(4, 6);
    t.raster.setBackgroundColor(0x000000FF);
    t.raster.setTextColor(0x00FF0000);
    t.raster.drawText("h", {0, 0, 4, 6});
    // Coverage 128 of 255 gives the ink's channel 255 * 128 / 255 = 128, or 0x80, and leaves the
    // background's channel 127, or 0x7F.
    EXPECT_EQ(t.raster.pixel(0, 0), 0x0080007Fu);
    // The glyph advances 2 but has ink in one column, so the second column is plain background.
    EXPECT_EQ(t.raster.pixel(1, 0), 0x000000FFu);
}

TEST(DrawText, DecodesMultiByteCharacters) {
    TextRaster t(60, 8);
    // Five two-byte characters, one of three bytes and one of four. At 3 columns each they take 21
    // of the 60, so no ellipsis adds '.' to the requested set.
    t.raster.drawText("\xCF\x81\xCF\x88\xCE\xA8\xCE\xBB\xCF\x80\xE2\x82\xAC\xF0\x9F\x98\x80", {0, 0, 60, 8});
    EXPECT_EQ(t.font.requested,
              (std::set<char32_t>{0x03C1, 0x03C8, 0x03A8, 0x03BB, 0x03C0, 0x20AC, 0x1F600}));
}

// Each broken sequence shows as one replacement glyph per maximal invalid
// part, and decoding picks up again right after it.
TEST(DrawText, ShowsInvalidSequencesAsReplacementGlyphs) {
    // A cut-off but so far valid start such as E2 82 counts as one part. C0 can start no
    // character, and E0 80, ED A0 and F4 90 already fail at the second byte, so there each byte is
    // replaced singly. The literals are split before an 'A' because a hex escape would otherwise
    // take it in as a digit.
    const struct {
        const char* invalid;
        const char* shown;
    } cases[] = {
        {"A\xFF"
         "A",
         "A\xEF\xBF\xBD"
         "A"},
        {"\x80"
         "A",
         "\xEF\xBF\xBD"
         "A"},
        {"A\xE2\x82", "A\xEF\xBF\xBD"},
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},
        {"\xF0\x9F\x98"
         "A",
         "\xEF\xBF\xBD"
         "A"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        TextRaster drawn(40, 8);
        TextRaster expected(40, 8);
        drawn.raster.drawText(c.invalid, {0, 0, 40, 8});
        expected.raster.drawText(c.shown, {0, 0, 40, 8});
        // The replacement block is 4 wide and 6 high against 3 by 5 for 'A', so a wrong number or
        // place of replacements changes the picture.
        EXPECT_EQ(drawn.art(), expected.art()) << testing::PrintToString(std::string(c.invalid));
        // Confirms that U+FFFD itself was requested; being a set, it counts a code point once
        // however often it was drawn.
        EXPECT_EQ(drawn.font.requested.count(0xFFFD), 1u) << testing::PrintToString(std::string(c.invalid));
    }
}

}  // namespace
}  // namespace ondelis
