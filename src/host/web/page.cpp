// The page's side of the core: runs the animation on a memory raster and
// hands the browser the pixels each tick changed, as RGBA rows.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/caption.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "host/common/font.h"
#include "host/common/random_source.h"
#include "optics/terms.h"
#include "settings/setting_forms.h"
#include "settings/settings.h"

namespace ondelis {
namespace {

// Where the page carries its caption font.
constexpr const char* captionFontFile = "/fonts/caption.ttf";
constexpr int maxSide = maxSurfaceSide;
// Besides its two whole-area buffers a run needs lines, glyphs and the
// allocator's own bookkeeping; this much room is asked for on top.
constexpr std::size_t runSlack = std::size_t{16} << 20;

struct Run {
    explicit Run(int width, int height)
        : raster(width, height, colorBlack), rgba(static_cast<std::size_t>(width) * height, 0xFF000000u) {}

    MemoryRaster raster;
    Animation animation;
    std::vector<std::uint32_t> rgba;  // the canvas's bytes: R, G, B, 255
    std::int32_t changed[4] = {0, 0, 0, 0};
};

std::unique_ptr<FreeTypeFont> font;
std::int32_t fontDpi = 0;
std::unique_ptr<Run> run;
// The settings the next start takes, as the page has typed them.
SaverSettings typedSettings;

}  // namespace
}  // namespace ondelis

using namespace ondelis;

extern "C" {

// One setting for the next start, by its address name, in the form and by
// the rules of setTypedValue (as the dialog's OK checks them): 1 when kept,
// 0 when it took the default instead, -1 when no setting has the name.
EMSCRIPTEN_KEEPALIVE int ondelisTypeSetting(const char* address, const char* text) {
    const SettingRow* row = settingByAddress(address);
    if (!row) return -1;
    return setTypedValue(typedSettings, *row, text) ? 1 : 0;
}

// A new animation on a black area, starting at term `term` (any other value:
// a random one), with the typed settings and the captions sized for a screen
// of dpi dots per inch. 1 when it runs; 0 when the size is out of range and
// -1 when the memory for it cannot be had, and then no animation runs.
EMSCRIPTEN_KEEPALIVE int ondelisStart(int width, int height, int term, int dpi) {
    run.reset();
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) return 0;
    dpi = clampDpi(dpi);
    if (!font || fontDpi != dpi) {
        font = FreeTypeFont::openFile(captionFontFile, 0, captionCellHeightAt(dpi));
        fontDpi = dpi;
    }
    // A failed allocation inside the run would abort the whole module, so
    // the memory is tried first: malloc only says no when the heap cannot
    // grow, and what it gave back serves the buffers allocated next. The
    // volatile keeps the compiler from taking the unused block for granted.
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    void* volatile room = std::malloc(2 * area * sizeof(std::uint32_t) + runSlack);
    if (!room) return -1;
    std::free(room);
    run = std::make_unique<Run>(width, height);
    run->raster.setFont(font.get());
    run->animation.settings = typedSettings;
    const std::int32_t first = term >= 0 && term < aberrationTermCount ? term : pickRandomTerm(randomValue());
    animationCreate(run->animation, run->raster, width, height, first, dpi);
    return 1;
}

// Runs `count` ticks; the pixels they changed are ready after ondelisFlush.
EMSCRIPTEN_KEEPALIVE void ondelisTicks(int count) {
    if (!run) return;
    for (int i = 0; i < count; ++i) animationTick(run->animation);
}

// Shows the term's start before its first tick: its captions, at once, for
// a page that starts a term while it is paused.
EMSCRIPTEN_KEEPALIVE void ondelisBeginTerm() {
    if (run) animationBeginTerm(run->animation);
}

// Copies what changed since the last flush into the RGBA buffer and returns
// that box as left, top, width, height (width 0: nothing changed).
EMSCRIPTEN_KEEPALIVE const std::int32_t* ondelisFlush() {
    static const std::int32_t nothing[4] = {0, 0, 0, 0};
    if (!run) return nothing;
    // The raster keeps the box of every pixel it wrote since the last flush.
    const DirtyRect box = run->raster.takeDirty();
    std::int32_t* changed = run->changed;
    if (box.empty()) {
        std::fill(changed, changed + 4, 0);
        return changed;
    }
    const int width = run->raster.width();
    const std::vector<Color>& pixels = run->raster.pixels();
    for (int y = box.top; y < box.bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        for (int x = box.left; x < box.right; ++x) run->rgba[row + x] = pixels[row + x] | 0xFF000000u;
    }
    changed[0] = box.left;
    changed[1] = box.top;
    changed[2] = box.right - box.left;
    changed[3] = box.bottom - box.top;
    return changed;
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t* ondelisPixels() { return run ? run->rgba.data() : nullptr; }
EMSCRIPTEN_KEEPALIVE int ondelisTerm() { return run ? run->animation.termIndex() : 0; }
EMSCRIPTEN_KEEPALIVE int ondelisTermCount() { return aberrationTermCount; }
EMSCRIPTEN_KEEPALIVE const char* ondelisTermName(int term) {
    return term >= 0 && term < aberrationTermCount ? aberrationTerms[term].name : "";
}
// A term as a user names it, its index or its Z number ("Z4"); -1 for none.
EMSCRIPTEN_KEEPALIVE int ondelisTermFromText(const char* text) {
    int index = 0;
    return termIndexFromText(text, index) ? index : -1;
}
// The current term's caption as text, its three lines apart: the name, the
// indices and the formula, as the band shows them.
EMSCRIPTEN_KEEPALIVE const char* ondelisCaption() {
    static char text[3 * captionTextSize];
    text[0] = '\0';
    if (!run) return text;
    const AberrationTerm& term = aberrationTerms[run->animation.termIndex()];
    char line[captionTextSize];
    formatNameCaption(line, term.name);
    std::strcat(text, line);
    std::strcat(text, "\n");
    formatIndicesCaption(line, term.n, term.m);
    std::strcat(text, line);
    std::strcat(text, "\n");
    formatFormulaCaption(line, run->animation.settings.aberrationText, term.formula);
    std::strcat(text, line);
    return text;
}
EMSCRIPTEN_KEEPALIVE int ondelisTicksPerTerm() {
    return run ? static_cast<int>(ticksPerTerm(run->animation.layout())) : 0;
}
// The running animation's setting (the defaults when none runs), by its
// address name, in the form ondelisTypeSetting takes; "" for no such name.
EMSCRIPTEN_KEEPALIVE const char* ondelisSetting(const char* address) {
    static char text[settingsTextSize];
    text[0] = '\0';
    if (const SettingRow* row = settingByAddress(address))
        storedValueText(run ? run->animation.settings : defaultSettings, *row, text, sizeof text);
    return text;
}
// The table of settings' rows that the page offers, as JSON: the address's
// parameters, their defaults, ranges and words, and the controls' labels.
EMSCRIPTEN_KEEPALIVE const char* ondelisSettingRows() {
    static const std::string rows = pageSettingsJson();
    return rows.c_str();
}
EMSCRIPTEN_KEEPALIVE int ondelisMaxSide() { return maxSurfaceSide; }
// Whether a typed text lies in the range of the setting of this address name.
EMSCRIPTEN_KEEPALIVE int ondelisSettingAccepted(const char* address, const char* text) {
    const SettingRow* row = settingByAddress(address);
    return row && row->kind == SettingKind::text && textAccepted(*row, text) ? 1 : 0;
}

}  // extern "C"
