#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation.h"
#include "animation/memory_raster.h"
#include "optics/terms.h"

namespace ondelis::test {

// A surface that logs every call and draws on a memory raster, so a test can
// check both the order of operations and the pixels.
class RecordingSurface final : public DrawingSurface {
public:
    struct Text {
        std::string text;
        TextRect rect;
        Color textColor;
        Color backgroundColor;
    };

    RecordingSurface(int width, int height, Color background = colorBlack)
        : raster(width, height, background) {}

    PenHandle createPen(Color color) override {
        const PenHandle pen = raster.createPen(color);
        log.push_back("createPen " + hex(color));
        penColors.push_back({pen, color});
        return pen;
    }
    void deletePen(PenHandle pen) override {
        log.push_back("deletePen " + hex(colorOf(pen)));
        raster.deletePen(pen);
    }
    void selectPen(PenHandle pen) override { raster.selectPen(pen); }
    void selectWhitePen() override { raster.selectWhitePen(); }
    void selectBlackPen() override {
        log.push_back("selectBlackPen");
        raster.selectBlackPen();
    }
    void selectBlackBrush() override {
        log.push_back("selectBlackBrush");
        raster.selectBlackBrush();
    }
    void selectSystemFont() override {
        log.push_back("selectSystemFont");
        raster.selectSystemFont();
    }
    void setPixel(int x, int y, Color color) override { raster.setPixel(x, y, color); }
    void setPixelLine(int x, int y, LineAxis axis, const Color* colors, int count) override {
        raster.setPixelLine(x, y, axis, colors, count);
    }
    void moveTo(int x, int y) override { raster.moveTo(x, y); }
    void lineTo(int x, int y) override { raster.lineTo(x, y); }
    void rectangle(int left, int top, int right, int bottom) override {
        log.push_back("rectangle " + std::to_string(left) + "," + std::to_string(top) + "," +
                      std::to_string(right) + "," + std::to_string(bottom));
        raster.rectangle(left, top, right, bottom);
    }
    void setBackgroundColor(Color color) override {
        log.push_back("setBackgroundColor " + hex(color));
        background = color;
        raster.setBackgroundColor(color);
    }
    void setTextColor(Color color) override {
        textColor = color;
        raster.setTextColor(color);
    }
    void drawText(const char* utf8, const TextRect& rect) override {
        log.push_back("drawText");
        texts.push_back({utf8, rect, textColor, background});
        raster.drawText(utf8, rect);
    }
    int textWidth(const char* utf8) override { return raster.textWidth(utf8); }

    MemoryRaster raster;
    std::vector<std::string> log;
    std::vector<Text> texts;

private:
    static std::string hex(Color color) {
        char text[16];
        std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(color));
        return text;
    }
    Color colorOf(PenHandle pen) const {
        for (const auto& entry : penColors)
            if (entry.first == pen) return entry.second;
        return 0xFFFFFFFFu;
    }

    std::vector<std::pair<PenHandle, Color>> penColors;
    Color textColor = colorBlack;
    Color background = colorWhite;
};

// The three records of a running animation on a recording surface of the
// client size. The settings are the defaults unless a test changes them
// before create().
struct Rig {
    Rig(int width, int height, Color background = colorBlack)
        : surface(width, height, background), w(width), h(height) {}

    void create(std::int32_t firstTerm = 0, std::int32_t dpi = referenceDpi) {
        animationCreate(animation, surface, w, h, firstTerm, dpi);
    }

    // Runs ticks until the current term's cycle has ended; returns the number
    // of ticks, or -1 after maxTicks without an end.
    int runCycle(int maxTicks = 100000) {
        for (int ticks = 1; ticks <= maxTicks; ++ticks) {
            animationTick(animation);
            if (state.newTermPending) return ticks;
        }
        return -1;
    }

    // Puts the animation at the start of a phase of the given term, as the
    // driver would leave it, without drawing what comes before.
    void enterPhase(std::int32_t phase, std::int32_t termIndex) {
        state.termIndex = termIndex;
        state.newTermPending = 0;
        state.n = aberrationTerms[termIndex].n;
        state.m = aberrationTerms[termIndex].m;
        state.phase = phase;
        state.phaseStart = 1;
    }

    const MemoryRaster& raster() const { return surface.raster; }
    Color pixel(int x, int y) const { return surface.raster.pixel(x, y); }

    RecordingSurface surface;
    int w;
    int h;
    SaverSettings settings;
    ScreenLayout layout;
    AnimationState state;
    Animation animation{settings, layout, state};
};

// Number of pixels that differ from the colour given.
inline int countOtherThan(const MemoryRaster& raster, Color color) {
    int count = 0;
    for (Color pixel : raster.pixels()) count += pixel != color;
    return count;
}

}  // namespace ondelis::test
