/*
 * Converts raster colours to the pixel layout of an X visual and sends boxes of them to a window.
 * describe decides whether a window's visual can be used and is meant to pass before a WindowImage
 * is constructed. The constructor derives shifts, widths and filler bits from the visual's masks,
 * and resize builds the client-side image over a buffer the object owns. put then clips a box,
 * converts it through pixelValue into that image and sends the same box, so a change of window
 * size needs a resize before the next put can fill it.
 */
#include "host/x11/x11_window.h"

#include <cstring>

namespace ondelis {

namespace {

// Finds where a mask's run of ones starts and how long it is: 0x7E0 gives shift 5 and 6 bits. A
// zero mask must return early, or the first loop would never end.
void maskShape(unsigned long mask, int& shift, int& bits) {
    shift = 0;
    bits = 0;
    if (mask == 0) return;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    while ((mask & 1) != 0) {
        mask >>= 1;
        ++bits;
    }
}

// Depth and storage size differ: depth 24 is commonly stored in 32 bits. A depth the server does
// not list gives 0, which describe turns down.
int bitsPerPixelOf(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    }
    if (formats != nullptr) XFree(formats);
    return bits;
}

const char* visualClassName(int visualClass) {
    switch (visualClass) {
        case StaticGray:
            return "StaticGray";
        case GrayScale:
            return "GrayScale";
        case StaticColor:
            return "StaticColor";
        case PseudoColor:
            return "PseudoColor";
        case TrueColor:
            return "TrueColor";
        case DirectColor:
            return "DirectColor";
        default:
            return "unknown";
    }
}

}  // namespace

bool WindowImage::describe(Display* display, const XWindowAttributes& attributes, std::string& error) {
    if (attributes.c_class == InputOnly) {
        error = "the window is input-only and cannot be drawn on";
        return false;
    }
    const Visual* visual = attributes.visual;
    const int visualClass = visual->c_class;
    const int bits = bitsPerPixelOf(display, attributes.depth);
    // Only TrueColor lets a pixel be computed from the masks alone; the other classes go through a
    // colormap. Depth 15 passes when it is stored in 16 bits.
    if (visualClass != TrueColor || (bits != 16 && bits != 24 && bits != 32) || attributes.depth < 15) {
        error = std::string("cannot draw on a ") + visualClassName(visualClass) + " visual of depth " +
                std::to_string(attributes.depth) + "; a TrueColor visual of depth 15 to 32 is needed";
        return false;
    }
    return true;
}

WindowImage::WindowImage(Display* display, Window window, const XWindowAttributes& attributes)
    : display_(display), window_(window), visual_(attributes.visual), depth_(attributes.depth) {
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    maskShape(visual_->red_mask, shift_[0], bits_[0]);
    maskShape(visual_->green_mask, shift_[1], bits_[1]);
    maskShape(visual_->blue_mask, shift_[2], bits_[2]);
    // Shifting by 32 would be undefined where unsigned long has 32 bits, so full depth has its own
    // case.
    const unsigned long depthMask = depth_ >= 32 ? 0xFFFFFFFFUL : (1UL << depth_) - 1;
    // At depth 32 with 8-bit colour masks in the low 24 bits this is 0xFF000000, which keeps the
    // window opaque under a compositor; at depth 24 it is 0.
    opaque_ = depthMask & ~(visual_->red_mask | visual_->green_mask | visual_->blue_mask);
    resize(attributes.width, attributes.height);
}

WindowImage::~WindowImage() {
    if (image_ != nullptr) {
        image_->data = nullptr;  // owned by data_
        XDestroyImage(image_);
    }
    XFreeGC(display_, gc_);
}

void WindowImage::resize(int width, int height) {
    if (image_ != nullptr) {
        // XDestroyImage frees the pixel data too, so the vector's memory is detached first.
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }
    // Leaves image_ null, which put takes as nothing to draw on.
    if (width < 1 || height < 1) return;
    // Rows are padded to 32 bits and Xlib works out the stride: 5 pixels of 24 bits take 15 bytes,
    // padded to 16.
    image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image_ == nullptr) return;
    // Pixels are stored in this machine's byte order; the library reorders
    // them for a server of the other order.
    const std::uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    image_->byte_order = first == 1 ? LSBFirst : MSBFirst;
    // assign may move the buffer, so the image's data pointer is set only after it.
    data_.assign(static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height), 0);
    image_->data = data_.data();
}

unsigned long WindowImage::pixelValue(Color color) const {
    const unsigned long channel[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
    unsigned long value = opaque_;
    for (int i = 0; i < 3; ++i) {
        const unsigned long scaled =
            bits_[i] >= 8 ? channel[i] << (bits_[i] - 8) : channel[i] >> (8 - bits_[i]);
        value |= scaled << shift_[i];
    }
    return value;
}

// Right and bottom are exclusive. Clipping to raster and image alike keeps the loops inside both
// while their sizes differ.
void WindowImage::put(const MemoryRaster& raster, int left, int top, int right, int bottom) {
    if (image_ == nullptr) return;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > raster.width()) right = raster.width();
    if (bottom > raster.height()) bottom = raster.height();
    if (right > image_->width) right = image_->width;
    if (bottom > image_->height) bottom = image_->height;
    if (right <= left || bottom <= top) return;

    const bool direct32 = image_->bits_per_pixel == 32;
    for (int y = top; y < bottom; ++y) {
        const Color* source = &raster.pixels()[static_cast<std::size_t>(y) * raster.width()];
        // 32-bit pixels are stored directly, which saves an XPutPixel call for each and relies on
        // the byte order set in resize.
        if (direct32) {
            char* row = image_->data + static_cast<std::size_t>(y) * image_->bytes_per_line;
            for (int x = left; x < right; ++x) {
                const std::uint32_t value = static_cast<std::uint32_t>(pixelValue(source[x]));
                std::memcpy(row + static_cast<std::size_t>(x) * 4, &value, 4);
            }
        } else {
            for (int x = left; x < right; ++x) XPutPixel(image_, x, y, pixelValue(source[x]));
        }
    }
    // Xlib copies the pixels while queuing the request, so the image may change right after.
    // Nothing here flushes the queue.
    XPutImage(display_, window_, gc_, image_, left, top, left, top, static_cast<unsigned>(right - left),
              static_cast<unsigned>(bottom - top));
}

}  // namespace ondelis
