// The X11 hack's session with its display: errors, signals, the clock, and
// the window it draws on.

#include "host/x11/session.h"

#include "host/common/arguments.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace ondelis {

ErrorTrap errorTrap;
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t stopRequested = 0;

void printError(const std::string& message) { printProgramError(programName, message); }

std::string hexId(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}


// Xlib ignores the returned value. Returning at all is what lets the hack go on, where Xlib's
// default handler would end the process.
int recordError(Display*, XErrorEvent* event) {
    ++errorTrap.count;
    errorTrap.lastCode = event->error_code;
    errorTrap.lastResource = event->resourceid;
    return 0;
}

int lostConnection(Display*) {
    printError("lost the connection to the X display");
    std::fflush(stderr);
    // Xlib ends the process itself if this handler returns. _Exit skips exit handlers and static
    // destructors, which could still use the dead connection; it need not flush streams, hence the
    // flush before it.
    std::_Exit(exitFailure);
}


namespace {

// A stop request is acted on between ticks. A server that has stopped
// reading holds the hack in a write that Xlib never gives up, so a timer
// started with the request ends it from the signal after this grace, the
// rest of the picture unsent.
constexpr long stopGraceNanoseconds = 500000000;
// Holds a valid timer only once stopTimerState has left 0, which is why onSignal checks that state
// first.
timer_t stopTimer;
volatile std::sig_atomic_t stopTimerState = 0;  // 0 none, 1 made, 2 running

// Uses _exit because it may be called from a signal handler, whatever the interrupted code was
// doing.
void onStalledStop(int) { _exit(0); }

void onSignal(int) {
    stopRequested = 1;
    // The write may change errno, and the interrupted code may be about to read its own, so it is
    // put back at the end.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    const ssize_t written = write(signalPipe[1], &byte, 1);
    static_cast<void>(written);
    // Started once: further signals do not put the end off.
    if (stopTimerState == 1) {
        stopTimerState = 2;
        itimerspec grace{};
        // A relative time of half a second. The interval stays zero, so the timer fires once.
        grace.it_value.tv_nsec = stopGraceNanoseconds;
        timer_settime(stopTimer, 0, &grace, nullptr);
    }
    errno = saved;
}

}  // namespace

// The order matters: the pipe, the SIGALRM handler and the timer are ready before SIGTERM and
// SIGINT are caught, so onSignal never runs without them. Without its handler, SIGALRM would kill
// the process instead of ending it with status 0.
bool installSignals() {
    if (pipe(signalPipe) != 0) return false;
    for (int descriptor : signalPipe) {
        // Non-blocking, so that onSignal cannot hang on a full pipe and a reader can empty it
        // without waiting. Close-on-exec keeps both ends out of programs started from here.
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction stalled {};
    stalled.sa_handler = onStalledStop;
    sigemptyset(&stalled.sa_mask);
    sigevent expiry{};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = SIGALRM;
    if (sigaction(SIGALRM, &stalled, nullptr) != 0 ||
        timer_create(CLOCK_MONOTONIC, &expiry, &stopTimer) != 0) {
        return false;
    }
    stopTimerState = 1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // The timer's signal must arrive even if whoever started the hack left
    // it blocked.
    sigset_t expiring;
    sigemptyset(&expiring);
    sigaddset(&expiring, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &expiring, nullptr);
    return true;
}

std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened before the multiplication, so it is done in 64 bits even where
    // time_t is narrower. 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool windowAttributes(Display* display, Window window, XWindowAttributes& attributes) {
    // Errors arrive late, so this first sync brings in those of earlier requests before the count
    // is read; they are then not blamed on this window. The check needs recordError installed,
    // since Xlib's default handler would exit on a bad window.
    XSync(display, False);
    const int before = errorTrap.count;
    const Status status = XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    return status != 0 && errorTrap.count == before;
}

Window virtualRoot(Display* display, int screen) {
    const Window root = RootWindow(display, screen);
    const Atom vrootAtom = XInternAtom(display, "__SWM_VROOT", False);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = root;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0) {
        // Stops at the first child whose property names a window other than the root.
        for (unsigned int i = 0; i < count && found == root; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], vrootAtom, 0, 1, False, XA_WINDOW, &type, &format,
                                   &items, &after, &data) == Success &&
                type == XA_WINDOW && format == 32 && items == 1 && data != nullptr) {
                // Xlib hands over format 32 data as an array of longs, even where a long has 64
                // bits, so it is read as one. The result is the window id stored in the property,
                // not the child's own id.
                found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
            }
            // Freed on every turn, since data of the wrong type or size is allocated as well.
            if (data != nullptr) XFree(data);
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

Window createOwnWindow(Display* display, int screen, const HackOptions& options, Atom& deleteWindow) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    // Chosen at creation, so that the first expose and size events after mapping are not missed.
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
    // Joining this protocol makes the window manager send a message when the window is closed,
    // instead of cutting the connection. The atom goes back to the caller to recognise that
    // message. Like the name and hints, it is set before mapping, so the window manager finds it
    // there.
    deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    return window;
}

bool isQuitKey(XKeyEvent& event) {
    char text[8];
    KeySym keysym = 0;
    const int length = XLookupString(&event, text, sizeof text, &keysym, nullptr);
    if (keysym == XK_Escape || keysym == XK_q || keysym == XK_Q) return true;
    // With Control held, XLookupString turns C into the single byte 3. The test below catches the
    // same key by its keysym when the lookup yields no such byte.
    if (length == 1 && text[0] == 3) return true;
    return (event.state & ControlMask) != 0 && (keysym == XK_c || keysym == XK_C);
}

}  // namespace ondelis
