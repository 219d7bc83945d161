// The outer sequence of a picture load: open "my.pcx", read the header and
// the first block with one request, palette, decode, close, registers back
// to neutral. Later blocks come in through RefillBuffer while decoding.
#include "display/display.hpp"
#include "machine/pc.hpp"
#include "picture/picture.hpp"

namespace picture {

PictureBufferLayout PictureBuffer{};
uint16_t DataPosition = 0;
uint16_t PictureHandle = 0;
int16_t ScreenMaxX = 0;
int16_t ScreenMaxY = 0;

namespace {

constexpr char kPictureName[] = "my.pcx";

}  // namespace

void ShowPicture() {
    ScreenMaxX = display::MaxX;
    ScreenMaxY = display::MaxY;
    if (!ReadPictureFile()) {
        return;
    }
    ResetGraphicsRegisters();
    SetPicturePalette();
    DecodePicture();
    machine::DosClose(PictureHandle);
    ResetGraphicsRegisters();
}

bool ReadPictureFile() {
    if (!machine::DosOpen(kPictureName, PictureHandle)) {
        return false;
    }
    const uint16_t delivered = machine::DosRead(PictureHandle, &PictureBuffer, FirstReadSize);
    // Only the header is checked: without a whole one there is nothing to
    // place, and a window the decoder cannot place safely (see
    // WindowIsPlaceable) is refused like a missing file. The data itself is
    // never checked; a short read leaves the rest of the data area as it was.
    if (delivered < HeaderSize || !WindowIsPlaceable()) {
        machine::DosClose(PictureHandle);
        return false;
    }
    return true;
}

void RefillBuffer() {
    if (DataPosition >= DataAreaSize) {
        machine::DosRead(PictureHandle, PictureBuffer.Data.data(), DataAreaSize);
        DataPosition = 0;
    }
}

void ResetGraphicsRegisters() {
    using machine::OutIndexed;
    OutIndexed(machine::kGraphicsController, machine::kGraphicsModeIndex, machine::kWriteMode0);
    OutIndexed(machine::kGraphicsController, machine::kBitMaskIndex, 0xFF);
    OutIndexed(machine::kSequencer, machine::kMapMaskIndex, 0x0F);
}

void Reset() {
    PictureBuffer = PictureBufferLayout{};
    DataPosition = 0;
    PictureHandle = 0;
    ScreenMaxX = 0;
    ScreenMaxY = 0;
    WindowLeft = WindowTop = WindowRight = WindowBottom = 0;
    LeftMask = RightMask = FirstColumn = VisibleBytes = 0;
    CurrentRow = 0;
    CurrentPlane = ColumnCount = RunCount = RunValue = 0;
    DisplayOffset = 0;
}

}  // namespace picture
