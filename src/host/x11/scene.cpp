// One animation on a raster the size of the X11 window, and the frame rate
// shown over it.

#include "host/x11/scene.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <X11/Xlib.h>

namespace ondelis {

// Empty boxes are set aside first, since their coordinates would otherwise stretch the result.
// Boxes 0,0,10,10 and 20,5,30,15 unite to 0,0,30,15, including the gap between them.
DirtyRect unite(const DirtyRect& a, const DirtyRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return DirtyRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
}

std::int32_t displayDpi(Display* display) {
    const char* text = XGetDefault(display, "Xft", "dpi");
    if (text == nullptr) return referenceDpi;
    char* end = nullptr;
    const double dpi = std::strtod(text, &end);
    // Refuses text that starts with no number; the negated comparison also catches NaN. The upper
    // bound, which infinity fails too, keeps the cast below within range.
    if (end == text || !(dpi > 0.0) || dpi > 1e6) return referenceDpi;
    // Adding a half rounds to the nearest whole number, so 143.6 becomes 144 before clamping.
    return clampDpi(static_cast<std::int64_t>(dpi + 0.5));
}

void startScene(Scene& scene, const SaverSettings& settings, RasterFont* font, int width, int height,
                std::int32_t term) {
    scene.raster = std::make_unique<MemoryRaster>(width, height, colorBlack);
    scene.raster->setFont(font);
    scene.animation = Animation{};
    scene.animation.settings = settings;
    scene.ticksDone = 0;
    // The raster, its font and the settings must be in place by now, as the animation is created
    // from them. The scene's dpi is used as it stands and is not reset here.
    animationCreate(scene.animation, *scene.raster, width, height, term, scene.dpi);
    scene.raster->takeDirty();
}


void showFrameRate(Scene& scene, WindowImage& image, RasterFont* font, double rate) {
    ScreenBox box;
    if (font == nullptr || !boxOutsidePictures(scene.animation.layout(), frameRateWidth, frameRateHeight, box))
        return;
    MemoryRaster label(frameRateWidth, frameRateHeight, colorBlack);
    label.setFont(font);
    label.selectCaptionFont();
    label.setBackgroundColor(colorBlack);
    label.setTextColor(colorWhite);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f fps", rate);
    label.drawText(text, TextRect{0, 0, frameRateWidth, frameRateHeight});
    // Copied as pixels, so that the scene's pens, colours and font stay as
    // the animation left them.
    for (int y = 0; y < frameRateHeight; ++y) {
        scene.raster->setPixelLine(box.left, box.top + y, LineAxis::row,
                                   &label.pixels()[static_cast<std::size_t>(y) * frameRateWidth],
                                   frameRateWidth);
    }
    // Takes all that was marked as changed since the last take, not just the label, so other
    // pending changes are sent along with it.
    const DirtyRect dirty = scene.raster->takeDirty();
    image.put(*scene.raster, dirty.left, dirty.top, dirty.right, dirty.bottom);
}

void endScene(Scene& scene) {
    // A scene that was never started has no raster and so no animation to end.
    if (scene.raster == nullptr) return;
    animationDestroy(scene.animation);
}

}  // namespace ondelis
