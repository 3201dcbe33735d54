// The caption lines with arbitrary texts, and drawing arbitrary bytes as
// text: every line ends within its 128 bytes and never inside a UTF-8
// character, and drawing stays on the raster.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "animation/caption.h"
#include "animation/memory_raster.h"
#include "fuzz_input.h"
#include "host/common/font.h"
#include "optics/terms.h"

using ondelis::fuzz::check;
using ondelis::fuzz::FuzzInput;

namespace {

// Every lead byte followed by as many continuation bytes as it announces.
bool wellFormed(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC0 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF8 ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// The line is the whole text when that fits in 127 bytes, and otherwise its
// first 124 to 127 bytes, ending with a whole character.
void checkLine(const char (&line)[ondelis::captionTextSize], const std::string& whole) {
    const void* end = std::memchr(line, '\0', sizeof line);
    check(end != nullptr, "the line ends inside its buffer");
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) - line);
    // snprintf stops at the first zero byte of an argument as well.
    const std::string expected = whole.substr(0, whole.find('\0'));
    check(expected.compare(0, length, line, length) == 0, "the line is the start of the text");
    if (expected.size() < ondelis::captionTextSize) {
        check(length == expected.size(), "a text that fits is shown whole");
        return;
    }
    check(length + 3 >= ondelis::captionTextSize - 1, "a cut drops no more than a character");
    // Of a text that is no UTF-8 the bytes are kept as they come.
    if (!wellFormed(expected)) return;
    std::size_t continuation = 0;
    while (continuation < length && continuation < 3 &&
           (static_cast<unsigned char>(line[length - 1 - continuation]) & 0xC0) == 0x80)
        ++continuation;
    if (continuation == length) return;
    const auto lead = static_cast<unsigned char>(line[length - 1 - continuation]);
    const std::size_t wanted = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    check(wanted <= continuation + 1, "a cut line does not end inside a character");
}

ondelis::RasterFont* sharedFont() {
    static std::unique_ptr<ondelis::FreeTypeFont> font = ondelis::FreeTypeFont::openSansWithGreek(16);
    return font.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const int term = input.byte() % ondelis::aberrationTermCount;
    const auto n = static_cast<std::int32_t>(input.byte() * 0x1010101u);
    const auto m = static_cast<std::int32_t>(input.byte() * 0x3050709u);
    const int left = static_cast<std::int8_t>(input.byte());
    const int right = left + input.byte();
    const int bottom = static_cast<std::int8_t>(input.byte());
    const std::string text = input.text(400);
    const std::string drawn = input.rest();

    const char* formula = ondelis::aberrationTerms[term].formula;
    char line[ondelis::captionTextSize];
    ondelis::formatNameCaption(line, text.c_str());
    checkLine(line, text);
    ondelis::formatIndicesCaption(line, n, m);
    checkLine(line, "n = " + std::to_string(n) + "   m = " + std::to_string(m));
    ondelis::formatFormulaCaption(line, text.c_str(), formula);
    checkLine(line, "\u03A8=" + text + "*\u03BB/2\u03C0*" + formula);
    ondelis::formatFormulaCaption(line, "2.0", text.c_str());
    checkLine(line, "\u03A8=2.0*\u03BB/2\u03C0*" + text);

    ondelis::MemoryRaster raster(64, 24);
    raster.setFont(sharedFont());
    raster.setTextColor(ondelis::colorCyan);
    raster.drawText(line, ondelis::TextRect{left, 0, right, bottom});
    raster.drawText(drawn.c_str(), ondelis::TextRect{left, 0, right, bottom});
    return 0;
}
