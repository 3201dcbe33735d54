/*
 * Formats the aberration term table as aligned text; the help's list reuses the same rows with its
 * own heading line and indent.
 */
#include "host/common/term_list.h"

#include <cstdio>
#include <cstring>

#include "optics/terms.h"

namespace ondelis {

const char* termPlainName(int index) {
    const char* name = aberrationTerms[index].name;
    // Two blanks end the label, so "Z4  Defocus" gives "Defocus"; a name without them comes back
    // whole. The result points into the table.
    const char* blanks = std::strstr(name, "  ");
    return blanks != nullptr ? blanks + 2 : name;
}

std::string termTableText(const char* indent) {
    std::string text = std::string(indent) + "index  Z     n   m  name\n";
    for (int index = 0; index < aberrationTermCount; ++index) {
        const AberrationTerm& term = aberrationTerms[index];
        char label[8];
        std::snprintf(label, sizeof label, "Z%d", termZNumber(index));
        char line[128];
        std::snprintf(line, sizeof line, "%s%5d  %-4s %2d  %2d  %s\n", indent, index, label,
                      static_cast<int>(term.n), static_cast<int>(term.m), termPlainName(index));
        text += line;
    }
    return text;
}

std::string termListText() {
    return "Terms, for --term K (the row index, or the Z number as Z4 or z4):\n" + termTableText("  ");
}

}  // namespace ondelis
