#include <fontconfig/fontconfig.h>

#include "host/common/font.h"

namespace ondelis {

namespace {

// The Greek letters the captions hold: ρ ψ Ψ λ π.
constexpr FcChar32 captionGreek[] = {0x03C1, 0x03C8, 0x03A8, 0x03BB, 0x03C0};

struct FontChoice {
    std::string file;
    int index = 0;
};

bool coversCaptionGreek(const FcCharSet* charset) {
    for (FcChar32 letter : captionGreek) {
        if (!FcCharSetHasChar(charset, letter)) return false;
    }
    return true;
}

// The closest match to a plain sans face that really holds every letter: the
// charset in the pattern steers the sort, and each candidate is checked,
// because fontconfig returns its best match even when nothing covers them.
FontChoice findSansWithGreek() {
    FontChoice choice;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return choice;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    for (FcChar32 letter : captionGreek) FcCharSetAddChar(wanted, letter);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcFontSet* candidates = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    for (int i = 0; candidates != nullptr && i < candidates->nfont; ++i) {
        FcPattern* font = candidates->fonts[i];
        FcCharSet* charset = nullptr;
        FcChar8* file = nullptr;
        FcBool scalable = FcFalse;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
        if (!coversCaptionGreek(charset)) continue;
        choice.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(font, FC_INDEX, 0, &choice.index);
        break;
    }
    if (candidates != nullptr) FcFontSetDestroy(candidates);
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return choice;
}

}  // namespace

std::unique_ptr<FreeTypeFont> FreeTypeFont::openSansWithGreek(int maxCellHeight) {
    const FontChoice choice = findSansWithGreek();
    if (choice.file.empty()) return nullptr;
    return openFile(choice.file, choice.index, maxCellHeight);
}

}  // namespace ondelis
