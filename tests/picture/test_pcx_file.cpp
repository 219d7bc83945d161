// The file side of a picture load: the palette, reading in blocks, short
// files, the headers that are refused, and the register state left behind.
#include <sys/stat.h>

#include "picture_fixture.hpp"
#include "support/case_name.hpp"

namespace {

using picture_test::Bytes;
using picture_test::ExpectedPlanes;
using picture_test::FileBytes;
using picture_test::FirstDifference;
using picture_test::MakeHeader;
using picture_test::PictureTest;
using picture_test::RandomLiterals;

using PcxFileTest = PictureTest;

TEST_F(PcxFileTest, PaletteKeepsTheTwoTopBitsOfEachComponent) {
    struct Entry {
        uint8_t Rgb[3];
        uint8_t Value;
    };
    const Entry entries[16] = {
        {{0xFF, 0xFF, 0xFF}, 0x3F}, {{0x80, 0x00, 0x00}, 0x04}, {{0x40, 0x00, 0x00}, 0x20},
        {{0xAA, 0x55, 0xAA}, 0x15}, {{0xC0, 0x80, 0x40}, 0x2E}, {{0x3F, 0x3F, 0x3F}, 0x00},
        {{0x00, 0x80, 0x00}, 0x02}, {{0x00, 0x40, 0x00}, 0x10}, {{0x00, 0x00, 0x80}, 0x01},
        {{0x00, 0x00, 0x40}, 0x08}, {{0x7F, 0xBF, 0x80}, 0x23}, {{0x00, 0x00, 0x00}, 0x00},
        {{0x12, 0xE3, 0x9C}, 0x13}, {{0xFF, 0x00, 0xC0}, 0x2D}, {{0x41, 0x81, 0xC1}, 0x2B},
        {{0xBF, 0x7F, 0x3F}, 0x14},
    };
    picture::PcxHeader h = MakeHeader(0, 0, 7, 0, 1);
    for (int i = 0; i < 16; ++i) {
        std::memcpy(&h.Colormap[3 * i], entries[i].Rgb, 3);
    }
    WritePicture(FileBytes(h, Bytes(4, 0)));
    Show();
    const auto& attr = m.Video().Attr;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(attr.Palette[i], entries[i].Value) << i;
        // What the screen shows: each component at the level of its top bits.
        const auto shown = m.Video().ShownColor(i);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(shown[c], testing_support::ShownComponent(entries[i].Rgb[c]))
                << i << "," << c;
        }
    }
    EXPECT_EQ(attr.Index, 0x20);  // the palette is back with the display
}

TEST_F(PcxFileTest, PaletteRegisterWriteResetsTheToggleFirst) {
    m.Video().Attr.ExpectIndex = false;  // left waiting for data by someone else
    Run([] { picture::WritePaletteRegister(9, 0x2A); });
    EXPECT_EQ(m.Video().Attr.Palette[9], 0x2A);
    EXPECT_EQ(m.Video().Attr.Index, 0x20);
}

// A full-width window of 76 bytes per plane row: 432 rows take 131328
// decoded bytes, three blocks' worth.
constexpr int kBytesPerLine = 76;
constexpr int kRows = 432;
constexpr size_t kStreamSize = size_t{4} * kRows * kBytesPerLine;

struct Coded {
    Bytes Data;    // the coded data as it stands in the file
    Bytes Stream;  // what it yields
    void Literal(uint8_t v) {
        Data.push_back(v);
        Stream.push_back(v);
    }
    void Run(int count, uint8_t v) {
        Data.push_back(static_cast<uint8_t>(0xC0 | count));
        Data.push_back(v);
        Stream.insert(Stream.end(), count, v);
    }
};

TEST_F(PcxFileTest, CodedDataRunsOnAcrossBlocks) {
    // Runs here and there; at the end of the first block a run's count is its
    // last byte and its value the next block's first, and at the end of the
    // second a literal ends it exactly.
    Coded coded;
    uint32_t state = 1;
    auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0xFF; };
    auto fill_to = [&](size_t size) {
        while (coded.Data.size() < size) {
            const uint8_t v = static_cast<uint8_t>(next());
            if (coded.Data.size() + 2 <= size && next() % 20 == 0) {
                coded.Run(1 + next() % 7, v);
            } else {
                coded.Literal(v % 0xC0);
            }
        }
    };
    fill_to(49999);
    coded.Run(7, 0xD3);  // count at 49999, value at 50000
    fill_to(100000);
    ASSERT_LT(coded.Stream.size(), kStreamSize);  // the window needs all three blocks
    while (coded.Stream.size() < kStreamSize) {
        coded.Literal(static_cast<uint8_t>(next() % 0xC0));
    }
    ASSERT_EQ(coded.Data[49999], 0xC7);
    ASSERT_EQ(coded.Data[50000], 0xD3);

    FillPlanes();
    const auto before = m.Video().Planes;
    WritePicture(
        FileBytes(MakeHeader(0, 0, 8 * kBytesPerLine - 1, kRows - 1, kBytesPerLine), coded.Data));
    Show();
    const auto expected =
        ExpectedPlanes(before, coded.Stream, 0, 0, 8 * kBytesPerLine - 1, kRows - 1, kBytesPerLine);
    EXPECT_TRUE(m.Video().Planes == expected) << FirstDifference(m.Video().Planes, expected);
    EXPECT_EQ(picture::DataPosition, coded.Data.size() - 100000);
    EXPECT_EQ(m.OpenFileCount(), 0);
}

// The stream that a short file yields: what the data area holds, and once
// it is used up the same again, since refills at the end deliver nothing.
Bytes Repeated(const Bytes& area, size_t size) {
    Bytes out;
    while (out.size() < size) {
        out.insert(out.end(), area.begin(), area.end());
    }
    out.resize(size);
    return out;
}

TEST_F(PcxFileTest, ShortFileGoesOnWithZerosAndThenTheAreaAgain) {
    const Bytes data = RandomLiterals(1000, 3);
    Bytes area = data;
    area.resize(50000, 0);
    FillPlanes();
    const auto before = m.Video().Planes;
    WritePicture(
        FileBytes(MakeHeader(0, 0, 8 * kBytesPerLine - 1, kRows - 1, kBytesPerLine), data));
    Show();
    const auto expected = ExpectedPlanes(before, Repeated(area, kStreamSize), 0, 0,
                                         8 * kBytesPerLine - 1, kRows - 1, kBytesPerLine);
    EXPECT_TRUE(m.Video().Planes == expected) << FirstDifference(m.Video().Planes, expected);
    EXPECT_EQ(m.OpenFileCount(), 0);
}

TEST_F(PcxFileTest, ShortReadKeepsWhatTheDataAreaHeld) {
    // A first picture leaves its 40000 bytes in the data area; a second one
    // of 1000 bytes replaces only those.
    const Bytes first = RandomLiterals(40000, 4);
    WritePicture(FileBytes(MakeHeader(0, 0, 399, 199, 50), first));
    Show();
    const Bytes second = RandomLiterals(1000, 5);
    Bytes area = first;
    std::copy(second.begin(), second.end(), area.begin());
    area.resize(50000, 0);
    FillPlanes();
    const auto before = m.Video().Planes;
    WritePicture(
        FileBytes(MakeHeader(0, 0, 8 * kBytesPerLine - 1, kRows - 1, kBytesPerLine), second));
    Show();
    const auto expected = ExpectedPlanes(before, Repeated(area, kStreamSize), 0, 0,
                                         8 * kBytesPerLine - 1, kRows - 1, kBytesPerLine);
    EXPECT_TRUE(m.Video().Planes == expected) << FirstDifference(m.Video().Planes, expected);
}

// A run of count 0 yields nothing. Files that have them take more than two
// data bytes per yielded byte, the most any other file needs; past that
// decoding ends where it stands (once the file has ended the data area
// comes round again, and a file of nothing but such runs would be decoded
// for ever). Files that stay within the bound, and every file without such
// runs, decode as they always did.
struct ZeroRunCase {
    const char* Name;
    std::function<void(Coded&)> Fill;  // the coded data and what it yields
    bool CutShort;                     // decoding ends before the window does
};

const ZeroRunCase kZeroRunCases[] = {
    {"nothing but zero-count runs, 60 KB",
     [](Coded& c) {
         for (int i = 0; i < 30000; ++i) {
             c.Run(0, 0x00);
         }
     },
     true},
    {"a picture's first bytes, then zero-count runs past the end of the file",
     [](Coded& c) {
         for (uint8_t v : RandomLiterals(1000, 7)) {
             c.Literal(v);
         }
         for (int i = 0; i < 29000; ++i) {
             c.Run(0, 0xAA);
         }
     },
     true},
    {"a zero-count run now and then, within the bound",
     [](Coded& c) {
         uint8_t v = 0;
         while (c.Stream.size() < kStreamSize) {
             if (c.Stream.size() % 10 == 3) {
                 c.Run(0, 0x5A);
             }
             c.Literal(static_cast<uint8_t>(v++ % 0xC0));
         }
     },
     false},
    {"runs of one everywhere: twice the window, across six blocks",
     [](Coded& c) {
         uint8_t v = 0;
         while (c.Stream.size() < kStreamSize) {
             c.Run(1, v += 37);
         }
     },
     false},
};

class ZeroRunTest : public PcxFileTest, public testing::WithParamInterface<ZeroRunCase> {};

TEST_P(ZeroRunTest, DecodingEndsOnceTheDataPassesWhatTheWindowCanNeed) {
    const ZeroRunCase& c = GetParam();
    Coded coded;
    c.Fill(coded);
    FillPlanes();
    const auto before = m.Video().Planes;
    const picture::PcxHeader header =
        MakeHeader(0, 0, 8 * kBytesPerLine - 1, kRows - 1, kBytesPerLine);
    WritePicture(FileBytes(header, coded.Data));
    // Twice, as Space loads it again.
    for (int load = 0; load < 2; ++load) {
        Show();
        const auto expected = ExpectedPlanes(
            before, coded.Stream, 0, 0, 8 * kBytesPerLine - 1, kRows - 1, kBytesPerLine,
            c.CutShort ? picture_test::Stream::CutShort : picture_test::Stream::Whole);
        EXPECT_TRUE(m.Video().Planes == expected) << FirstDifference(m.Video().Planes, expected);
        EXPECT_EQ(
            m.Video().Attr.Palette[5],
            picture::PaletteValue(header.Colormap[15], header.Colormap[16], header.Colormap[17]));
        EXPECT_EQ(m.Video().Gc.BitMask, 0xFF);
        EXPECT_EQ(m.Video().Seq.MapMask, 0x0F);
        EXPECT_EQ(m.OpenFileCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ZeroRunTest, testing::ValuesIn(kZeroRunCases),
                         testing_support::ByName());

// The machine state that a load may change, for "nothing happened" checks.
struct Observed {
    picture_test::Planes Planes;
    std::array<uint8_t, 16> Palette;
    uint8_t GraphicsMode, BitMask, MapMask, AttrIndex;
    bool operator==(const Observed&) const = default;
};

Observed Observe(const machine::Machine& m) {
    const auto& v = m.Video();
    return {v.Planes, v.Attr.Palette, v.Gc.GraphicsMode, v.Gc.BitMask, v.Seq.MapMask, v.Attr.Index};
}

struct FileCase {
    const char* Name;
    std::function<void(const std::filesystem::path&)> Make;
};

void Header(const std::filesystem::path& dir, int xmin, int ymin, int xmax, int ymax, int bpl) {
    picture_test::WriteFile(dir / "my.pcx",
                            FileBytes(MakeHeader(xmin, ymin, xmax, ymax, bpl), Bytes(4000, 0x55)));
}

using Path = const std::filesystem::path&;
const FileCase kRefusedFiles[] = {
    {"missing", [](Path) {}},
    {"directory", [](Path d) { std::filesystem::create_directory(d / "my.pcx"); }},
    {"fifo", [](Path d) { ASSERT_EQ(::mkfifo((d / "my.pcx").c_str(), 0600), 0); }},
    {"device", [](Path d) { std::filesystem::create_symlink("/dev/zero", d / "my.pcx"); }},
    {"empty", [](Path d) { picture_test::WriteFile(d / "my.pcx", {}); }},
    {"127 bytes",
     [](Path d) {
         Bytes b = FileBytes(MakeHeader(0, 0, 7, 0, 1), {});
         b.pop_back();
         picture_test::WriteFile(d / "my.pcx", b);
     }},
    {"left of the screen", [](Path d) { Header(d, -25, 0, 10, 10, 2); }},
    {"right of the screen", [](Path d) { Header(d, 616, 0, 620, 10, 2); }},
    {"above the screen", [](Path d) { Header(d, 0, -49, 10, 10, 2); }},
    {"below the screen", [](Path d) { Header(d, 0, 432, 10, 440, 2); }},
    {"xmax below xmin", [](Path d) { Header(d, 10, 0, 9, 10, 2); }},
    {"xmax wraps round", [](Path d) { Header(d, 0, 0, 32767, 10, 2); }},
    {"bottom negative", [](Path d) { Header(d, 0, -48, 10, -49, 2); }},
    {"ymax wraps round", [](Path d) { Header(d, 0, 0, 10, 32767, 2); }},
    {"no bytes per line", [](Path d) { Header(d, 0, 0, 10, 10, 0); }},
    {"255 bytes per line", [](Path d) { Header(d, 0, 0, 10, 10, 255); }},
    {"65535 bytes per line", [](Path d) { Header(d, 0, 0, 10, 10, 65535); }},
};

class RefusedFileTest : public PcxFileTest, public testing::WithParamInterface<FileCase> {};

TEST_P(RefusedFileTest, LeavesScreenPaletteAndRegistersAlone) {
    const FileCase& c = GetParam();
    c.Make(dir.Path());
    FillPlanes();
    // Registers as some other code might have left them.
    Run([] {
        machine::OutPortWord(0x3CE, 0x0205);
        machine::OutPortWord(0x3CE, 0x3C08);
        machine::OutPortWord(0x3C4, 0x0502);
    });
    const Observed before = Observe(m);
    Show();
    EXPECT_TRUE(Observe(m) == before);
    EXPECT_EQ(m.OpenFileCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedFileTest, testing::ValuesIn(kRefusedFiles),
                         testing_support::ByName());

struct Limit {
    const char* Name;
    int Xmin, Ymin, Xmax, Ymax, BytesPerLine;
};
const Limit kLimits[] = {
    {"left edge", -24, 0, 10, 10, 2},         {"right edge", 615, 0, 615, 10, 2},
    {"top edge", 0, -48, 10, -48, 2},         {"bottom edge", 0, 431, 10, 431, 2},
    {"one pixel", 100, 100, 100, 100, 1},     {"ymax below ymin", 0, 50, 10, -48, 2},
    {"254 bytes per line", 0, 0, 10, 3, 254},
};

class LimitTest : public PcxFileTest, public testing::WithParamInterface<Limit> {};

TEST_P(LimitTest, HeaderIsShown) {
    const Limit& c = GetParam();
    FillPlanes();
    Run([] { machine::OutPortWord(0x3C4, 0x0502); });
    const auto before = m.Video().Planes;
    const Bytes data = RandomLiterals(4 * 12 * c.BytesPerLine, 11);
    WritePicture(FileBytes(MakeHeader(c.Xmin, c.Ymin, c.Xmax, c.Ymax, c.BytesPerLine), data));
    Show();
    const auto expected =
        ExpectedPlanes(before, data, c.Xmin, c.Ymin, c.Xmax, c.Ymax, c.BytesPerLine);
    EXPECT_TRUE(m.Video().Planes == expected) << FirstDifference(m.Video().Planes, expected);
    const auto& v = m.Video();
    EXPECT_EQ(v.Gc.GraphicsMode, 0x00);
    EXPECT_EQ(v.Gc.BitMask, 0xFF);
    EXPECT_EQ(v.Seq.MapMask, 0x0F);
    EXPECT_EQ(m.OpenFileCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Headers, LimitTest, testing::ValuesIn(kLimits), testing_support::ByName());

TEST_F(PcxFileTest, HeaderAloneDecodesTheZeroedDataArea) {
    FillPlanes();
    const auto before = m.Video().Planes;
    WritePicture(FileBytes(MakeHeader(0, 0, 31, 3, 4), {}));
    Show();
    const auto expected = ExpectedPlanes(before, Bytes(64, 0), 0, 0, 31, 3, 4);
    EXPECT_TRUE(m.Video().Planes == expected) << FirstDifference(m.Video().Planes, expected);
}

// A file whose data ends before its window does decodes what the buffer
// still holds past the end; a refused file in between must not have put
// its own bytes there.
TEST_F(PcxFileTest, RefusedFileLeavesTheBufferToTheNextShortOne) {
    const Bytes good = FileBytes(MakeHeader(0, 0, 31, 3, 4), RandomLiterals(64, 3));
    const Bytes refused = FileBytes(MakeHeader(0, 0, 31, 3, 0), RandomLiterals(4000, 4));
    const Bytes short_file = FileBytes(MakeHeader(0, 0, 31, 3, 4), RandomLiterals(8, 5));
    // Each sequence from the same start: the subsystem's state cleared, the
    // planes filled alike.
    auto shown_after = [this](std::initializer_list<const Bytes*> files) {
        picture::Reset();
        FillPlanes();
        for (const Bytes* file : files) {
            WritePicture(*file);
            Show();
        }
        return m.Video().Planes;
    };
    const auto with_refusal = shown_after({&good, &refused, &short_file});
    const auto without = shown_after({&good, &short_file});
    EXPECT_TRUE(with_refusal == without) << FirstDifference(with_refusal, without);
}

}  // namespace
