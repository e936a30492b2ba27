// Exits 0 when another X client holds the keyboard grab, 1 when nobody does (its own short grab
// then succeeded and is given back at once), 2 without a display.
#include <X11/Xlib.h>

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        return 2;
    }
    const int status = XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) {
        XUngrabKeyboard(dpy, CurrentTime);
    }
    XCloseDisplay(dpy);
    return status == AlreadyGrabbed || status == GrabFrozen ? 0 : 1;
}
