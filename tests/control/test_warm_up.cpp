// WarmUpTransfer, run on a scratch machine at every key wait of a session
// (as the web page may run it whenever the program sleeps in its wait),
// changes nothing the program can see: the screens, registers and program
// state at each wait, the tones and the exit are those of the same session
// without it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "control/control.hpp"
#include "display/display.hpp"
#include "frame/frame.hpp"
#include "host/null_host.hpp"
#include "machine/machine.hpp"
#include "machine/scan_codes.hpp"
#include "shared/frames.hpp"
#include "support/fake_host.hpp"

namespace {

using testing_support::Char;
using testing_support::Extended;
using testing_support::FakeHost;
namespace scan = machine::scan;

// What the program and its machine hold at a key wait, as bytes.
std::vector<uint8_t> StateAt(const machine::Machine& m) {
    std::vector<uint8_t> out;
    auto add = [&out](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    const machine::Vga& v = m.Video();
    for (int o = 0; o < machine::kPlaneSize; ++o) {
        const uint32_t word = v.Planes.Word(static_cast<uint16_t>(o));
        add(&word, sizeof word);
    }
    const uint8_t registers[] = {v.Gc.Index,         v.Gc.SetReset,     v.Gc.EnableSetReset,
                                 v.Gc.ReadMapSelect, v.Gc.GraphicsMode, v.Gc.BitMask,
                                 v.Seq.Index,        v.Seq.MapMask};
    add(registers, sizeof registers);
    add(&v.Latches, sizeof v.Latches);
    add(v.Attr.Palette.data(), v.Attr.Palette.size());
    add(m.Text().data(), sizeof m.Text());
    for (const FrameState* f :
         {&control::CurrentFrame, &control::SourceFrame, &control::TargetFrame}) {
        add(f, sizeof *f);
    }
    add(&control::CaptureSource, sizeof control::CaptureSource);
    add(&display::MaxX, sizeof display::MaxX);
    add(&display::MaxY, sizeof display::MaxY);
    add(&display::AspectRatio, sizeof display::AspectRatio);
    add(&display::PixelX, sizeof display::PixelX);
    add(&display::PixelY, sizeof display::PixelY);
    add(&display::PixelColor, sizeof display::PixelColor);
    add(frame::SaveBuffer, sizeof frame::SaveBuffer);
    add(&frame::SaveIndex, sizeof frame::SaveIndex);
    return out;
}

struct Session {
    std::vector<std::vector<uint8_t>> Waits;
    std::vector<testing_support::Tone> Tones;
    int ExitCode = 0;
    int WarmUpPixelCalls = 0;
};

int pixel_calls = 0;

Session Play(bool warm_up) {
    FakeHost host;
    machine::Machine m{host, "/nonexistent-directory-for-tests"};
    host::NullHost quiet;
    machine::Machine scratch{quiet, "/nonexistent-directory-for-tests"};
    Session session;
    // Two transfers, one onto an overlapping turned frame, with moves,
    // turns and resizes between them.
    host.Keys = {Char('x'),
                 Extended(scan::kRight),
                 Extended(scan::kDown),
                 Extended(scan::kRight, true),
                 Char('\r'),
                 Extended(scan::kRight),
                 Extended(scan::kPgUp),
                 Extended(scan::kPgUp),
                 Extended(scan::kDown, true),
                 Char('\r'),
                 Extended(scan::kPgDn),
                 Char('\r'),
                 Extended(scan::kLeft),
                 Char('\r'),
                 Char(0x1B)};
    host.OnWait = [&](machine::Machine& machine) {
        if (warm_up) {
            pixel_calls = 0;
            display::Observer = [](bool, int16_t, int16_t, uint8_t) { ++pixel_calls; };
            EXPECT_EQ(machine::Run(scratch, [] { control::WarmUpTransfer(); }), 0);
            display::Observer = nullptr;
            session.WarmUpPixelCalls += pixel_calls;
        }
        session.Waits.push_back(StateAt(machine));
        return false;
    };
    control::ResetProgram();
    session.ExitCode = machine::Run(m, [] { control::RunProgram(); });
    session.Tones = host.Tones;
    return session;
}

TEST(WarmUpTransfer, OnAScratchMachineChangesNothingOfTheProgram) {
    const Session plain = Play(false);
    const Session warmed = Play(true);
    EXPECT_EQ(warmed.ExitCode, 0);
    EXPECT_EQ(warmed.ExitCode, plain.ExitCode);
    EXPECT_EQ(warmed.Tones.size(), 2u);
    EXPECT_EQ(warmed.Tones, plain.Tones);
    ASSERT_EQ(warmed.Waits.size(), plain.Waits.size());
    for (size_t i = 0; i < plain.Waits.size(); ++i) {
        EXPECT_TRUE(warmed.Waits[i] == plain.Waits[i]) << "wait " << i + 1;
    }
    // It did run a transfer each time: a GetPixel and a PutPixel per sample.
    EXPECT_GT(warmed.WarmUpPixelCalls, static_cast<int>(plain.Waits.size()) * 20000);
}

}  // namespace
