// Run-length coded data onto the four planes. The window set-up works out
// where the picture lies and which bytes of a plane row reach the screen;
// the loop then yields bytes plane row by plane row (planes 0 to 3 of a
// picture row, then the next row) and stores each one eight pixels at a
// time: a read of the display byte loads the latches, the write takes the
// bits that the Bit Mask selects from the data and the rest from them.
#include <algorithm>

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

// Thrown from the refill when the data taken passes what the window can
// need, caught at the end of DecodePicture.
struct DataBudgetSpent {};

int16_t Add16(int16_t a, int16_t b) {
    return static_cast<int16_t>(a + b);
}

void SetBitMask(uint8_t mask) {
    machine::OutIndexed(machine::kGraphicsController, machine::kBitMaskIndex, mask);
}

// The mask of position k (1-based) of a plane row that shows visible
// bytes between the window's edge masks; 0 where nothing is stored.
uint8_t MaskAt(uint8_t k, uint8_t visible, uint8_t left_mask, uint8_t right_mask) {
    if (k == 1) {
        return visible == 1 ? static_cast<uint8_t>(left_mask & right_mask) : left_mask;
    }
    if (k < visible) {
        return 0xFF;
    }
    return k == visible ? right_mask : 0x00;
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
    // The decoding state lives in locals while the loop runs and goes back
    // into the globals when it ends: stores to global bytes might alias
    // anything, and would make the compiler reload everything at every
    // display byte. Only RefillBuffer, called between blocks, sees
    // DataPosition meanwhile. The closures below are inlined by force:
    // left as calls (Clang does that), they keep all of that in memory.
    uint16_t position = 0;
    uint16_t row = static_cast<uint16_t>(WindowTop);
    uint8_t plane = 0;
    uint8_t column = 0;
    uint8_t run_count = 0;
    uint8_t run_value = RunValue;
    uint16_t offset = static_cast<uint16_t>(WindowTop * kRowBytes + FirstColumn);
    const uint8_t visible = VisibleBytes;
    const uint8_t left_mask = LeftMask;
    const uint8_t right_mask = RightMask;
    // A run of count 0 yields nothing, so a file of nothing else would be
    // taken for ever: once the file has ended, the data area is used again
    // from its start. Without such runs every yielded byte costs at most
    // two data bytes (a run of one), so no other file ever takes more than
    // twice what the window yields; past that, decoding ends where it
    // stands. The check is made only where a block runs out, which a file
    // within the bound reaches only while it has taken less.
    const int window_rows = std::max<int>(WindowTop, WindowBottom) - WindowTop + 1;
    const long data_budget = 2L * window_rows * 4 * bytes_per_line;
    long blocks_taken = 0;
    auto next_byte = [&]() __attribute__((always_inline)) {
        if (position >= DataAreaSize) [[unlikely]] {
            if (++blocks_taken * DataAreaSize >= data_budget) {
                throw DataBudgetSpent{};
            }
            DataPosition = position;
            RefillBuffer();
            position = DataPosition;
        }
        return PictureBuffer.Data[position++];
    };
    // The value of the next display byte: from the run under way, or from
    // the next run in the data.
    auto next_value = [&]() __attribute__((always_inline)) {
        while (run_count == 0) {
            const uint8_t byte = next_byte();
            if (byte < kRunFlag) {
                run_value = byte;
                run_count = 1;
            } else {
                run_count = byte & kCountBits;
                run_value = next_byte();
            }
        }
        --run_count;
        return run_value;
    };

    try {
        for (;;) {
            machine::OutIndexed(machine::kSequencer, machine::kMapMaskIndex,
                                static_cast<uint8_t>(1u << plane));
            uint8_t bit_mask = MaskAt(1, visible, left_mask, right_mask);
            SetBitMask(bit_mask);
            // The byte at position column + 1 under mask (none stored with 0),
            // the Bit Mask set just before the store that needs it.
            auto store = [&](uint8_t mask) __attribute__((always_inline)) {
                const uint8_t value = next_value();
                if (mask != 0) {
                    if (mask != bit_mask) {
                        bit_mask = mask;
                        SetBitMask(bit_mask);
                    }
                    machine::ReadDisplay(offset);  // loads the latches
                    machine::WriteDisplay(offset, value);
                }
                ++offset;
                ++column;
            };
            // The row in stretches of one mask: the left edge byte, the inner
            // bytes, the right edge byte, the bytes right of the screen; the
            // inner ones after the second have the Bit Mask set already.
            column = 0;
            store(bit_mask);
            if (visible > 1) {
                if (visible > 2) {
                    store(0xFF);
                    while (column < visible - 1) {
                        const uint8_t value = next_value();
                        machine::ReadDisplay(offset);  // loads the latches
                        machine::WriteDisplay(offset, value);
                        ++offset;
                        ++column;
                    }
                }
                store(right_mask);
            }
            while (column < bytes_per_line) {
                next_value();
                ++offset;
                ++column;
            }
            offset = static_cast<uint16_t>(offset - bytes_per_line);
            if (++plane == 4) {
                plane = 0;
                ++row;
                if (row > static_cast<uint16_t>(WindowBottom)) {
                    break;  // a run still pending is dropped
                }
                offset = static_cast<uint16_t>(offset + kRowBytes);
            }
        }
    } catch (const DataBudgetSpent&) {
        // Only zero-count runs get here; what is drawn so far stays, and the
        // rest of the window keeps what it held.
    }
    DataPosition = position;
    CurrentRow = row;
    CurrentPlane = plane;
    ColumnCount = column;
    RunCount = run_count;
    RunValue = run_value;
    DisplayOffset = offset;
}

}  // namespace picture
