#include "host/common/term_list.h"

#include <cstdio>
#include <cstring>

#include "optics/terms.h"

namespace ondelis {

const char* termPlainName(int index) {
    const char* name = aberrationTerms[index].name;
    const char* blanks = std::strstr(name, "  ");
    return blanks != nullptr ? blanks + 2 : name;
}

std::string termListText() {
    std::string text =
        "Terms, for --term K (the row index, or the Z number as Z4 or z4):\n"
        "  index  Z     n   m  name\n";
    for (int index = 0; index < aberrationTermCount; ++index) {
        const AberrationTerm& term = aberrationTerms[index];
        char label[8];
        std::snprintf(label, sizeof label, "Z%d", termZNumber(index));
        char line[128];
        std::snprintf(line, sizeof line, "  %5d  %-4s %2d  %2d  %s\n", index, label, static_cast<int>(term.n),
                      static_cast<int>(term.m), termPlainName(index));
        text += line;
    }
    return text;
}

}  // namespace ondelis
