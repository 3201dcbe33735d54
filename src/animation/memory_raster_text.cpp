/*
 * Measures one line of UTF-8 text and sets it into the raster's pixels. Both jobs decode the bytes
 * to code points and add up the font's advances, with negative ones counted as zero, so that a
 * measured width and a drawn one agree. Drawing then shortens a line that is too wide, works out
 * one clip box, fills it with the background and blends the glyphs over it. With no font or a null
 * string, measuring gives 0 and drawing changes nothing.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/memory_raster.h"

namespace ondelis {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes UTF-8 strictly: overlong forms, surrogates, values beyond U+10FFFF,
// stray continuation bytes and cut-off sequences each become one U+FFFD, and
// decoding resumes at the first byte that could not belong to the sequence.
std::vector<char32_t> decodeUtf8(const char* text) {
    std::vector<char32_t> codepoints;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (bytes[i] != 0) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            codepoints.push_back(lead);
            ++i;
            continue;
        }
        int length = 0;
        char32_t value = 0;
        // The second byte's range also rules out overlong forms, surrogates
        // and values past U+10FFFF.
        unsigned char secondLow = 0x80;
        unsigned char secondHigh = 0xBF;
        // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so they
        // fall to the last branch together with stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
            if (lead == 0xE0) secondLow = 0xA0;
            if (lead == 0xED) secondHigh = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
            if (lead == 0xF0) secondLow = 0x90;
            if (lead == 0xF4) secondHigh = 0x8F;
        } else {
            codepoints.push_back(replacementCharacter);
            ++i;
            continue;
        }
        int taken = 1;
        while (taken < length) {
            const unsigned char next = bytes[i + taken];
            const unsigned char low = taken == 1 ? secondLow : 0x80;
            const unsigned char high = taken == 1 ? secondHigh : 0xBF;
            if (next < low || next > high) break;  // also stops at the terminator
            // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
            value = (value << 6) | (next & 0x3F);
            ++taken;
        }
        // A sequence cut short skips just the bytes that fitted: E2 82 41 becomes one U+FFFD, and
        // 41 is then read afresh as a lead byte. taken is at least 1, so the outer loop always
        // moves on.
        codepoints.push_back(taken == length ? value : replacementCharacter);
        i += static_cast<std::size_t>(taken);
    }
    return codepoints;
}

// Moves one 8-bit channel from under toward over by coverage / 255, rounded to nearest. The
// division truncates toward zero, so the 127 takes the sign of the difference: from 0 to 255 at
// coverage 128, (32640 + 127) / 255 gives 128; from 255 to 0 it gives -128, so 127.
std::uint32_t blendChannel(Color under, Color over, int shift, int coverage) {
    const int a = static_cast<int>((under >> shift) & 0xFF);
    const int b = static_cast<int>((over >> shift) & 0xFF);
    return static_cast<std::uint32_t>(a + ((b - a) * coverage + (b > a ? 127 : -127)) / 255) << shift;
}

Color blend(Color under, Color over, int coverage) {
    if (coverage >= 255) return over;
    if (coverage <= 0) return under;
    return blendChannel(under, over, 0, coverage) | blendChannel(under, over, 8, coverage) |
           blendChannel(under, over, 16, coverage);
}

}  // namespace

int MemoryRaster::textWidth(const char* utf8) {
    if (font_ == nullptr || utf8 == nullptr) return 0;
    std::int64_t width = 0;
    for (char32_t codepoint : decodeUtf8(utf8)) width += std::max(0, font_->glyph(codepoint).advance);
    // Capped, so that a very long text gives INT32_MAX and not a wrapped width.
    return static_cast<int>(std::min<std::int64_t>(width, INT32_MAX));
}

void MemoryRaster::drawText(const char* utf8, const TextRect& rect) {
    if (font_ == nullptr || utf8 == nullptr) return;

    std::vector<char32_t> text = decodeUtf8(utf8);
    std::vector<int> advances;
    advances.reserve(text.size() + 3);
    // 64-bit sums: a long line of wide glyphs must not wrap past the rectangle.
    std::int64_t fullWidth = 0;
    for (char32_t codepoint : text) {
        advances.push_back(std::max(0, font_->glyph(codepoint).advance));
        fullWidth += advances.back();
    }

    const std::int64_t available = static_cast<std::int64_t>(rect.right) - rect.left;
    if (fullWidth > available) {
        // Keep the longest prefix that leaves room for the ellipsis; when not
        // even the ellipsis fits, it is drawn alone and clipped.
        const int dotAdvance = std::max(0, font_->glyph(U'.').advance);
        // With 50 pixels available, 4-pixel dots and six glyphs of 10, room is 38: three glyphs
        // stay and the line is 42 wide. A negative room keeps no glyph.
        const std::int64_t room = available - 3 * static_cast<std::int64_t>(dotAdvance);
        std::size_t kept = 0;
        std::int64_t keptWidth = 0;
        while (kept < text.size() && keptWidth + advances[kept] <= room) keptWidth += advances[kept++];
        text.resize(kept);
        advances.resize(kept);
        fullWidth = keptWidth;
        for (int dot = 0; dot < 3; ++dot) {
            text.push_back(U'.');
            advances.push_back(dotAdvance);
            fullWidth += dotAdvance;
        }
    }

    const int cellHeight = font_->cellHeight();
    // The same centring as the device interface: (height - cell) / 2,
    // truncated, so a cell taller than the rectangle overhangs it evenly.
    const std::int64_t cellTop =
        rect.top + (static_cast<std::int64_t>(rect.bottom) - rect.top - cellHeight) / 2;
    const std::int64_t baseline = cellTop + font_->ascent();

    // Everything is clipped to the rectangle, the cell and the raster.
    const std::int64_t clipLeft = std::max<std::int64_t>({rect.left, 0});
    // The box ends with the text, so the rest of a wider rectangle keeps its pixels, and an empty
    // string leaves no box at all.
    const std::int64_t clipRight =
        std::min<std::int64_t>({rect.right, static_cast<std::int64_t>(rect.left) + fullWidth, width_});
    const std::int64_t clipTop = std::max<std::int64_t>({rect.top, cellTop, 0});
    const std::int64_t clipBottom = std::min<std::int64_t>({rect.bottom, cellTop + cellHeight, height_});
    if (clipLeft >= clipRight || clipTop >= clipBottom) return;

    markDirty(static_cast<int>(clipLeft), static_cast<int>(clipTop), static_cast<int>(clipRight),
              static_cast<int>(clipBottom));
    // The top byte is dropped here because blend() returns the ink unchanged at full coverage.
    const Color cell = background_ & 0x00FFFFFF;
    const Color ink = textColor_ & 0x00FFFFFF;
    // The whole background goes down before the first glyph; filling cell by cell would erase the
    // parts of a glyph that reach into the next cell.
    for (std::int64_t y = clipTop; y < clipBottom; ++y) {
        for (std::int64_t x = clipLeft; x < clipRight; ++x) {
            pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] = cell;
        }
    }

    std::int64_t penX = rect.left;
    for (std::size_t i = 0; i < text.size() && penX < clipRight; ++i) {
        const GlyphBitmap& glyph = font_->glyph(text[i]);
        const std::int64_t originX = penX + glyph.left;
        const std::int64_t originY = baseline - glyph.top;
        // A glyph with no bitmap, or with fewer coverage values than its size calls for, is not
        // drawn but still moves the pen.
        const bool complete = glyph.width > 0 && glyph.height > 0 &&
                              glyph.coverage.size() >= static_cast<std::size_t>(glyph.width) * glyph.height;
        if (complete) {
            // Cutting the glyph's box to the clip box keeps both indices below in range: with
            // originX 3 left of clipLeft, the first three coverage columns are skipped.
            const std::int64_t fromX = std::max(clipLeft, originX);
            const std::int64_t toX = std::min(clipRight, originX + glyph.width);
            const std::int64_t fromY = std::max(clipTop, originY);
            const std::int64_t toY = std::min(clipBottom, originY + glyph.height);
            for (std::int64_t y = fromY; y < toY; ++y) {
                for (std::int64_t x = fromX; x < toX; ++x) {
                    const std::size_t source = static_cast<std::size_t>(y - originY) * glyph.width +
                                               static_cast<std::size_t>(x - originX);
                    Color& target =
                        pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
                    target = blend(target, ink, glyph.coverage[source]);
                }
            }
        }
        penX += advances[i];
    }
}

}  // namespace ondelis
