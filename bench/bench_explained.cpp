// What showing the maths costs. One panel update, as the window makes it
// at each wait: the explained state read from the program's status (the
// frames, the map and its sample counts), the panel's lines, and their
// pixels in the program's font at the size of a 1080-pixel-high panel;
// and the JSON line of --explain. Then the largest transfer as the key
// loop runs it (Enter with a source fixed, its redraw included), watched by
// nothing, by an explainer that keeps frames only, one that counts the
// pixels written and one that records for slow motion: what following the
// transfer's pixels costs while the panel shows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "control/control.hpp"
#include "figures.hpp"
#include "host/explained.hpp"
#include "host/explained_draw.hpp"
#include "host/explained_text.hpp"
#include "host/null_host.hpp"
#include "machine/machine.hpp"
#include "shared/frames.hpp"
#include "support/frames.hpp"
#include "test_picture.hpp"

namespace {

using testing_support::Frame;
using testing_support::Turn;

// The program waiting for the target of its second pair: a source fixed,
// the frame turned and as large as the key loop lets it grow, the last
// transfer kept.
void SetWaitingForTarget(host::Explainer& explainer) {
    control::ResetProgram();
    control::InKeyLoop = true;
    control::SourceFrame = Frame(100, 120, 400, 300, Turn(-3));
    control::TargetFrame = Frame(30, 40, 120, 110, real::Zero);
    explainer.TransferBegins(control::SourceFrame, control::TargetFrame);
    explainer.TransferEnds(0);
    control::CaptureSource = false;
    control::CurrentFrame = Frame(100, 60, 500, 500, Turn(5));
}

// A panel 1080 window pixels high: its rows at scale 1.
constexpr int kPanelRows = 1080 / host::kGlyphHeight;

void BM_PanelUpdate(benchmark::State& state) {
    host::Explainer explainer;
    SetWaitingForTarget(explainer);
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        const host::ExplainedState& explained = explainer.Update(control::CurrentStatus());
        host::DrawPanel(host::PanelLines(explained), host::kPanelColumns, kPanelRows, pixels);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::DoNotOptimize(host::GhostOverlay(explained));
    }
}
BENCHMARK(BM_PanelUpdate)->Unit(benchmark::kMicrosecond);

void BM_ExplainedJson(benchmark::State& state) {
    host::Explainer explainer;
    SetWaitingForTarget(explainer);
    for (auto _ : state) {
        benchmark::DoNotOptimize(host::ExplainedJson(explainer.Update(control::CurrentStatus())));
    }
}
BENCHMARK(BM_ExplainedJson)->Unit(benchmark::kMicrosecond);

// 0: no watcher; 1: frames only; 2: pixels counted; 3: recorded for slow
// motion.
void BM_EnterTransfer(benchmark::State& state) {
    host::NullHost host;
    machine::Machine m(host, ".");
    host::Explainer explainer;
    const int watch = static_cast<int>(state.range(0));
    if (watch > 0) {
        explainer.SetRecording(watch == 1   ? host::Explainer::Recording::Frames
                               : watch == 2 ? host::Explainer::Recording::Pixels
                                            : host::Explainer::Recording::Replay);
        control::WatchTransfers(&explainer);
    }
    machine::Run(m, [&] {
        bench::ShowTestPicture();
        control::SourceFrame = Frame(100, 120, 400, 300, Turn(-3));
        control::CurrentFrame = Frame(100, 60, 500, 500, Turn(5));
        for (auto _ : state) {
            control::CaptureSource = false;
            control::HandleKey(0x0D);
        }
    });
    control::WatchTransfers(nullptr);
}
BENCHMARK(BM_EnterTransfer)->ArgName("watch")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithFigures(argc, argv, [](const bench::Figures& figures) {
        bench::PrintFigure("panel update", 1e3 * figures.Seconds("BM_PanelUpdate"), "ms", 3);
        bench::PrintFigure("explain line", 1e3 * figures.Seconds("BM_ExplainedJson"), "ms", 3);
        const char* names[] = {"largest transfer by Enter, unwatched",
                               "largest transfer by Enter, frames only",
                               "largest transfer by Enter, pixels counted",
                               "largest transfer by Enter, recorded for slow motion"};
        for (int k = 0; k < 4; ++k) {
            bench::PrintFigure(names[k],
                               1e3 * figures.Seconds("BM_EnterTransfer/watch:" + std::to_string(k)),
                               "ms", 1);
        }
    });
}
