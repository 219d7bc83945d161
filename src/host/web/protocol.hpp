// The page's protocol: every value that the page's JavaScript (page/) and
// the program exchange through the calls of main.cpp and page_calls.hpp,
// named once. The build writes the same list out as the page's
// AffineProtocol object (protocol.js, by protocol_js.cpp), so neither side
// can drift from the other: the page says AffineProtocol.kModifierShift
// where C++ says protocol::kModifierShift.
#pragma once

#include "host/gestures.hpp"
#include "machine/keyboard.hpp"

// The gesture module's values as ints, for the list below.
#define AFFINE_WEB_CURSOR(name) static_cast<int>(host::gestures::Cursor::name)
#define AFFINE_WEB_PART(name) static_cast<int>(host::gestures::Part::name)

// X(NAME, VALUE) for each value, in groups.
#define AFFINE_WEB_PROTOCOL(X)                                                      \
    /* The modifiers held as a key goes down (WebKeyDown's modifiers). */           \
    X(kModifierShift, 1)                                                            \
    X(kModifierCtrl, 2)                                                             \
    X(kModifierAlt, 4)                                                              \
    X(kModifierNumLock, 8)                                                          \
    X(kModifierCapsLock, 16)                                                        \
    /* The Shift keys as BIOS shift-flag bits (WebKeyDown's shift_flags, */         \
    /* web_shift_flags). */                                                         \
    X(kLeftShift, machine::kLeftShiftFlag)                                          \
    X(kRightShift, machine::kRightShiftFlag)                                        \
    /* The most keys the host holds for the program, as the PC's keyboard */        \
    /* buffer holds 15; a key beyond is dropped (WebKeysDropped counts them). */    \
    X(kKeyBuffer, 15)                                                               \
    /* web_wait_for_key's timeout when only the page wakes the program. */          \
    X(kNoTimeout, -1)                                                               \
    /* web_present's pixels: red, green, blue, alpha. */                            \
    X(kRgbaBytes, 4)                                                                \
    /* WebScreenshot's buffer: width, height and the pixel's aspect x and y, */     \
    /* 32-bit words at these offsets; the palette of kShotColours entries of */     \
    /* red, green, blue; then the colour numbers, one byte each, row by row. */     \
    X(kShotWidth, 0)                                                                \
    X(kShotHeight, 4)                                                               \
    X(kShotAspectX, 8)                                                              \
    X(kShotAspectY, 12)                                                             \
    X(kShotPalette, 16)                                                             \
    X(kShotColours, 16)                                                             \
    X(kShotPixels, 64)                                                              \
    /* WebOpenFile: the file is served as it is, or refused (WebRefusal says */     \
    /* why); any other answer is the most pixels the browser's picture may have. */ \
    X(kFileServed, 0)                                                               \
    X(kFileRefused, -1)                                                             \
    /* WebDecodeSize's answer: the width and height to decode at, 32-bit words */   \
    /* at these offsets. */                                                         \
    X(kDecodeWidth, 0)                                                              \
    X(kDecodeHeight, 4)                                                             \
    /* WebPointer's events; where they are, in the pixels of the screen the */      \
    /* gestures work on (host/gestures.hpp). */                                     \
    X(kPointerDown, 0)                                                              \
    X(kPointerMove, 1)                                                              \
    X(kPointerUp, 2)                                                                \
    X(kPointerCancel, 3)                                                            \
    X(kGestureScreenWidth, static_cast<int>(host::gestures::kScreenWidth))          \
    X(kGestureScreenHeight, static_cast<int>(host::gestures::kScreenHeight))        \
    /* WebHover's answer: the pointer's shape. */                                   \
    X(kCursorDefault, AFFINE_WEB_CURSOR(Default))                                   \
    X(kCursorMove, AFFINE_WEB_CURSOR(Move))                                         \
    X(kCursorResizeWE, AFFINE_WEB_CURSOR(ResizeWE))                                 \
    X(kCursorResizeNS, AFFINE_WEB_CURSOR(ResizeNS))                                 \
    X(kCursorResizeNWSE, AFFINE_WEB_CURSOR(ResizeNWSE))                             \
    X(kCursorResizeNESW, AFFINE_WEB_CURSOR(ResizeNESW))                             \
    X(kCursorTurn, AFFINE_WEB_CURSOR(Turn))                                         \
    /* The parts of the frame, as kHandlesHeld names them: the corners and */       \
    /* the edges in the order of the handles' points. */                            \
    X(kPartNone, AFFINE_WEB_PART(None))                                             \
    X(kPartCorner0, AFFINE_WEB_PART(Corner0))                                       \
    X(kPartEdge01, AFFINE_WEB_PART(Edge01))                                         \
    X(kPartTurn, AFFINE_WEB_PART(Turn))                                             \
    /* WebHandles: kHandlesLength doubles: whether the handles show (0 or 1), */    \
    /* the part held or pointed at, then from kHandlesPoints the points as x, */    \
    /* y pairs: four corners, four middles of edges, the turn handle's stem */      \
    /* and the turn handle, at these indices among the points. */                   \
    X(kHandlesShown, 0)                                                             \
    X(kHandlesHeld, 1)                                                              \
    X(kHandlesPoints, 2)                                                            \
    X(kHandlesCorners, 0)                                                           \
    X(kHandlesEdgeMiddles, 4)                                                       \
    X(kHandlesStem, 8)                                                              \
    X(kHandlesTurn, 9)                                                              \
    X(kHandlesLength, 22)

namespace host::web::protocol {

#define AFFINE_WEB_CONSTANT(name, value) inline constexpr int name = value;
AFFINE_WEB_PROTOCOL(AFFINE_WEB_CONSTANT)
#undef AFFINE_WEB_CONSTANT

static_assert(kShotPixels == kShotPalette + 3 * kShotColours, "the pixels follow the palette");
static_assert(kHandlesLength == kHandlesPoints + 2 * (kHandlesTurn + 1), "the points end the list");
static_assert(AFFINE_WEB_PART(Edge30) == kPartEdge01 + 3 &&
                  AFFINE_WEB_PART(Corner3) == kPartCorner0 + 3,
              "the corners and the edges each in a row");

}  // namespace host::web::protocol
