// The page's side of the core: runs the animation on a memory raster and
// hands the browser the pixels each tick changed, as RGBA rows.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "host/render/font.h"
#include "optics/terms.h"
#include "settings/settings.h"

namespace ondelis {
namespace {

// Where the page carries its caption font.
constexpr const char* captionFontFile = "/fonts/caption.ttf";
constexpr int maxSide = 16384;

// A bounding box of changed pixels: columns left .. right - 1, rows top ..
// bottom - 1; empty when right <= left.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    void add(int l, int t, int r, int b) {
        if (r <= l || b <= t) return;
        if (empty()) {
            *this = Box{l, t, r, b};
            return;
        }
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    }
};

// Passes every operation to the raster and records where it may have drawn,
// so that the canvas is updated only there.
class TrackedSurface final : public DrawingSurface {
public:
    explicit TrackedSurface(MemoryRaster& raster) : raster_(raster) {}

    Box take() {
        Box box = dirty_;
        box.left = std::max(box.left, 0);
        box.top = std::max(box.top, 0);
        box.right = std::min(box.right, raster_.width());
        box.bottom = std::min(box.bottom, raster_.height());
        dirty_ = Box{};
        return box;
    }

    PenHandle createPen(Color color) override { return raster_.createPen(color); }
    void deletePen(PenHandle pen) override { raster_.deletePen(pen); }
    void selectPen(PenHandle pen) override { raster_.selectPen(pen); }
    void selectWhitePen() override { raster_.selectWhitePen(); }
    void selectBlackPen() override { raster_.selectBlackPen(); }
    void selectBlackBrush() override { raster_.selectBlackBrush(); }
    void selectSystemFont() override { raster_.selectSystemFont(); }

    void setPixel(int x, int y, Color color) override {
        raster_.setPixel(x, y, color);
        dirty_.add(x, y, x + 1, y + 1);
    }
    void moveTo(int x, int y) override {
        raster_.moveTo(x, y);
        x_ = x;
        y_ = y;
    }
    void lineTo(int x, int y) override {
        raster_.lineTo(x, y);
        dirty_.add(std::min(x_, x), std::min(y_, y), std::max(x_, x) + 1, std::max(y_, y) + 1);
        x_ = x;
        y_ = y;
    }
    void rectangle(int left, int top, int right, int bottom) override {
        raster_.rectangle(left, top, right, bottom);
        dirty_.add(left, top, right, bottom);
    }
    void setBackgroundColor(Color color) override { raster_.setBackgroundColor(color); }
    void setTextColor(Color color) override { raster_.setTextColor(color); }
    void drawText(const char* utf8, const TextRect& rect) override {
        raster_.drawText(utf8, rect);
        dirty_.add(rect.left, rect.top, rect.right, rect.bottom);
    }

private:
    MemoryRaster& raster_;
    Box dirty_;
    int x_ = 0;
    int y_ = 0;
};

struct Run {
    explicit Run(int width, int height)
        : raster(width, height, colorBlack),
          surface(raster),
          rgba(static_cast<std::size_t>(width) * height, 0xFF000000u) {}

    MemoryRaster raster;
    TrackedSurface surface;
    SaverSettings settings;
    ScreenLayout layout;
    AnimationState state;
    Animation animation{settings, layout, state};
    std::vector<std::uint32_t> rgba;  // the canvas's bytes: R, G, B, 255
    std::int32_t changed[4] = {0, 0, 0, 0};
};

std::unique_ptr<FreeTypeFont> font;
std::unique_ptr<Run> run;

// A typed value that fails the configuration dialog's check takes its default.
void copyChecked(char (&target)[settingsTextSize], const char* text, double low, double high,
                 const char* fallback) {
    const double value = std::atof(text);
    const char* kept = value > low && value <= high ? text : fallback;
    std::strncpy(target, kept, settingsTextSize - 1);
    target[settingsTextSize - 1] = '\0';
}

}  // namespace
}  // namespace ondelis

using namespace ondelis;

extern "C" {

// A new animation on a black area, starting at term `term` (any other value:
// a random one), with the settings checked as the dialog's OK checks them.
// 0 when the size is out of range.
EMSCRIPTEN_KEEPALIVE int ondelisStart(int width, int height, int term, int linear, int enlargeFactor,
                                      int captions, const char* defocusText, const char* aberrationText) {
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) return 0;
    if (!font) font = FreeTypeFont::openFile(captionFontFile, 0, 16);
    run.reset();
    run = std::make_unique<Run>(width, height);
    run->raster.setFont(font.get());
    SaverSettings& settings = run->settings;
    settings.linear = linear != 0 ? 1 : 0;
    settings.logarithm = linear != 0 ? 0 : 1;
    settings.enlargeFactor = enlargeFactor > 0 ? enlargeFactor : 10;
    settings.displayIllustration = captions != 0 ? 1 : 0;
    copyChecked(settings.defocusText, defocusText, 0.0, 20.0, "5.0");
    copyChecked(settings.aberrationText, aberrationText, 0.0, 2.0, "2.0");
    const std::int32_t first = term >= 0 && term < aberrationTermCount ? term : pickRandomTerm();
    animationCreate(run->animation, run->surface, width, height, first);
    return 1;
}

// Runs `count` ticks; the pixels they changed are ready after ondelisFlush.
EMSCRIPTEN_KEEPALIVE void ondelisTicks(int count) {
    if (!run) return;
    for (int i = 0; i < count; ++i) animationTick(run->animation);
}

// Copies what changed since the last flush into the RGBA buffer and returns
// that box as left, top, width, height (width 0: nothing changed).
EMSCRIPTEN_KEEPALIVE const std::int32_t* ondelisFlush() {
    static const std::int32_t nothing[4] = {0, 0, 0, 0};
    if (!run) return nothing;
    const Box box = run->surface.take();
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
EMSCRIPTEN_KEEPALIVE int ondelisTerm() { return run ? run->state.termIndex : 0; }
EMSCRIPTEN_KEEPALIVE int ondelisTermCount() { return aberrationTermCount; }
EMSCRIPTEN_KEEPALIVE const char* ondelisTermName(int term) {
    return term >= 0 && term < aberrationTermCount ? aberrationTerms[term].name : "";
}
EMSCRIPTEN_KEEPALIVE int ondelisTicksPerTerm() {
    return run ? static_cast<int>(ticksPerTerm(run->layout)) : 0;
}
EMSCRIPTEN_KEEPALIVE int ondelisEnlargeFactor() { return run ? run->settings.enlargeFactor : 10; }
EMSCRIPTEN_KEEPALIVE const char* ondelisDefocusText() { return run ? run->settings.defocusText : "5.0"; }
EMSCRIPTEN_KEEPALIVE const char* ondelisAberrationText() {
    return run ? run->settings.aberrationText : "2.0";
}

}  // extern "C"
