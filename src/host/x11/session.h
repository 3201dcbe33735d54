#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "host/x11/options.h"

#include <X11/Xlib.h>

namespace ondelis {

constexpr const char* programName = "ondelis";
constexpr int exitFailure = 1;  // the display or the window failed while running
constexpr int exitUsage = 2;    // bad options, no display, no such window

// One line on standard error, after the program's name.
void printError(const std::string& message);

// A window id as X shows it, 0x and hexadecimal digits.
std::string hexId(unsigned long id);

// X errors are counted, never printed: a request on a window that has just
// been destroyed is an expected race, and anything else shows as the window
// failing.
struct ErrorTrap {
    int count = 0;
    unsigned char lastCode = 0;
    XID lastResource = 0;
};
extern ErrorTrap errorTrap;

// Xlib's error handlers: the first counts an error in errorTrap, the second
// ends the hack, since nothing can be drawn without the display.
int recordError(Display*, XErrorEvent* event);
int lostConnection(Display*);

// SIGTERM and SIGINT reach the loop through a pipe, so a signal that comes
// just before the loop waits still wakes it, and through a flag that the
// loop reads between events, so that no queue of events holds it up. Where
// the loop has not ended the hack half a second after the first of them (a
// stalled server holds it in a write), the hack ends there, with status 0.
extern int signalPipe[2];
extern volatile std::sig_atomic_t stopRequested;
bool installSignals();

std::int64_t monotonicNanoseconds();

// Attributes of a window that may not exist; false if it does not.
bool windowAttributes(Display* display, Window window, XWindowAttributes& attributes);

// The child of the root that carries __SWM_VROOT, which desktops that draw
// their own background put over the real root; else the root.
Window virtualRoot(Display* display, int screen);

// The window drawn on: one the hack was given, the root, or its own, which
// it closes on the window manager's request or a quit key.
struct Target {
    Window window = 0;
    bool own = false;
    Atom deleteWindow = 0;
};

// The hack's own window, mapped, of the size the options ask for.
Window createOwnWindow(Display* display, int screen, const HackOptions& options, Atom& deleteWindow);

// The hack's own keys: q, Q, Escape and Ctrl-C.
bool isQuitKey(XKeyEvent& event);

}  // namespace ondelis
