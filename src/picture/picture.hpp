// Picture loading: "my.pcx" from the current directory onto the four planes.
//
// ShowPicture opens the file, reads the header and the first block of coded
// data with one request (into PictureBuffer once the header is accepted),
// loads the palette registers from the header's colour map, decodes the
// run-length data plane row by plane row straight into display memory,
// closes the file and puts the write registers back to neutral. The state
// below is global so that tests can look at what the last call worked out.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace picture {

// The 128-byte file header, read in place: words are little-endian in the
// file, and the fields below sit at their file offsets.
struct PcxHeader {
    uint8_t Manufacturer;
    uint8_t Version;
    uint8_t Encoding;
    uint8_t BitsPerPixel;
    int16_t Xmin;
    int16_t Ymin;
    int16_t Xmax;
    int16_t Ymax;
    int16_t HDpi;
    int16_t VDpi;
    uint8_t Colormap[48];  // 16 entries of red, green, blue
    uint8_t Reserved;
    uint8_t NPlanes;
    uint16_t BytesPerLine;
    uint16_t PaletteInfo;
    uint8_t Filler[58];
};
static_assert(sizeof(PcxHeader) == 128);
static_assert(offsetof(PcxHeader, Colormap) == 16);
static_assert(offsetof(PcxHeader, BytesPerLine) == 66);
static_assert(std::endian::native == std::endian::little, "the header is read in place");

inline constexpr int HeaderSize = 128;
inline constexpr int DataAreaSize = 50000;
inline constexpr uint16_t FirstReadSize = HeaderSize + DataAreaSize;

// The header area and the data area right behind it, so that the first
// read fills both with one request.
struct PictureBufferLayout {
    PcxHeader Header;
    std::array<uint8_t, DataAreaSize> Data;
};
static_assert(sizeof(PictureBufferLayout) == 50128);

extern PictureBufferLayout PictureBuffer;
extern uint16_t DataPosition;   // next byte of the data area; 50000: used up
extern uint16_t PictureHandle;  // DOS handle of the open file, one call long
extern int16_t ScreenMaxX;      // the mode limits as ShowPicture found them
extern int16_t ScreenMaxY;

struct ScreenPoint {
    int16_t X;
    int16_t Y;
};
// Applied rounded down to a multiple of 8: the picture moves by (24, 48).
inline constexpr ScreenPoint PictureOrigin = {31, 50};

// Window and edge values of the last decode.
extern int16_t WindowLeft;
extern int16_t WindowTop;
extern int16_t WindowRight;
extern int16_t WindowBottom;
extern uint8_t LeftMask;
extern uint8_t RightMask;
extern uint8_t FirstColumn;
extern uint8_t VisibleBytes;

// Decoding state of the last decode.
extern uint16_t CurrentRow;
extern uint8_t CurrentPlane;
extern uint8_t ColumnCount;
extern uint8_t RunCount;
extern uint8_t RunValue;
extern uint16_t DisplayOffset;

void ShowPicture();
// Opens the file and reads the header and the first block; false when the
// file did not open or was refused (then it is closed again).
bool ReadPictureFile();
void RefillBuffer();
void SetPicturePalette();
void WritePaletteRegister(uint8_t index, uint8_t value);
void ResetGraphicsRegisters();
void DecodePicture();

// The palette register value (rgbRGB) for one colour map entry.
uint8_t PaletteValue(uint8_t red, uint8_t green, uint8_t blue);

// Whether DecodePicture can place the window of the header in PictureBuffer
// (or of header) on a screen of ScreenMaxX by ScreenMaxY with every store
// inside it.
bool WindowIsPlaceable();
bool WindowIsPlaceable(const PcxHeader& header);

// Back to the start state: PictureBuffer zeroed, every value 0. Reset
// covers the whole subsystem; ResetDecoder, the window and decoding state
// that the decoder owns.
void Reset();
void ResetDecoder();

}  // namespace picture
