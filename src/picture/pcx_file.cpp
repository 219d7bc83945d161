// The outer sequence of a picture load: open "my.pcx", read the header and
// the first block with one request, palette, decode, close, registers back
// to neutral. Later blocks come in through RefillBuffer while decoding.
#include <cstring>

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

// Where the first read lands until the header is accepted, so that a refused
// file leaves PictureBuffer as it was: a later file too short for its window
// then decodes what the last shown one left, not the refused one's bytes.
PictureBufferLayout incoming;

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
    const uint16_t delivered = machine::DosRead(PictureHandle, &incoming, FirstReadSize);
    // Only the header is checked: without a whole one there is nothing to
    // place, and a window the decoder cannot place safely (see
    // WindowIsPlaceable) is refused like a missing file. The data itself is
    // never checked; a short read leaves the rest of the data area as it was.
    if (delivered < HeaderSize || !WindowIsPlaceable(incoming.Header)) {
        machine::DosClose(PictureHandle);
        return false;
    }
    std::memcpy(&PictureBuffer, &incoming, delivered);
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
    incoming = PictureBufferLayout{};
    DataPosition = 0;
    PictureHandle = 0;
    ScreenMaxX = 0;
    ScreenMaxY = 0;
    ResetDecoder();
}

}  // namespace picture
