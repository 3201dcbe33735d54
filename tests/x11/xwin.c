/* The test's hand on the X server: makes, changes and destroys windows and
 * reads their pixels back, one command a line on stdin, one answer a line on
 * stdout.
 *
 *   create W H [DEPTH [X Y [direct]]]
 *                        a mapped window, TrueColor unless direct -> "window 0xID"
 *   vroot ID             put __SWM_VROOT on it, naming itself
 *   resize ID W H        -> "ok"
 *   destroy ID           -> "ok"
 *   close ID             send WM_DELETE_WINDOW -> "ok"
 *   key ID KEYSYM [ctrl] send a key press -> "ok"
 *   find TITLE           a top-level window of that name -> "window 0xID" or "none"
 *   dump ID FILE         its pixels as a binary PPM -> "ok W H"
 *   quit
 * Anything that fails answers "error ...".
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Number of X errors since the current command began. Xlib sends requests in batches and learns of
   their errors later, so main zeroes this before each command, and the commands that change a
   window call XSync before reading it; a check without that round trip could miss a failure still
   on its way. */
static int errors;

/* Stands in for Xlib's default handler, which ends the process. With it, a bad window ID costs one
   error answer and the command loop goes on. */
static int count_error(Display *display, XErrorEvent *event) {
    (void)display;
    (void)event;
    ++errors;
    return 0;
}

/* Position of the lowest set bit: 0xff00 gives 8. The test for zero is needed, as an empty mask
   would otherwise shift forever. */
static int shift_of(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

/* Width of the run of ones that starts at the lowest set bit: 0xf800 is shifted by 11 to 0x1f,
   which gives 5. An empty mask gives 0. */
static int bits_of(unsigned long mask) {
    int bits = 0;
    mask >>= shift_of(mask);
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
    return bits;
}

/* Brings one colour channel to 8 bits. Wider channels lose their low bits, and narrower ones are
   filled with zeros, so a full 5-bit value of 31 comes out as 248, not 255. */
static unsigned channel(unsigned long pixel, unsigned long mask) {
    const unsigned long value = (pixel & mask) >> shift_of(mask);
    const int bits = bits_of(mask);
    return (unsigned)(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

static Window create(Display *display, int width, int height, int depth, int x, int y, int visual_class) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    /* Keeps a window manager from intercepting the map or placing the window elsewhere, so the
       size and position asked for hold. */
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    /* A border pixel must be given when the depth differs from the parent's: the default is to
       copy the parent's border pixmap, which the server then refuses with BadMatch. */
    attributes.border_pixel = 0;
    attributes.event_mask = StructureNotifyMask;
    unsigned long mask = CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask;
    Visual *visual = CopyFromParent;
    if (depth == 0) depth = DefaultDepth(display, screen);
    /* Only a visual other than the default needs looking up, and it needs a colormap made for it,
       since the parent's would not match. No such visual returns 0, which main answers as an
       error. */
    if (depth != DefaultDepth(display, screen) || visual_class != TrueColor) {
        XVisualInfo info;
        if (!XMatchVisualInfo(display, screen, depth, visual_class, &info)) return 0;
        visual = info.visual;
        attributes.colormap = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
        mask |= CWColormap;
    } else {
        depth = CopyFromParent;
    }
    Window window = XCreateWindow(display, RootWindow(display, screen), x, y, (unsigned)width,
                                  (unsigned)height, 0, depth, InputOutput, visual, mask, &attributes);
    XStoreName(display, window, "xwin");
    XMapWindow(display, window);
    XEvent event;
    /* Blocks until the server has mapped the window, passing over other structure events, so the
       ID is not handed out before the window is on screen. */
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    /* Nothing reads this window's events from here on; without this, later resizes would pile up
       in the queue. */
    XSelectInput(display, window, 0);
    return window;
}

static int dump(Display *display, Window window, const char *path, int *width, int *height) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 0;
    /* Fetches the whole window in one image. If the server refuses, the result is NULL and no file
       is created. */
    XImage *image = XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                              AllPlanes, ZPixmap);
    if (image == NULL) return 0;
    FILE *file = fopen(path, "wb");
    if (file == NULL) {
        XDestroyImage(image);
        return 0;
    }
    fprintf(file, "P6\n%d %d\n255\n", attributes.width, attributes.height);
    const Visual *visual = attributes.visual;
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            /* The masks come from the window's own visual, so any channel layout ends up in the
               red, green, blue byte order of PPM. */
            fputc((int)channel(pixel, visual->red_mask), file);
            fputc((int)channel(pixel, visual->green_mask), file);
            fputc((int)channel(pixel, visual->blue_mask), file);
        }
    }
    XDestroyImage(image);
    *width = attributes.width;
    *height = attributes.height;
    /* Closing flushes the buffered bytes, so a write that fails only at this point still makes the
       dump fail. */
    return fclose(file) == 0;
}

/* Looks only at direct children of the root and wants the exact title. The search runs from the
   bottom of the stacking order, and the first match wins; 0 means none. */
static Window find(Display *display, const char *title) {
    Window root_return, parent, *children = NULL, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char *name = NULL;
        if (XFetchName(display, children[i], &name) && name != NULL) {
            if (strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children != NULL) XFree(children);
    return found;
}

int main(void) {
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        printf("error cannot open display\n");
        return 1;
    }
    XSetErrorHandler(count_error);
    char line[4096];
    printf("ready\n");
    /* Output to a pipe is buffered in full, so without a flush here and after each answer the
       caller would wait for a line that never arrives. */
    fflush(stdout);
    while (fgets(line, sizeof line, stdin) != NULL) {
        line[strcspn(line, "\n")] = 0;
        char command[32] = "", text[4000] = "";
        unsigned long id = 0;
        int a = 0, b = 0, c = 0;
        errors = 0;
        sscanf(line, "%31s", command);
        if (strcmp(command, "quit") == 0) break;
        int x = 0, y = 0;
        /* Width and height are required; the rest stay 0 when left out. "create 64 48" thus passes
           depth 0, which create() turns into the screen's default depth. */
        if (strcmp(command, "create") == 0 && sscanf(line, "%*s %d %d %d %d %d", &a, &b, &c, &x, &y) >= 2) {
            const int visual_class = strstr(line, " direct") != NULL ? DirectColor : TrueColor;
            Window window = create(display, a, b, c, x, y, visual_class);
            XSync(display, False);
            if (window != 0 && errors == 0)
                printf("window 0x%lx\n", window);
            else
                printf("error cannot create\n");
        } else if (strcmp(command, "vroot") == 0 && sscanf(line, "%*s %lx", &id) == 1) {
            Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
            /* Xlib takes format 32 data as an array of longs, even where a long has 64 bits, so
               the unsigned long ID can be passed as it is. */
            XChangeProperty(display, id, vroot, XA_WINDOW, 32, PropModeReplace, (unsigned char *)&id, 1);
            XSync(display, False);
            printf(errors ? "error\n" : "ok\n");
        } else if (strcmp(command, "resize") == 0 && sscanf(line, "%*s %lx %d %d", &id, &a, &b) == 3) {
            XResizeWindow(display, id, (unsigned)a, (unsigned)b);
            XSync(display, False);
            printf(errors ? "error\n" : "ok\n");
        } else if (strcmp(command, "destroy") == 0 && sscanf(line, "%*s %lx", &id) == 1) {
            XDestroyWindow(display, id);
            XSync(display, False);
            printf(errors ? "error\n" : "ok\n");
        } else if (strcmp(command, "close") == 0 && sscanf(line, "%*s %lx", &id) == 1) {
            XEvent event;
            memset(&event, 0, sizeof event);
            event.xclient.type = ClientMessage;
            event.xclient.window = id;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
            event.xclient.data.l[1] = CurrentTime;
            /* With an empty event mask the server delivers the event to the client that created
               the window, whatever events that client selected. */
            XSendEvent(display, id, False, NoEventMask, &event);
            XSync(display, False);
            printf(errors ? "error\n" : "ok\n");
        } else if (strcmp(command, "key") == 0 && sscanf(line, "%*s %lx %63s", &id, text) == 2) {
            KeySym keysym = XStringToKeysym(text);
            XEvent event;
            memset(&event, 0, sizeof event);
            event.xkey.type = KeyPress;
            event.xkey.display = display;
            event.xkey.window = id;
            event.xkey.root = DefaultRootWindow(display);
            event.xkey.keycode = XKeysymToKeycode(display, keysym);
            event.xkey.state = strstr(line, " ctrl") != NULL ? ControlMask : 0;
            event.xkey.same_screen = True;
            /* Covers both a name Xlib does not know and a known keysym that no key of the current
               layout produces. */
            if (keysym == NoSymbol || event.xkey.keycode == 0) {
                printf("error no such key\n");
            } else {
                /* Propagation is on: if no client selected key presses on this window, the event
                   goes up to its ancestors. */
                XSendEvent(display, id, True, KeyPressMask, &event);
                XSync(display, False);
                printf(errors ? "error\n" : "ok\n");
            }
        } else if (strcmp(command, "find") == 0 && sscanf(line, "%*s %3999[^\n]", text) == 1) {
            /* The scan took everything up to the end of the line, so titles, like dump's file
               names, may contain spaces. */
            Window window = find(display, text);
            if (window != 0)
                printf("window 0x%lx\n", window);
            else
                printf("none\n");
        } else if (strcmp(command, "dump") == 0 && sscanf(line, "%*s %lx %3999[^\n]", &id, text) == 2) {
            int width = 0, height = 0;
            if (dump(display, id, text, &width, &height) && errors == 0)
                printf("ok %d %d\n", width, height);
            else
                printf("error cannot read the window\n");
        } else {
            /* Also reached by a known command whose arguments are missing or do not parse, since
               each branch tests both. */
            printf("error unknown command\n");
        }
        fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
