// drag_from_nowhere WINDOW_ID: starts a drag over a window on behalf of a
// source window that no longer exists, as when the program the drag came
// from has just ended. The message says the source offers more than three
// types, so the window asks the source for its list and gets an X error.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: drag_from_nowhere WINDOW_ID\n");
        return 64;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "drag_from_nowhere: cannot open the display\n");
        return 1;
    }
    const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    // A window made and destroyed at once: its id names nothing now.
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "XdndEnter", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(gone);
    constexpr long kVersion = 5;
    constexpr long kMoreThanThreeTypes = 1;
    event.xclient.data.l[1] = (kVersion << 24) | kMoreThanThreeTypes;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0 ? 0 : 1;
}
