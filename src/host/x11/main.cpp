// ondelis: the animation as a hack of the X screen saver. It draws on a
// memory raster, one tick every 10 ms, and sends the window only the box each
// tick changed.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "host/common/random_source.h"
#include "host/common/font.h"
#include "host/x11/options.h"
#include "host/x11/tick_pace.h"

// After the core: Xlib's macros (Complex, Status, None, ...) would clash
// with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "host/x11/x11_window.h"

namespace ondelis {
namespace {

constexpr const char* programName = "ondelis";
constexpr int exitFailure = 1;  // the display or the window failed while running
constexpr int exitUsage = 2;    // bad options, no display, no such window

void printError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
}

std::string hexId(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// X errors are counted, never printed: a request on a window that has just
// been destroyed is an expected race, and anything else shows as the window
// failing.
struct ErrorTrap {
    int count = 0;
    unsigned char lastCode = 0;
    XID lastResource = 0;
};
ErrorTrap errorTrap;

int recordError(Display*, XErrorEvent* event) {
    ++errorTrap.count;
    errorTrap.lastCode = event->error_code;
    errorTrap.lastResource = event->resourceid;
    return 0;
}

int lostConnection(Display*) {
    printError("lost the connection to the X display");
    std::fflush(stderr);
    std::_Exit(exitFailure);
}

// SIGTERM and SIGINT reach the loop through a pipe, so a signal that comes
// just before the loop waits still wakes it, and through a flag that the
// loop reads between events, so that no queue of events holds it up.
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) {
    stopRequested = 1;
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    const ssize_t written = write(signalPipe[1], &byte, 1);
    static_cast<void>(written);
    errno = saved;
}

bool installSignals() {
    if (pipe(signalPipe) != 0) return false;
    for (int descriptor : signalPipe) {
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Attributes of a window that may not exist; false if it does not.
bool windowAttributes(Display* display, Window window, XWindowAttributes& attributes) {
    XSync(display, False);
    const int before = errorTrap.count;
    const Status status = XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    return status != 0 && errorTrap.count == before;
}

// The child of the root that carries __SWM_VROOT, which desktops that draw
// their own background put over the real root; else the root.
Window virtualRoot(Display* display, int screen) {
    const Window root = RootWindow(display, screen);
    const Atom vrootAtom = XInternAtom(display, "__SWM_VROOT", False);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = root;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == root; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], vrootAtom, 0, 1, False, XA_WINDOW, &type, &format,
                                   &items, &after, &data) == Success &&
                type == XA_WINDOW && format == 32 && items == 1 && data != nullptr) {
                found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
            }
            if (data != nullptr) XFree(data);
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

struct Target {
    Window window = 0;
    bool own = false;
    Atom deleteWindow = 0;
};

Window createOwnWindow(Display* display, int screen, const HackOptions& options, Atom& deleteWindow) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(options.width),
                      static_cast<unsigned>(options.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, "Ondelis");
    XClassHint classHint{};
    char name[] = "ondelis";
    char className[] = "Ondelis";
    classHint.res_name = name;
    classHint.res_class = className;
    XSetClassHint(display, window, &classHint);
    XSizeHints* sizeHints = XAllocSizeHints();
    if (sizeHints != nullptr) {
        sizeHints->flags = PSize;
        sizeHints->width = options.width;
        sizeHints->height = options.height;
        XSetWMNormalHints(display, window, sizeHints);
        XFree(sizeHints);
    }
    deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    return window;
}

// The hack's own keys: q, Q, Escape and Ctrl-C.
bool isQuitKey(XKeyEvent& event) {
    char text[8];
    KeySym keysym = 0;
    const int length = XLookupString(&event, text, sizeof text, &keysym, nullptr);
    if (keysym == XK_Escape || keysym == XK_q || keysym == XK_Q) return true;
    if (length == 1 && text[0] == 3) return true;
    return (event.state & ControlMask) != 0 && (keysym == XK_c || keysym == XK_C);
}

// The smallest box that holds both; an empty box holds nothing.
DirtyRect unite(const DirtyRect& a, const DirtyRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return DirtyRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
}

// One animation on one raster the size of the window; a new size makes a new
// one that starts the current term again.
struct Scene {
    std::unique_ptr<MemoryRaster> raster;
    SaverSettings settings;
    ScreenLayout layout;
    AnimationState state;
    std::int64_t ticksDone = 0;
    std::int32_t dpi = referenceDpi;  // the display's, for the captions; kept across new sizes
};

// The resolution the desktop gives its fonts, the Xft.dpi resource; 96 when
// it is not set or not a number.
std::int32_t displayDpi(Display* display) {
    const char* text = XGetDefault(display, "Xft", "dpi");
    if (text == nullptr) return referenceDpi;
    char* end = nullptr;
    const double dpi = std::strtod(text, &end);
    if (end == text || !(dpi > 0.0) || dpi > 1e6) return referenceDpi;
    return clampDpi(static_cast<std::int64_t>(dpi + 0.5));
}

void startScene(Scene& scene, const SaverSettings& settings, RasterFont* font, int width, int height,
                std::int32_t term) {
    scene.raster = std::make_unique<MemoryRaster>(width, height, colorBlack);
    scene.raster->setFont(font);
    scene.settings = settings;
    scene.layout = ScreenLayout{};
    scene.state = AnimationState{};
    scene.ticksDone = 0;
    Animation animation{scene.settings, scene.layout, scene.state};
    animationCreate(animation, *scene.raster, width, height, term, scene.dpi);
    scene.raster->takeDirty();
}

// The -fps overlay goes where the pictures never draw, so that they keep
// every pixel of their own; a window with no such room shows none.
constexpr int frameRateWidth = 64;
constexpr int frameRateHeight = 13;

void showFrameRate(Scene& scene, WindowImage& image, RasterFont* font, double rate) {
    ScreenBox box;
    if (font == nullptr || !boxOutsidePictures(scene.layout, frameRateWidth, frameRateHeight, box)) return;
    MemoryRaster label(frameRateWidth, frameRateHeight, colorBlack);
    label.setFont(font);
    label.selectSystemFont();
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
    const DirtyRect dirty = scene.raster->takeDirty();
    image.put(*scene.raster, dirty.left, dirty.top, dirty.right, dirty.bottom);
}

void endScene(Scene& scene) {
    if (scene.raster == nullptr) return;
    Animation animation{scene.settings, scene.layout, scene.state};
    animationDestroy(animation);
}

int run(int argc, char** argv) {
    HackOptions options;
    std::string error;
    if (!parseHackOptions(argc, argv, options, error)) {
        printError(error);
        return exitUsage;
    }
    if (options.help) {
        std::fputs(hackUsageText, stdout);
        return std::fflush(stdout) == 0 ? 0 : exitFailure;
    }
    if (options.version) {
        std::printf("ondelis %s\n", ONDELIS_VERSION);
        return std::fflush(stdout) == 0 ? 0 : exitFailure;
    }
    for (const std::string& warning : options.warnings) printError("warning: " + warning);

    // The daemon names its window in the environment; a malformed name is a
    // bad argument like any other.
    Window namedWindow = 0;
    if (options.target == HackTarget::windowId) {
        namedWindow = options.windowId;
    } else if (options.target == HackTarget::root) {
        const char* fromEnvironment = std::getenv("XSCREENSAVER_WINDOW");
        if (fromEnvironment != nullptr && fromEnvironment[0] != 0) {
            std::uint32_t id = 0;
            if (!parseWindowId(fromEnvironment, id)) {
                printError("XSCREENSAVER_WINDOW is not a window id: " + quotedArgument(fromEnvironment));
                return exitUsage;
            }
            namedWindow = id;
        }
    }

    // Before anything is created, so that a signal during the setup still
    // ends the hack cleanly.
    if (!installSignals()) {
        printError("cannot set up signal handling");
        return exitFailure;
    }
    XSetErrorHandler(recordError);
    XSetIOErrorHandler(lostConnection);
    const char* displayName = options.displayGiven ? options.display.c_str() : nullptr;
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        const char* shown = displayName != nullptr ? displayName : std::getenv("DISPLAY");
        printError("cannot open display " + quotedArgument(shown != nullptr ? shown : ""));
        return exitUsage;
    }
    const int screen = DefaultScreen(display);

    Target target;
    XWindowAttributes attributes{};
    if (namedWindow != 0) {
        target.window = namedWindow;
        // Selected before the window is checked, so that its destruction at
        // any moment after the check is noticed. On a window that is already
        // gone the request fails, and so does the check.
        XSelectInput(display, target.window, StructureNotifyMask | ExposureMask);
        if (!windowAttributes(display, target.window, attributes)) {
            printError("no window " + hexId(target.window) + " on the display");
            XCloseDisplay(display);
            return exitUsage;
        }
    } else if (options.target == HackTarget::root) {
        target.window = virtualRoot(display, screen);
        if (!windowAttributes(display, target.window, attributes)) {
            printError("the root window " + hexId(target.window) + " cannot be read");
            XCloseDisplay(display);
            return exitFailure;
        }
    } else {
        // The window takes the screen's default visual: check it before a
        // window appears that could not be drawn.
        attributes.c_class = InputOutput;
        attributes.visual = DefaultVisual(display, screen);
        attributes.depth = DefaultDepth(display, screen);
    }
    if (!WindowImage::describe(display, attributes, error)) {
        printError(error);
        XCloseDisplay(display);
        return exitFailure;
    }
    if (target.window == 0) {
        target.own = true;
        target.window = createOwnWindow(display, screen, options, target.deleteWindow);
        if (!windowAttributes(display, target.window, attributes)) {
            printError("cannot create a window");
            XCloseDisplay(display);
            return exitFailure;
        }
    } else if (namedWindow == 0) {
        XSelectInput(display, target.window, StructureNotifyMask | ExposureMask);
    }
    XSync(display, False);
    errorTrap.count = 0;

    Scene scene;
    scene.dpi = displayDpi(display);
    std::unique_ptr<FreeTypeFont> font = FreeTypeFont::openSansWithGreek(captionCellHeightAt(scene.dpi));
    if (font == nullptr) printError("warning: no sans font with Greek letters found; captions stay blank");
    std::unique_ptr<FreeTypeFont> frameRateFont =
        options.fps ? FreeTypeFont::openSansWithGreek(frameRateHeight) : nullptr;

    // Freed before the display is closed.
    auto image = std::make_unique<WindowImage>(display, target.window, attributes);
    const std::int32_t firstTerm = options.termGiven ? options.term : pickRandomTerm(randomValue());
    startScene(scene, options.settings, font.get(), attributes.width, attributes.height, firstTerm);
    image->put(*scene.raster, 0, 0, attributes.width, attributes.height);
    XFlush(display);

    constexpr std::int64_t period = static_cast<std::int64_t>(timerPeriodMs) * 1000000;
    std::int64_t nextTick = monotonicNanoseconds() + period;
    // Only the time the ticks run counts, not a finished --ticks picture held.
    TickPace pace;
    const bool ticksToRun = !options.ticksGiven || options.ticks > 0;
    if (ticksToRun) pace.start(monotonicNanoseconds());
    int exitCode = 0;
    bool running = true;
    bool destroyed = false;
    const int connection = ConnectionNumber(display);

    while (running) {
        // Every queued event is read before the window is drawn again: the
        // last of a storm of size changes restarts the scene once, and the
        // parts that were exposed are sent once.
        bool resized = false;
        int newWidth = 0;
        int newHeight = 0;
        DirtyRect exposed;
        while (running && stopRequested == 0 && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case Expose:
                    if (event.xexpose.window == target.window) {
                        exposed = unite(exposed, DirtyRect{event.xexpose.x, event.xexpose.y,
                                                           event.xexpose.x + event.xexpose.width,
                                                           event.xexpose.y + event.xexpose.height});
                    }
                    break;
                case ConfigureNotify:
                    if (event.xconfigure.window == target.window) {
                        resized = true;
                        newWidth = event.xconfigure.width;
                        newHeight = event.xconfigure.height;
                    }
                    break;
                case DestroyNotify:
                    if (event.xdestroywindow.window == target.window) {
                        destroyed = true;
                        running = false;
                    }
                    break;
                case ClientMessage:
                    if (target.own && static_cast<Atom>(event.xclient.data.l[0]) == target.deleteWindow) {
                        running = false;
                    }
                    break;
                case KeyPress:
                    if (target.own && isQuitKey(event.xkey)) running = false;
                    break;
                default:
                    break;
            }
        }
        if (!running || stopRequested != 0) break;
        if (resized && (newWidth != scene.raster->width() || newHeight != scene.raster->height())) {
            const std::int32_t term = scene.state.termIndex;
            endScene(scene);
            startScene(scene, options.settings, font.get(), newWidth, newHeight, term);
            image->resize(newWidth, newHeight);
            exposed = DirtyRect{0, 0, newWidth, newHeight};
            nextTick = monotonicNanoseconds() + period;
            // The new scene draws its ticks afresh.
            if (ticksToRun) pace.start(monotonicNanoseconds());
            double rate = 0.0;
            if (options.fps && pace.lastShown(rate)) showFrameRate(scene, *image, frameRateFont.get(), rate);
        }
        if (!exposed.empty()) {
            image->put(*scene.raster, exposed.left, exposed.top, exposed.right, exposed.bottom);
            XFlush(display);
        }
        if (errorTrap.count > 0) {
            // A destroyed window's notice may follow the errors it caused.
            XEvent event;
            if (XCheckTypedWindowEvent(display, target.window, DestroyNotify, &event)) {
                destroyed = true;
                break;
            }
            XWindowAttributes still{};
            if (!windowAttributes(display, target.window, still)) {
                printError("the window " + hexId(target.window) + " is gone");
                destroyed = true;
                exitCode = exitFailure;
                break;
            }
            errorTrap.count = 0;
        }

        // The wait comes first even when a tick is overdue, so that ticks
        // slower than the period still let signals through.
        const bool ticking = !options.ticksGiven || scene.ticksDone < options.ticks;
        std::int64_t now = monotonicNanoseconds();
        int timeout = -1;
        if (ticking) timeout = now >= nextTick ? 0 : static_cast<int>((nextTick - now + 999999) / 1000000);
        pollfd waits[2] = {{connection, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        const int ready = poll(waits, 2, timeout);
        if (ready < 0 && errno != EINTR) {
            printError("cannot wait for the display");
            exitCode = exitFailure;
            break;
        }
        if (ready > 0 && (waits[1].revents & POLLIN) != 0) break;
        if (ready > 0 && (waits[0].revents & (POLLERR | POLLHUP)) != 0 && XPending(display) == 0) {
            lostConnection(display);
        }

        now = monotonicNanoseconds();
        if (ticking && now >= nextTick) {
            Animation animation{scene.settings, scene.layout, scene.state};
            animationTick(animation);
            ++scene.ticksDone;
            pace.tick();
            const DirtyRect dirty = scene.raster->takeDirty();
            if (!dirty.empty()) image->put(*scene.raster, dirty.left, dirty.top, dirty.right, dirty.bottom);
            const std::int64_t drawn = monotonicNanoseconds();
            if (options.ticksGiven && scene.ticksDone >= options.ticks) pace.stop(drawn);
            double rate = 0.0;
            if (options.fps && pace.takeShown(drawn, rate))
                showFrameRate(scene, *image, frameRateFont.get(), rate);
            XFlush(display);
            // One tick at most is pending, as with a window timer: a late
            // tick is followed by the next one at once, never by a burst.
            nextTick += period;
            now = monotonicNanoseconds();
            if (nextTick < now) nextTick = now;
        }
    }

    if (options.fps) {
        const std::int64_t ended = monotonicNanoseconds();
        pace.stop(ended);
        std::fprintf(stderr, "%s: %lld ticks in %.2f s, %.1f per second\n", programName,
                     static_cast<long long>(pace.ticks()), pace.seconds(ended), pace.perSecond(ended));
    }
    endScene(scene);
    image.reset();
    if (target.own && !destroyed) XDestroyWindow(display, target.window);
    XCloseDisplay(display);
    return exitCode;
}

}  // namespace
}  // namespace ondelis

int main(int argc, char** argv) {
    try {
        return ondelis::run(argc, argv);
    } catch (const std::bad_alloc&) {
        ondelis::printError("out of memory");
        return ondelis::exitFailure;
    }
}
