// Undo and redo in a session of 100 transfers, each a turned frame copied
// into a larger one, with moves between: what one undo takes, the moment
// taken before each transfer, and what the moments and the key log keep.
// An undo answers within one display frame (1/70 s) when its median stays
// below that; the window then shows the screen it rendered.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "control/control.hpp"
#include "figures.hpp"
#include "host/key_script.hpp"
#include "host/session/key_log.hpp"
#include "host/session/replay.hpp"
#include "machine/host_view.hpp"
#include "machine/machine.hpp"
#include "machine/screen.hpp"

namespace {

constexpr int kTransfers = 100;

// Each pair: fix a turned source, move, grow and turn the frame, copy.
std::string SessionScript() {
    std::string script = "x";
    for (int i = 0; i < kTransfers; ++i) {
        script += " Enter PgUp*" + std::to_string(1 + i % 5) + " Right*" +
                  std::to_string(10 + i % 30) + " Down*" + std::to_string(4 + i % 20) +
                  " Shift+Right*6 Shift+Down*4 PgDn*2 Enter Left*" + std::to_string(10 + i % 30) +
                  " Up*" + std::to_string(4 + i % 20) + " Shift+Left*6 Shift+Up*4";
    }
    return script;
}

host::session::Replay& Played() {
    static std::unique_ptr<host::session::Replay> replay = [] {
        result::Result<host::KeyScript> script = host::ParseKeyScript(SessionScript());
        auto played = std::make_unique<host::session::Replay>(
            host::session::ScriptWithPictures{script->Steps, {}, {}}, BENCH_PICTURE_DIR);
        played->Run();
        return played;
    }();
    return *replay;
}

void BM_Undo(benchmark::State& state) {
    host::session::Replay& replay = Played();
    host::session::Session& session = replay.Recorded();
    machine::Screen screen;
    for (auto _ : state) {
        if (!session.CanUndo()) {
            state.PauseTiming();
            while (session.Redo()) {
            }
            state.ResumeTiming();
        }
        session.Undo();
        machine::HostView(replay.Machine()).Render(screen, machine::BlinkPhase::FromClock);
        benchmark::DoNotOptimize(screen.Pixels.data());
    }
    while (session.Redo()) {
    }
    state.counters["points"] = static_cast<double>(session.Moments().Points());
    state.counters["moments_MB"] = static_cast<double>(session.Moments().MemoryBytes()) / 1e6;
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

// The moment taken before a transfer: what it adds to the Enter that copies.
void BM_MomentBeforeTransfer(benchmark::State& state) {
    host::session::Replay& replay = Played();
    host::session::UndoStore store;
    const host::session::Moment now{
        replay.Machine().SaveState(), control::SaveProgramState(), {}, {}};
    for (auto _ : state) {
        store.AddPoint(now);
    }
}
BENCHMARK(BM_MomentBeforeTransfer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithFigures(argc, argv, [](const bench::Figures& figures) {
        bench::PrintFigure("undo in a session of 100 transfers", 1e3 * figures.Seconds("BM_Undo"),
                           "ms", 3);
        bench::PrintFigure("one display frame", 1e3 / machine::kFrameRateHz, "ms", 1);
        bench::PrintFigure("moment taken before a transfer",
                           1e6 * figures.Seconds("BM_MomentBeforeTransfer"), "us", 1);
        const host::session::UndoStore& moments = Played().Recorded().Moments();
        bench::PrintFigure("moments of 100 transfers",
                           static_cast<double>(moments.MemoryBytes()) / 1e6, "MB", 2);
        host::session::KeyLog log;
        for (int i = 0; i < 1'000'000; ++i) {
            log.Add(static_cast<host::TokenCode>(i % 2));
        }
        bench::PrintFigure("key log of a million keys, none repeated",
                           static_cast<double>(log.MemoryBytes()) / 1e6, "MB", 2);
    });
}
