// The program's state as bytes: every variable of every subsystem, one
// after the other, the picture loader's buffer last. A host that keeps
// moments of a session saves it while the program waits for a key and
// puts it back at such a wait; the program is never told. The pixel
// observer is a test's hook, not state; nor is the loader's landing area
// for a first read, of which only the bytes a read delivers are taken.
#include <cstring>
#include <type_traits>

#include "control/control.hpp"
#include "display/display.hpp"
#include "frame/frame.hpp"
#include "picture/picture.hpp"
#include "shared/frames.hpp"

namespace control {

namespace {

template <typename F>
void ForEachVariable(F&& f) {
    auto each = [&](auto&... variables) {
        static_assert(
            (std::is_trivially_copyable_v<std::remove_reference_t<decltype(variables)>> && ...));
        (f(static_cast<void*>(&variables), sizeof variables), ...);
    };
    each(CaptureSource, InKeyLoop, CurrentFrame, SourceFrame, TargetFrame);
    each(display::MaxX, display::MaxY, display::AspectRatio, display::PixelX, display::PixelY,
         display::PixelColor);
    each(frame::Corners, frame::SaveBuffer, frame::SaveIndex);
    each(picture::DataPosition, picture::PictureHandle, picture::ScreenMaxX, picture::ScreenMaxY,
         picture::WindowLeft, picture::WindowTop, picture::WindowRight, picture::WindowBottom,
         picture::LeftMask, picture::RightMask, picture::FirstColumn, picture::VisibleBytes,
         picture::CurrentRow, picture::CurrentPlane, picture::ColumnCount, picture::RunCount,
         picture::RunValue, picture::DisplayOffset);
    each(picture::PictureBuffer);
}

size_t StateSize() {
    size_t size = 0;
    ForEachVariable([&](void*, size_t bytes) { size += bytes; });
    return size;
}

}  // namespace

std::vector<uint8_t> SaveProgramState() {
    std::vector<uint8_t> state;
    state.reserve(StateSize());
    ForEachVariable([&](void* variable, size_t bytes) {
        const auto* first = static_cast<const uint8_t*>(variable);
        state.insert(state.end(), first, first + bytes);
    });
    return state;
}

bool RestoreProgramState(std::span<const uint8_t> state) {
    if (state.size() != StateSize()) {
        return false;
    }
    size_t at = 0;
    ForEachVariable([&](void* variable, size_t bytes) {
        std::memcpy(variable, state.data() + at, bytes);
        at += bytes;
    });
    return true;
}

}  // namespace control
