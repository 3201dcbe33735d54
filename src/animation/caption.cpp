#include "animation/caption.h"

#include <cstdio>
#include <cstring>

namespace ondelis {

namespace {

// Called with the result of snprintf(captionText, captionTextSize, ...).
// A cut line may end in the first bytes of a multi-byte character; those are
// dropped, since a font engine would show them as a replacement glyph. Text
// that fitted is left exactly as stored, even if it is not valid UTF-8.
void endCaption(char (&captionText)[captionTextSize], int formatted) {
    captionText[captionTextSize - 1] = '\0';
    if (formatted >= 0 && static_cast<std::size_t>(formatted) < captionTextSize) return;

    auto* bytes = reinterpret_cast<unsigned char*>(captionText);
    std::size_t end = std::strlen(captionText);
    std::size_t continuation = 0;
    while (end > 0 && continuation < 3 && (bytes[end - 1] & 0xC0u) == 0x80u) {
        --end;
        ++continuation;
    }
    if (end == 0) return;
    const unsigned char lead = bytes[end - 1];
    std::size_t length = 1;
    if (lead >= 0xF0u && lead < 0xF8u) {
        length = 4;
    } else if (lead >= 0xE0u && lead < 0xF0u) {
        length = 3;
    } else if (lead >= 0xC0u && lead < 0xE0u) {
        length = 2;
    }
    if (length > continuation + 1) captionText[end - 1] = '\0';
}

}  // namespace

void formatNameCaption(char (&captionText)[captionTextSize], const char* name) {
    endCaption(captionText, std::snprintf(captionText, captionTextSize, "%s", name));
}

void formatIndicesCaption(char (&captionText)[captionTextSize], std::int32_t n, std::int32_t m) {
    endCaption(captionText, std::snprintf(captionText, captionTextSize, "n = %d   m = %d",
                                          static_cast<int>(n), static_cast<int>(m)));
}

void formatFormulaCaption(char (&captionText)[captionTextSize], const char* aberrationText,
                          const char* formula) {
    endCaption(captionText, std::snprintf(captionText, captionTextSize, "\u03A8=%s*\u03BB/2\u03C0*%s",
                                          aberrationText, formula));
}

}  // namespace ondelis
