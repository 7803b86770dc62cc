#include "app/esc_key.h"

#include <QGuiApplication>

#ifdef TALVO_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace talvo::app {

EscKeyReader::EscKeyReader() {
#ifdef TALVO_HAVE_X11
    // Only when Qt itself talks to an X server; the offscreen platform of the
    // tests must not pick up a key held on some display around it.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    escCode_ = XKeysymToKeycode(display, XK_Escape);
    if (escCode_ == 0) {
        XCloseDisplay(display);
        return;
    }
    display_ = display;
#endif
}

EscKeyReader::~EscKeyReader() {
#ifdef TALVO_HAVE_X11
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
#endif
}

bool EscKeyReader::EscHeld() {
#ifdef TALVO_HAVE_X11
    if (!display_) return false;
    char keys[32] = {};
    XQueryKeymap(static_cast<Display*>(display_), keys);
    return (keys[escCode_ / 8] >> (escCode_ % 8)) & 1;
#else
    return false;
#endif
}

}  // namespace talvo::app
