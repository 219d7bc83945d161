// The VGA's write modes, latches, read map select and palette, driven through
// the same ports and display window the program uses. Every plane holds a
// different value so that a plane swap shows.
#include <gtest/gtest.h>

#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "support/fake_host.hpp"

namespace {

using machine::Vga;

// No two planes share a set bit, so a stray bit in a result names the plane it came from.
constexpr uint8_t kPlaneBytes[4] = {0x11, 0x22, 0x44, 0x88};

class VgaTest : public ::testing::Test {
  protected:
    // Must stay declared before m: members are built in declaration order, and m takes the host in
    // its constructor.
    testing_support::FakeHost host;
    machine::Machine m{host, "."};

    void Fill(uint16_t offset) {
        for (int p = 0; p < 4; ++p) {
            m.Video().Planes[p][offset] = kPlaneBytes[p];
        }
    }
    // The index goes to 3CEh first because it selects the register that the write to 3CFh reaches.
    void Gc(uint8_t index, uint8_t value) {
        m.Video().WritePort(0x3CE, index);
        m.Video().WritePort(0x3CF, value);
    }
};

TEST_F(VgaTest, ReadLoadsAllFourLatchesAndReturnsTheSelectedPlane) {
    Fill(1234);
    for (uint8_t plane = 0; plane < 4; ++plane) {
        Gc(0x04, plane);
        EXPECT_EQ(m.Video().Read(1234), kPlaneBytes[plane]);
        // Plane 0 sits in the low byte and plane 3 in the high one. The value is the same on every
        // pass: register 4 picks the returned byte, not what is latched.
        EXPECT_EQ(m.Video().Latches, 0x88442211u);
    }
}

struct WriteCase {
    const char* Name;
    uint8_t Mode;
    uint8_t BitMask;
    uint8_t MapMask;
    uint8_t Value;
    uint8_t Expected[4];
    uint8_t SetReset = 0;  // with the planes that take it, in write mode 0
    uint8_t EnableSetReset = 0;
};

class WriteModes : public VgaTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteModes, MergeCpuDataWithLatchesUnderMasks) {
    const WriteCase& c = GetParam();
    Fill(500);
    // Read for its side effect only: it loads the latches with 11h, 22h, 44h, 88h, which the write
    // below merges in.
    m.Video().Read(500);
    Fill(501);  // the target's own bytes do not matter: the latches do
    Gc(0x00, c.SetReset);
    Gc(0x01, c.EnableSetReset);
    Gc(0x05, c.Mode);
    Gc(0x08, c.BitMask);
    m.Video().WritePort(0x3C4, 0x02);
    // A plane whose bit is clear here is not written at all and keeps its byte from Fill(501).
    m.Video().WritePort(0x3C5, c.MapMask);
    m.Video().Write(501, c.Value);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(m.Video().Planes[p][501], c.Expected[p]) << c.Name << " plane " << p;
    }
}

// Where a mask bit is 1 the new data goes in, elsewhere the latch stays: with mask F0h and value
// FFh plane 0 gets F0h | (11h & 0Fh) = F1h. In the set/reset case planes 0 and 3 are enabled (09h)
// and take FFh and 00h from the bits of 05h, giving 1Fh and 80h, while planes 1 and 2 take A5h. In
// mode 2 bit p of the value fills plane p: 1Ch counts as Ch, so planes 2 and 3 are set under the
// mask.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteModes,
    ::testing::Values(
        WriteCase{"mode 0 all bits", 0, 0xFF, 0x0F, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
        WriteCase{"mode 0 bit mask F0", 0, 0xF0, 0x0F, 0xFF, {0xF1, 0xF2, 0xF4, 0xF8}},
        WriteCase{"mode 0 map mask plane 2", 0, 0xFF, 0x04, 0x00, {0x11, 0x22, 0x00, 0x88}},
        WriteCase{"mode 0 mask 1Fh", 0, 0x1F, 0x01, 0x00, {0x00, 0x22, 0x44, 0x88}},
        WriteCase{"mode 0 set/reset planes 0 and 3",
                  0,
                  0x0F,
                  0x0F,
                  0xA5,
                  {0x1F, 0x25, 0x45, 0x80},
                  0x05,
                  0x09},
        WriteCase{
            "mode 2 ignores set/reset", 2, 0xFF, 0x0F, 0x02, {0x00, 0xFF, 0x00, 0x00}, 0x0F, 0x0F},
        WriteCase{"mode 2 colour 5 bit 0", 2, 0x01, 0x0F, 0x05, {0x11, 0x22, 0x45, 0x88}},
        WriteCase{"mode 2 colour 0 bit 7", 2, 0x80, 0x0F, 0x00, {0x11, 0x22, 0x44, 0x08}},
        WriteCase{"mode 2 colour 1Ch low nibble", 2, 0x10, 0x0F, 0x1C, {0x01, 0x22, 0x54, 0x98}},
        WriteCase{"mode 2 map mask plane 0 only", 2, 0xFF, 0x01, 0x0F, {0xFF, 0x22, 0x44, 0x88}}),
    [](const auto& info) { return std::string("case").append(std::to_string(info.index)); });

TEST_F(VgaTest, PaletteWritesNeedTheIndexToggleAndBit5Clear) {
    machine::Run(m, [] {
        // Reading 3DAh makes the next write to 3C0h an index; the one after it is data.
        machine::InPortByte(0x3DA);
        machine::OutPortByte(0x3C0, 0x03);
        machine::OutPortByte(0x3C0, 0x2A);
        machine::InPortByte(0x3DA);
        machine::OutPortByte(0x3C0, 0x20);
        // Without this read the toggle would still expect data after the lone index 20h, and 23h
        // would not be taken as an index.
        machine::InPortByte(0x3DA);
        // With bit 5 set the palette belongs to the display: writes are lost.
        machine::OutPortByte(0x3C0, 0x23);
        // Aimed at register 3 again, so if it were stored it would replace the 2Ah checked below.
        machine::OutPortByte(0x3C0, 0x01);
    });
    EXPECT_EQ(m.Video().Attr.Palette[3], 0x2A);
    EXPECT_EQ(m.Video().Attr.Index & 0x20, 0x20);
}

TEST_F(VgaTest, ShownColorGoesThroughPaletteRegisterThenEgaDac) {
    m.Video().ResetForMode(false);
    // Colour 6 is brown by default (palette 14h: red high, green low).
    EXPECT_EQ(m.Video().ShownColor(6), (std::array<uint8_t, 3>{0xAA, 0x55, 0x00}));
    // All six bits set: each channel adds its two thirds (AAh) and its one third (55h) to FFh.
    m.Video().Attr.Palette[1] = 0x3F;
    EXPECT_EQ(m.Video().ShownColor(1), (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    m.Video().Attr.Palette[1] = 0x20;  // red low bit alone: one third
    EXPECT_EQ(m.Video().ShownColor(1), (std::array<uint8_t, 3>{0x55, 0x00, 0x00}));
}

TEST_F(VgaTest, ModeSetClearsOrKeepsDisplayMemory) {
    Fill(100);
    // 92h is mode 12h with bit 7 set, which asks to keep display memory; the BIOS data then holds
    // the mode without that bit.
    machine::Run(m, [] { machine::BiosSetMode(0x92); });
    EXPECT_EQ(m.Video().Planes[3][100], 0x88);
    EXPECT_EQ(m.Bios().VideoMode, 0x12);
    machine::Run(m, [] { machine::BiosSetMode(0x12); });
    EXPECT_EQ(m.Video().Planes[3][100], 0x00);
    EXPECT_EQ(m.Video().Seq.MapMask, 0x0F);
    EXPECT_EQ(m.Video().Gc.BitMask, 0xFF);
}

TEST(Keyboard, ExtendedKeyComesAsZeroThenScanCodeWithoutWaiting) {
    testing_support::FakeHost host;
    host.Keys = {testing_support::Extended(0x4B), testing_support::Char('a')};
    machine::Machine m(host, ".");
    std::vector<int> got;
    // The loop has no exit of its own: Run returns once the host has no more keys to give.
    const int code = machine::Run(m, [&] {
        for (;;) {
            got.push_back(machine::ReadKey());
        }
    });
    EXPECT_EQ(code, testing_support::FakeHost::kOutOfKeys);
    EXPECT_EQ(got, (std::vector<int>{0, 0x4B, 'a'}));
    // One wait for the extended key, one for 'a', and one that finds no key left.
    EXPECT_EQ(host.Waits, 3);  // the scan code came without a wait
}

TEST(Keyboard, BreakRequestWritesCaretCAndEndsWith255) {
    testing_support::FakeHost host;
    // The machine comes in as an argument because m is built only after this callback is set.
    host.OnWait = [](machine::Machine& m) {
        m.Keys().RequestBreak();
        return true;
    };
    machine::Machine m(host, ".");
    const int code = machine::Run(m, [] {
        machine::BiosSetMode(0x03);
        machine::ReadKey();
    });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(m.Text()[0].Char, '^');
    EXPECT_EQ(m.Text()[1].Char, 'C');
    // The cursor has moved to the start of the next line, past the two characters.
    EXPECT_EQ(m.Bios().CursorRow, 1);
    EXPECT_EQ(m.Bios().CursorColumn, 0);
}

TEST(ProgramEnd, RunTimeErrorWritesTheMessageAndExitsWithTheNumber) {
    testing_support::FakeHost host;
    machine::Machine m(host, ".");
    // The high word of the address is printed as the segment, the low word as the offset.
    const int code = machine::Run(m, [] { machine::RunTimeError(200, 0x0012ABCD); });
    EXPECT_EQ(code, 200);
    EXPECT_EQ(host.Console, "Runtime error 200 at 0012:ABCD.\n");
}

}  // namespace
