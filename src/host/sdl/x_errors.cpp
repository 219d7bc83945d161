/*
 * Puts a reporting Xlib error handler in place when the object is made and restores the previous
 * one when it goes; without X11, both do nothing.
 */
#include "host/sdl/x_errors.hpp"

#if AFFINE_HAVE_X11
#include <X11/Xlib.h>

#include <cstdio>
#endif

namespace host::sdl {

#if AFFINE_HAVE_X11

namespace {

using Handler = int (*)(Display*, XErrorEvent*);

int Report(Display* display, XErrorEvent* error) {
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "affine-demo: X error ignored: %s (request %d, resource 0x%lx)\n", text,
                 error->request_code, error->resourceid);
    // Xlib ignores the value; returning at all is what lets the program go on.
    return 0;
}

}  // namespace

XErrorsReported::XErrorsReported()
    : previous_(reinterpret_cast<void (*)()>(XSetErrorHandler(&Report))) {}

XErrorsReported::~XErrorsReported() {
    XSetErrorHandler(reinterpret_cast<Handler>(previous_));
}

#else

XErrorsReported::XErrorsReported() = default;
XErrorsReported::~XErrorsReported() = default;

#endif

}  // namespace host::sdl
