// ondelis: the animation as a hack of the X screen saver. It draws on a
// memory raster, one tick every 10 ms, and sends the window only the box each
// tick changed.

#include <poll.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "host/common/arguments.h"
#include "host/common/font.h"
#include "host/common/random_source.h"
#include "host/common/standard_streams.h"
#include "host/common/term_list.h"
#include "host/x11/options.h"
#include "host/x11/tick_pace.h"

// After the core: Xlib's macros (Complex, Status, None, ...) would clash
// with its names.
#include <X11/Xlib.h>

#include "host/x11/scene.h"
#include "host/x11/session.h"
#include "host/x11/x11_window.h"

namespace ondelis {
namespace {

// Everything the running hack holds, from the display to its next tick.
struct Hack {
    HackOptions options;
    Display* display = nullptr;
    Target target;
    XWindowAttributes attributes{};
    Scene scene;
    std::unique_ptr<FreeTypeFont> font;
    std::unique_ptr<FreeTypeFont> frameRateFont;
    std::unique_ptr<WindowImage> image;  // freed before the display is closed
    std::int64_t nextTick = 0;
    // Only the time the ticks run counts, not a finished --ticks picture held.
    TickPace pace;
    bool running = true;
    bool destroyed = false;
    int exitCode = 0;
};

constexpr std::int64_t tickPeriod = static_cast<std::int64_t>(timerPeriodMs) * 1000000;

// The options; an exit code when they are bad or only ask for help or the
// version, else -1.
int readOptions(int argc, char** argv, HackOptions& options) {
    std::string error;
    if (!parseHackOptions(argc, argv, options, error)) {
        printError(error);
        return exitUsage;
    }
    if (options.help) {
        std::fputs(hackUsageText, stdout);
        std::printf("\n%s", termListText().c_str());
        return std::fflush(stdout) == 0 ? 0 : exitFailure;
    }
    if (options.version) {
        std::printf("ondelis %s\n", ONDELIS_VERSION);
        return std::fflush(stdout) == 0 ? 0 : exitFailure;
    }
    for (const std::string& warning : options.warnings) printError("warning: " + warning);
    return -1;
}

// The daemon names its window in the environment; a malformed name is a bad
// argument like any other.
bool namedWindowOf(const HackOptions& options, Window& namedWindow) {
    namedWindow = 0;
    if (options.target == HackTarget::windowId) {
        namedWindow = options.windowId;
    } else if (options.target == HackTarget::root) {
        const char* fromEnvironment = std::getenv("XSCREENSAVER_WINDOW");
        if (fromEnvironment != nullptr && fromEnvironment[0] != 0) {
            std::uint32_t id = 0;
            if (!parseWindowId(fromEnvironment, id)) {
                printError("XSCREENSAVER_WINDOW is not a window id: " + quotedArgument(fromEnvironment));
                return false;
            }
            namedWindow = id;
        }
    }
    return true;
}

Display* openDisplay(const HackOptions& options) {
    XSetErrorHandler(recordError);
    XSetIOErrorHandler(lostConnection);
    const char* displayName = options.displayGiven ? options.display.c_str() : nullptr;
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        const char* shown = displayName != nullptr ? displayName : std::getenv("DISPLAY");
        printError("cannot open display " + quotedArgument(shown != nullptr ? shown : ""));
    }
    return display;
}

// The window to draw on, its attributes read and its events selected; an exit
// code when there is none to draw on, else -1.
int findTarget(Hack& hack, Window namedWindow) {
    Display* display = hack.display;
    const int screen = DefaultScreen(display);
    Target& target = hack.target;
    XWindowAttributes& attributes = hack.attributes;
    if (namedWindow != 0) {
        target.window = namedWindow;
        // Selected before the window is checked, so that its destruction at
        // any moment after the check is noticed. On a window that is already
        // gone the request fails, and so does the check.
        XSelectInput(display, target.window, StructureNotifyMask | ExposureMask);
        if (!windowAttributes(display, target.window, attributes)) {
            printError("no window " + hexId(target.window) + " on the display");
            return exitUsage;
        }
    } else if (hack.options.target == HackTarget::root) {
        target.window = virtualRoot(display, screen);
        if (!windowAttributes(display, target.window, attributes)) {
            printError("the root window " + hexId(target.window) + " cannot be read");
            return exitFailure;
        }
    } else {
        // The window takes the screen's default visual: check it before a
        // window appears that could not be drawn.
        attributes.c_class = InputOutput;
        attributes.visual = DefaultVisual(display, screen);
        attributes.depth = DefaultDepth(display, screen);
    }
    std::string error;
    if (!WindowImage::describe(display, attributes, error)) {
        printError(error);
        return exitFailure;
    }
    if (target.window == 0) {
        target.own = true;
        target.window = createOwnWindow(display, screen, hack.options, target.deleteWindow);
        if (!windowAttributes(display, target.window, attributes)) {
            printError("cannot create a window");
            return exitFailure;
        }
    } else if (namedWindow == 0) {
        XSelectInput(display, target.window, StructureNotifyMask | ExposureMask);
    }
    XSync(display, False);
    errorTrap.count = 0;
    return -1;
}

bool ticking(const Hack& hack) {
    return !hack.options.ticksGiven || hack.scene.ticksDone < hack.options.ticks;
}

// A scene just started: its first tick is a period away, and its pace counts
// from now while it has ticks to run.
void restartTicks(Hack& hack) {
    const std::int64_t now = monotonicNanoseconds();
    hack.nextTick = now + tickPeriod;
    if (ticking(hack)) hack.pace.start(now);
}

// The fonts, the first scene and its first picture on the window.
void startDrawing(Hack& hack) {
    Scene& scene = hack.scene;
    const HackOptions& options = hack.options;
    scene.dpi = displayDpi(hack.display);
    hack.font = FreeTypeFont::openSansWithGreek(captionCellHeightAt(scene.dpi));
    if (hack.font == nullptr)
        printError("warning: no sans font with Greek letters found; captions stay blank");
    if (options.fps) hack.frameRateFont = FreeTypeFont::openSansWithGreek(frameRateHeight);

    const int width = hack.attributes.width;
    const int height = hack.attributes.height;
    hack.image = std::make_unique<WindowImage>(hack.display, hack.target.window, hack.attributes);
    const std::int32_t firstTerm = options.termGiven ? options.term : pickRandomTerm(randomValue());
    startScene(scene, options.settings, hack.font.get(), width, height, firstTerm);
    hack.image->put(*scene.raster, 0, 0, width, height);
    XFlush(hack.display);

    restartTicks(hack);
}

// What the queued events leave to do.
struct Pending {
    bool resized = false;
    int width = 0;
    int height = 0;
    DirtyRect exposed;
};

// Every queued event is read before the window is drawn again: the last of a
// storm of size changes restarts the scene once, and the parts that were
// exposed are sent once.
Pending readEvents(Hack& hack) {
    Pending pending;
    const Target& target = hack.target;
    while (hack.running && stopRequested == 0 && XPending(hack.display) > 0) {
        XEvent event;
        XNextEvent(hack.display, &event);
        switch (event.type) {
            case Expose:
                if (event.xexpose.window == target.window) {
                    pending.exposed =
                        unite(pending.exposed, DirtyRect{event.xexpose.x, event.xexpose.y,
                                                         event.xexpose.x + event.xexpose.width,
                                                         event.xexpose.y + event.xexpose.height});
                }
                break;
            case ConfigureNotify:
                if (event.xconfigure.window == target.window) {
                    pending.resized = true;
                    pending.width = event.xconfigure.width;
                    pending.height = event.xconfigure.height;
                }
                break;
            case DestroyNotify:
                if (event.xdestroywindow.window == target.window) {
                    hack.destroyed = true;
                    hack.running = false;
                }
                break;
            case ClientMessage:
                if (target.own && static_cast<Atom>(event.xclient.data.l[0]) == target.deleteWindow) {
                    hack.running = false;
                }
                break;
            case KeyPress:
                if (target.own && isQuitKey(event.xkey)) hack.running = false;
                break;
            default:
                break;
        }
    }
    return pending;
}

// A new size starts the scene again; what was exposed is sent again.
void applyEvents(Hack& hack, Pending& pending) {
    Scene& scene = hack.scene;
    if (pending.resized &&
        (pending.width != scene.raster->width() || pending.height != scene.raster->height())) {
        const std::int32_t term = scene.state.termIndex;
        endScene(scene);
        startScene(scene, hack.options.settings, hack.font.get(), pending.width, pending.height, term);
        hack.image->resize(pending.width, pending.height);
        pending.exposed = DirtyRect{0, 0, pending.width, pending.height};
        // The new scene draws its ticks afresh.
        restartTicks(hack);
        double rate = 0.0;
        if (hack.options.fps && hack.pace.lastShown(rate))
            showFrameRate(scene, *hack.image, hack.frameRateFont.get(), rate);
    }
    const DirtyRect& exposed = pending.exposed;
    if (!exposed.empty()) {
        hack.image->put(*scene.raster, exposed.left, exposed.top, exposed.right, exposed.bottom);
        XFlush(hack.display);
    }
}

// After X errors: whether the window is still there to draw on.
bool recoverFromErrors(Hack& hack) {
    if (errorTrap.count == 0) return true;
    const Window window = hack.target.window;
    // A destroyed window's notice may follow the errors it caused.
    XEvent event;
    if (XCheckTypedWindowEvent(hack.display, window, DestroyNotify, &event)) {
        hack.destroyed = true;
        return false;
    }
    XWindowAttributes still{};
    if (!windowAttributes(hack.display, window, still)) {
        printError("the window " + hexId(window) + " is gone");
        hack.destroyed = true;
        hack.exitCode = exitFailure;
        return false;
    }
    errorTrap.count = 0;
    return true;
}

// Waits for the display, a signal or the next tick; false when the hack is
// to end. The wait comes first even when a tick is overdue, so that ticks
// slower than the period still let signals through.
bool waitForWork(Hack& hack) {
    const std::int64_t now = monotonicNanoseconds();
    int timeout = -1;
    if (ticking(hack))
        timeout = now >= hack.nextTick ? 0 : static_cast<int>((hack.nextTick - now + 999999) / 1000000);
    // Events that Xlib read in passing (while syncing, or while a large image
    // went out) wait in its own queue, where the socket no longer shows them.
    if (XEventsQueued(hack.display, QueuedAlready) > 0) timeout = 0;
    pollfd waits[2] = {{ConnectionNumber(hack.display), POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
    const int ready = poll(waits, 2, timeout);
    if (ready < 0 && errno != EINTR) {
        printError("cannot wait for the display");
        hack.exitCode = exitFailure;
        return false;
    }
    if (ready > 0 && (waits[1].revents & POLLIN) != 0) return false;
    if (ready > 0 && (waits[0].revents & (POLLERR | POLLHUP)) != 0 && XPending(hack.display) == 0) {
        lostConnection(hack.display);
    }
    return true;
}

// One tick when it is due, and what it changed sent to the window.
void tickIfDue(Hack& hack) {
    Scene& scene = hack.scene;
    const HackOptions& options = hack.options;
    std::int64_t now = monotonicNanoseconds();
    if (!ticking(hack) || now < hack.nextTick) return;
    Animation animation{scene.settings, scene.layout, scene.state};
    animationTick(animation);
    ++scene.ticksDone;
    hack.pace.tick();
    const DirtyRect dirty = scene.raster->takeDirty();
    if (!dirty.empty()) hack.image->put(*scene.raster, dirty.left, dirty.top, dirty.right, dirty.bottom);
    const std::int64_t drawn = monotonicNanoseconds();
    if (options.ticksGiven && scene.ticksDone >= options.ticks) hack.pace.stop(drawn);
    double rate = 0.0;
    if (options.fps && hack.pace.takeShown(drawn, rate))
        showFrameRate(scene, *hack.image, hack.frameRateFont.get(), rate);
    XFlush(hack.display);
    // One tick at most is pending, as with a window timer: a late tick is
    // followed by the next one at once, never by a burst.
    hack.nextTick += tickPeriod;
    now = monotonicNanoseconds();
    if (hack.nextTick < now) hack.nextTick = now;
}

void tearDown(Hack& hack) {
    if (hack.options.fps) {
        const std::int64_t ended = monotonicNanoseconds();
        hack.pace.stop(ended);
        std::fprintf(stderr, "%s: %lld ticks in %.2f s, %.1f per second\n", programName,
                     static_cast<long long>(hack.pace.ticks()), hack.pace.seconds(ended),
                     hack.pace.perSecond(ended));
    }
    endScene(hack.scene);
    hack.image.reset();
    if (hack.target.own && !hack.destroyed) XDestroyWindow(hack.display, hack.target.window);
    XCloseDisplay(hack.display);
}

int run(int argc, char** argv) {
    Hack hack;
    const int optionsExit = readOptions(argc, argv, hack.options);
    if (optionsExit >= 0) return optionsExit;
    Window namedWindow = 0;
    if (!namedWindowOf(hack.options, namedWindow)) return exitUsage;

    // Before anything is created, so that a signal during the setup still
    // ends the hack cleanly.
    if (!installSignals()) {
        printError("cannot set up signal handling");
        return exitFailure;
    }
    hack.display = openDisplay(hack.options);
    if (hack.display == nullptr) return exitUsage;
    const int targetExit = findTarget(hack, namedWindow);
    if (targetExit >= 0) {
        XCloseDisplay(hack.display);
        return targetExit;
    }

    startDrawing(hack);
    while (hack.running) {
        Pending pending = readEvents(hack);
        if (!hack.running || stopRequested != 0) break;
        applyEvents(hack, pending);
        if (!recoverFromErrors(hack)) break;
        if (!waitForWork(hack)) break;
        tickIfDue(hack);
    }
    tearDown(hack);
    return hack.exitCode;
}

}  // namespace
}  // namespace ondelis

int main(int argc, char** argv) {
    if (!ondelis::fillClosedStandardStreams(ondelis::programName)) return ondelis::exitFailure;
    return ondelis::runUnlessOutOfMemory(ondelis::programName, ondelis::run, argc, argv);
}
