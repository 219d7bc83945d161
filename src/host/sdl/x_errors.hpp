#pragma once

namespace host::sdl {

// While one lives, an X protocol error is reported on standard error and
// the program goes on. Xlib's own handler ends the process with status 1
// on any of them, and some come from outside: a drag whose source window
// has gone away before SDL asks it for its types is one. A lost connection
// to the X server is another matter; that still ends the program.
// Made before SDL's video starts, so that SDL's own handler, which it puts
// in front while its video runs, passes errors on to this one.
class XErrorsReported {
  public:
    XErrorsReported();
    ~XErrorsReported();
    XErrorsReported(const XErrorsReported&) = delete;
    XErrorsReported& operator=(const XErrorsReported&) = delete;

  private:
    // The handler before, to put back (Xlib's type is not known here).
    [[maybe_unused]] void (*previous_)() = nullptr;
};

}  // namespace host::sdl
