#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animation/caption.h"
#include "animation_rig.h"

namespace ondelis {
namespace {

using test::Rig;

TEST(AnimationTick, CaptionLinesOf1024x768) {
    Rig rig(1024, 768);
    rig.create(2);
    animationTick(rig.animation);
    // This has to stop the test on failure, because the indexing below would read past the vector
    // if a caption were missing.
    ASSERT_EQ(rig.surface.texts.size(), 3u);
    const auto& texts = rig.surface.texts;
    EXPECT_EQ(texts[0].text, "Z4  Defocus");
    EXPECT_EQ(texts[1].text, "n = 2   m = 0");
    EXPECT_EQ(texts[2].text, "\u03A8=2.0*\u03BB/2\u03C0*(2\u03C1^2-1)");
    // Right and bottom are exclusive, and the second and third rectangles overlap in columns 510
    // to 593.
    const TextRect rects[] = {{0, 0, 339, 18}, {340, 0, 594, 18}, {510, 0, 1019, 18}};
    const Color colors[] = {colorYellow, colorMagenta, colorCyan};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].rect.left, rects[i].left) << i;
        EXPECT_EQ(texts[i].rect.top, rects[i].top) << i;
        EXPECT_EQ(texts[i].rect.right, rects[i].right) << i;
        EXPECT_EQ(texts[i].rect.bottom, rects[i].bottom) << i;
        EXPECT_EQ(texts[i].textColor, colors[i]) << i;
    }
}

// Every glyph 8 pixels wide, with no ink: only the places matter here.
class EvenFont final : public RasterFont {
public:
    int cellHeight() const override { return 16; }
    int ascent() const override { return 12; }
    const GlyphBitmap& glyph(char32_t) override { return glyph_; }

private:
    GlyphBitmap glyph_{8, 0, 0, 0, 0, {}};
};

// The fields are placed by the measured width of "n = 2   m = 0", 104 pixels:
// within its sixth at 1024x768, wider than it at 152x112, where the indices
// move left and the formula, with no room for an ellipsis, is left out.
TEST(AnimationTick, CaptionFieldsArePlacedByTheIndicesWidth) {
    const struct {
        int width, height;
        std::vector<TextRect> rects;
    } cases[] = {
        {1024, 768, {{0, 0, 339, 18}, {340, 0, 594, 18}, {510, 0, 1019, 18}}},
        {152, 112, {{0, 0, 35, 18}, {45, 0, 159, 18}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EvenFont font;
        Rig rig(c.width, c.height);
        rig.surface.raster.setFont(&font);
        rig.create(2);
        animationTick(rig.animation);
        const auto& texts = rig.surface.texts;
        ASSERT_EQ(texts.size(), c.rects.size());
        const Color colors[] = {colorYellow, colorMagenta, colorCyan};
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].textColor, colors[i]) << i;
            EXPECT_EQ(texts[i].rect.left, c.rects[i].left) << i;
            EXPECT_EQ(texts[i].rect.right, c.rects[i].right) << i;
            EXPECT_EQ(texts[i].rect.bottom, c.rects[i].bottom) << i;
        }
    }
}

TEST(AnimationTick, FormulaLineShowsTheAberrationTextAsStoredAndCutsLongOnes) {
    struct Case {
        std::string aberrationText;
        std::string expected;
    };
    const std::string formula = "*\u03BB/2\u03C0*\u03C1^2cos2\u03C8";  // term 3
    const Case cases[] = {
        {"2.0", "\u03A8=2.0" + formula},
        {"1.5 rad", "\u03A8=1.5 rad" + formula},
        // 127 bytes of text: the line keeps 124 of them.
        {std::string(127, 'x'), "\u03A8=" + std::string(124, 'x')},
        // The cut would fall inside the lambda, which is dropped whole.
        {std::string(122, 'x'), "\u03A8=" + std::string(122, 'x') + "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aberrationText.size());
        Rig rig(1024, 768);
        std::snprintf(rig.settings.aberrationText, sizeof rig.settings.aberrationText, "%s",
                      c.aberrationText.c_str());
        rig.create(3);
        animationTick(rig.animation);
        ASSERT_EQ(rig.surface.texts.size(), 3u);
        EXPECT_EQ(rig.surface.texts[2].text, c.expected);
    }
}

TEST(AnimationTick, FormulaLineShowsTheHostsUtf8FormOfTheStoredText) {
    Rig rig(1024, 768);
    std::strcpy(rig.settings.aberrationText, "1.5 \xB5m");  // as a Western system stores it
    // When this text is set, the caption takes it in place of the stored one, whose lone byte B5
    // is not valid UTF-8.
    rig.animation.aberrationCaptionText = "1.5 \u00B5m";
    rig.create(0);
    animationTick(rig.animation);
    ASSERT_EQ(rig.surface.texts.size(), 3u);
    EXPECT_EQ(rig.surface.texts[2].text, "\u03A8=1.5 \u00B5m*\u03BB/2\u03C0*1");
    EXPECT_STREQ(rig.settings.aberrationText, "1.5 \xB5m");
    // The number ends at the blank, so the unit after it does not disturb the parsing.
    EXPECT_EQ(rig.settings.aberrationCoefficient, 1.5);
}

TEST(Caption, LinesLongerThan127BytesEndOnACharacterBoundary) {
    struct Case {
        std::string aberrationText;
        // Bytes before the terminator, counting three for the leading "Ψ=". Two-byte letters give
        // 3 + 62 x 2 = 127. After an extra 'a' it is 4 + 61 x 2 = 126, since one more letter would
        // end at 128. Three-byte characters give 5 + 40 x 3 = 125.
        std::size_t length;
    };
    const Case cases[] = {
        {std::string(200, '7'), 127},
        {[] {  // two-byte letters ending exactly at byte 127
             std::string text;
             for (int i = 0; i < 100; ++i) text += "\u03C1";
             return text;
         }(),
         127},
        {[] {  // shifted by one byte: the last letter's lead byte is dropped
             std::string text = "a";
             for (int i = 0; i < 100; ++i) text += "\u03C1";
             return text;
         }(),
         126},
        {[] {  // three-byte characters: two bytes of one are dropped
             std::string text = "ab";
             for (int i = 0; i < 66; ++i) text += "\u20AC";
             return text;
         }(),
         125},
    };
    for (const Case& c : cases) {
        char captionText[captionTextSize];
        // With no zero byte left in the buffer, the length measured below depends on the
        // terminator the formatter writes.
        std::memset(captionText, '#', sizeof captionText);
        formatFormulaCaption(captionText, c.aberrationText.c_str(), "1");
        const std::string line = captionText;
        EXPECT_EQ(line.size(), c.length);
        EXPECT_EQ(line, ("\u03A8=" + c.aberrationText).substr(0, c.length));
    }

    char captionText[captionTextSize];
    formatNameCaption(captionText, std::string(200, 'n').c_str());
    EXPECT_EQ(std::string(captionText), std::string(127, 'n'));
    // The buffer still holds the 127-byte name, so this also shows that a shorter line is
    // terminated at its own end.
    formatIndicesCaption(captionText, 12, 0);
    EXPECT_STREQ(captionText, "n = 12   m = 0");
    // A line that fits is kept byte for byte, even when it is no UTF-8.
    formatFormulaCaption(captionText, "\x83\xB5", "1");
    EXPECT_STREQ(captionText, "\u03A8=\x83\xB5*\u03BB/2\u03C0*1");
}

TEST(AnimationTick, CaptionBandOf192Dpi) {
    Rig rig(1024, 768);
    rig.create(2, 192);
    animationTick(rig.animation);
    ASSERT_EQ(rig.surface.texts.size(), 3u);
    // The same columns; the 40-row band's text rectangles end at row 38.
    const TextRect rects[] = {{0, 0, 339, 38}, {340, 0, 594, 38}, {510, 0, 1019, 38}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rig.surface.texts[i].rect.right, rects[i].right) << i;
        EXPECT_EQ(rig.surface.texts[i].rect.bottom, rects[i].bottom) << i;
    }
    // The cycle's last call blanks the caption band. Its bottom of 39 is exclusive, so rows 0 to
    // 38 go black, one row more than the text rectangles reach.
    rig.runCycle();
    EXPECT_EQ(rig.surface.log.back(), "rectangle 0,0,1024,39");
}

}  // namespace
}  // namespace ondelis
