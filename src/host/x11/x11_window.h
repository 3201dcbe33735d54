#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animation/memory_raster.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ondelis {

// Turns the raster's 0x00BBGGRR colours into pixel values of a TrueColor
// visual, whatever its masks, and keeps one image of the whole window that
// only the changed parts of are converted and sent.
class WindowImage {
public:
    // False, with a message, for a visual the hack cannot draw.
    static bool describe(Display* display, const XWindowAttributes& attributes, std::string& error);

    WindowImage(Display* display, Window window, const XWindowAttributes& attributes);
    ~WindowImage();
    WindowImage(const WindowImage&) = delete;
    WindowImage& operator=(const WindowImage&) = delete;

    // Sets the image to the window's size, all unconverted.
    void resize(int width, int height);

    // Converts the box of the raster (clipped to both) and sends it.
    void put(const MemoryRaster& raster, int left, int top, int right, int bottom);

private:
    unsigned long pixelValue(Color color) const;

    Display* display_;
    Window window_;
    GC gc_;
    Visual* visual_;
    int depth_;
    XImage* image_ = nullptr;
    std::vector<char> data_;
    int shift_[3] = {0, 0, 0};  // red, green, blue
    int bits_[3] = {0, 0, 0};
    unsigned long opaque_ = 0;  // bits of the depth outside the colour masks, such as alpha
};

}  // namespace ondelis
