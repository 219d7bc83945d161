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
constexpr uint16_t kGraphicsController = 0x3CE;
constexpr uint16_t kSequencer = 0x3C4;
constexpr uint8_t kGraphicsModeIndex = 0x05;
constexpr uint8_t kBitMaskIndex = 0x08;
constexpr uint8_t kMapMaskIndex = 0x02;

void WriteIndexed(uint16_t port, uint8_t index, uint8_t value) {
    machine::OutPortWord(port, static_cast<uint16_t>(index | (value << 8)));
}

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
    WriteIndexed(kGraphicsController, kGraphicsModeIndex, 0x00);
    WriteIndexed(kGraphicsController, kBitMaskIndex, 0xFF);
    WriteIndexed(kSequencer, kMapMaskIndex, 0x0F);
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
