#pragma once

#include <cstddef>
#include <cstdint>

namespace ondelis {

// One caption line at a time: at most 127 bytes of UTF-8 and a zero.
constexpr std::size_t captionTextSize = 128;

// Each formats one caption line into captionText. A line that does not fit is
// cut at 127 bytes, or earlier so that it does not end inside a UTF-8
// character.
void formatNameCaption(char (&captionText)[captionTextSize], const char* name);
void formatIndicesCaption(char (&captionText)[captionTextSize], std::int32_t n, std::int32_t m);
void formatFormulaCaption(char (&captionText)[captionTextSize], const char* aberrationText,
                          const char* formula);

}  // namespace ondelis
