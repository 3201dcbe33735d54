#pragma once

#include <cstdint>
#include <memory>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "settings/settings.h"

#include <X11/Xlib.h>

#include "host/x11/x11_window.h"

namespace ondelis {

// The smallest box that holds both; an empty box holds nothing.
DirtyRect unite(const DirtyRect& a, const DirtyRect& b);

// One animation on one raster the size of the window; a new size makes a new
// one that starts the current term again.
struct Scene {
    std::unique_ptr<MemoryRaster> raster;
    Animation animation;
    std::int64_t ticksDone = 0;
    std::int32_t dpi = referenceDpi;  // the display's, for the captions; kept across new sizes
};

// The resolution the desktop gives its fonts, the Xft.dpi resource; 96 when
// it is not set or not a number.
std::int32_t displayDpi(Display* display);

// A new raster of the window's size, with a new animation on it starting
// at term.
void startScene(Scene& scene, const SaverSettings& settings, RasterFont* font, int width, int height,
                std::int32_t term);

// The -fps overlay goes where the pictures never draw, so that they keep
// every pixel of their own; a window with no such room shows none.
constexpr int frameRateWidth = 64;
constexpr int frameRateHeight = 13;

// The frame rate in the overlay's box, sent to the window at once.
void showFrameRate(Scene& scene, WindowImage& image, RasterFont* font, double rate);

void endScene(Scene& scene);

}  // namespace ondelis
