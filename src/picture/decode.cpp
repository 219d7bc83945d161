// Run-length coded data onto the four planes. The window set-up works out
// where the picture lies and which bytes of a plane row reach the screen;
// the loop then yields bytes plane row by plane row (planes 0 to 3 of a
// picture row, then the next row) and stores each one eight pixels at a
// time: a read of the display byte loads the latches, the write takes the
// bits that the Bit Mask selects from the data and the rest from them.
#include "machine/pc.hpp"
#include "picture/picture.hpp"

namespace picture {

int16_t WindowLeft = 0;
int16_t WindowTop = 0;
int16_t WindowRight = 0;
int16_t WindowBottom = 0;
uint8_t LeftMask = 0;
uint8_t RightMask = 0;
uint8_t FirstColumn = 0;
uint8_t VisibleBytes = 0;
uint16_t CurrentRow = 0;
uint8_t CurrentPlane = 0;
uint8_t ColumnCount = 0;
uint8_t RunCount = 0;
uint8_t RunValue = 0;
uint16_t DisplayOffset = 0;

namespace {

constexpr int16_t kOriginX = PictureOrigin.X & ~7;
constexpr int16_t kOriginY = PictureOrigin.Y & ~7;
constexpr uint16_t kRowBytes = 80;
constexpr uint8_t kRunFlag = 0xC0;
constexpr uint8_t kCountBits = 0x3F;
// ColumnCount and VisibleBytes are bytes: a plane row of more than 254
// bytes would wrap the position count back to the left edge.
constexpr uint16_t kMaxBytesPerLine = 254;

int16_t Add16(int16_t a, int16_t b) {
    return static_cast<int16_t>(a + b);
}

void SetBitMask(uint8_t mask) {
    machine::OutIndexed(machine::kGraphicsController, machine::kBitMaskIndex, mask);
}

uint8_t NextDataByte() {
    RefillBuffer();
    return PictureBuffer.Data[DataPosition++];
}

// The mask of position k (1-based) of a plane row; 0 where nothing is
// stored.
uint8_t MaskAt(uint8_t k) {
    if (k == 1) {
        return VisibleBytes == 1 ? static_cast<uint8_t>(LeftMask & RightMask) : LeftMask;
    }
    if (k < VisibleBytes) {
        return 0xFF;
    }
    return k == VisibleBytes ? RightMask : 0x00;
}

void SetUpWindow() {
    const PcxHeader& h = PictureBuffer.Header;
    WindowLeft = Add16(h.Xmin, kOriginX);
    WindowRight = Add16(h.Xmax, kOriginX);
    WindowTop = Add16(h.Ymin, kOriginY);
    WindowBottom = Add16(h.Ymax, kOriginY);
    if (WindowRight > ScreenMaxX) {
        WindowRight = ScreenMaxX;
    }
    if (WindowBottom > ScreenMaxY) {
        WindowBottom = ScreenMaxY;
    }
    LeftMask = static_cast<uint8_t>(0xFF >> (WindowLeft & 7));
    RightMask = static_cast<uint8_t>(0xFF << (7 - (WindowRight & 7)));
    FirstColumn = static_cast<uint8_t>(static_cast<uint16_t>(WindowLeft) >> 3);
    const auto span = static_cast<uint8_t>((static_cast<uint16_t>(WindowRight) >> 3) - FirstColumn);
    VisibleBytes = span < h.BytesPerLine ? static_cast<uint8_t>(span + 1)
                                         : static_cast<uint8_t>(h.BytesPerLine);
}

}  // namespace

// The loop counts 16-bit display offsets on from the window's top-left
// corner, takes the row width from 8-bit position counts and stops on the
// row number compared unsigned; nothing in it looks at the screen's edges
// but the clipped right and bottom ones. So a header is decoded only when:
// - the top-left corner lies on the screen (a corner left of or above it
//   would put its first offsets into the row before, or wrap round below
//   offset 0 into the hidden part and beyond);
// - the right edge does not lie left of the left one (the 8-bit width
//   would wrap round to a long row that runs on into the next rows);
// - the bottom row is not negative (compared unsigned, the stop would only
//   come after 65536 rows, all over display memory);
// - a plane row has 1 to 254 bytes (the position count is a byte).
// Then every store lands inside the window on the screen. The edges are
// taken after the 16-bit addition of the origin, as the decoder computes
// them, so an edge that wraps round is refused too.
bool WindowIsPlaceable() {
    return WindowIsPlaceable(PictureBuffer.Header);
}

bool WindowIsPlaceable(const PcxHeader& h) {
    const int16_t left = Add16(h.Xmin, kOriginX);
    const int16_t top = Add16(h.Ymin, kOriginY);
    const int16_t right = Add16(h.Xmax, kOriginX);
    const int16_t bottom = Add16(h.Ymax, kOriginY);
    return left >= 0 && left <= ScreenMaxX && top >= 0 && top <= ScreenMaxY && right >= left &&
           bottom >= 0 && h.BytesPerLine >= 1 && h.BytesPerLine <= kMaxBytesPerLine;
}

void ResetDecoder() {
    WindowLeft = WindowTop = WindowRight = WindowBottom = 0;
    LeftMask = RightMask = FirstColumn = VisibleBytes = 0;
    CurrentRow = 0;
    CurrentPlane = ColumnCount = RunCount = RunValue = 0;
    DisplayOffset = 0;
}

void DecodePicture() {
    if (!WindowIsPlaceable()) {
        return;  // ShowPicture never gets here with such a header
    }
    SetUpWindow();
    const uint16_t bytes_per_line = PictureBuffer.Header.BytesPerLine;
    DataPosition = 0;
    CurrentRow = static_cast<uint16_t>(WindowTop);
    CurrentPlane = 0;
    RunCount = 0;
    DisplayOffset = static_cast<uint16_t>(WindowTop * kRowBytes + FirstColumn);

    for (;;) {
        machine::OutIndexed(machine::kSequencer, machine::kMapMaskIndex,
                            static_cast<uint8_t>(1u << CurrentPlane));
        ColumnCount = 0;
        uint8_t bit_mask = MaskAt(1);
        SetBitMask(bit_mask);
        for (uint16_t i = 0; i < bytes_per_line; ++i) {
            while (RunCount == 0) {
                const uint8_t byte = NextDataByte();
                if (byte < kRunFlag) {
                    RunValue = byte;
                    RunCount = 1;
                } else {
                    RunCount = byte & kCountBits;
                    RunValue = NextDataByte();
                }
            }
            ++ColumnCount;
            const uint8_t mask = MaskAt(ColumnCount);
            if (mask != 0) {
                if (mask != bit_mask) {
                    bit_mask = mask;
                    SetBitMask(bit_mask);
                }
                machine::ReadDisplay(DisplayOffset);  // loads the latches
                machine::WriteDisplay(DisplayOffset, RunValue);
            }
            ++DisplayOffset;
            --RunCount;
        }
        DisplayOffset = static_cast<uint16_t>(DisplayOffset - bytes_per_line);
        if (++CurrentPlane == 4) {
            CurrentPlane = 0;
            ++CurrentRow;
            if (CurrentRow > static_cast<uint16_t>(WindowBottom)) {
                return;  // a run still pending is dropped
            }
            DisplayOffset = static_cast<uint16_t>(DisplayOffset + kRowBytes);
        }
    }
}

}  // namespace picture
