// The page's program: runs the demonstrator, title screen first, again and
// again (the page offers a new run once one has ended), and answers the
// page's calls: keys, touch keys, pictures, screenshots.
//
// It also keeps the explained state (host/explained.hpp) for the page's
// panel: read at every key wait, as the headless runner's --explain reads
// it, and handed to the page as the same JSON line; the ghost and slow
// motion come from explained_draw, as the window's do.
//
// The picture is the file my.pcx in the program's directory, /picture in
// the page's in-memory file system: the build embeds the demo picture
// there, and a picture the user opens replaces it.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "control/control.hpp"
#include "host/explained.hpp"
#include "host/explained_draw.hpp"
#include "host/explained_text.hpp"
#include "host/null_host.hpp"
#include "host/session/undo_store.hpp"
#include "host/web/key_map.hpp"
#include "host/web/page_calls.hpp"
#include "host/web/picture.hpp"
#include "host/web/protocol.hpp"
#include "host/web/session_calls.hpp"
#include "host/web/web_host.hpp"
#include "machine/keyboard_layout.hpp"
#include "machine/machine.hpp"
#include "picture_import/convert/convert.hpp"
#include "result/result.hpp"

namespace {

namespace protocol = host::web::protocol;

constexpr const char* kPictureDirectory = "/picture";
constexpr const char* kNotStored = "the picture could not be stored";

host::web::WebHost& Host() {
    return host::web::PageHost();
}

// The file name of the picture being opened, for the session's script.
std::string& PictureFileName() {
    static std::string name = "my.pcx";
    return name;
}

// Serves bytes as my.pcx and shows it at once, as Space would: the
// session notes it, so that a saved session has the picture too.
bool Serve(std::span<const uint8_t> pcx) {
    if (host::web::SessionTakesPicture(pcx)) {
        return true;
    }
    Host().QueuePicture(PictureFileName(),
                        std::make_shared<const std::vector<uint8_t>>(pcx.begin(), pcx.end()));
    return true;
}

// The verdict on the file the user opened last, for its picture's decoding.
host::web::FileVerdict& Opened() {
    static host::web::FileVerdict verdict;
    return verdict;
}

host::web::PictureConversion& Conversion() {
    static host::web::PictureConversion conversion;
    return conversion;
}

// The text of the last call that answers with one: empty, or why not.
std::string& Said() {
    static std::string said;
    return said;
}

const char* Say(std::string text) {
    Said() = std::move(text);
    return Said().c_str();
}

// ---- the panel

struct Panel {
    host::Explainer Explainer;
    host::ExplainedState State;
    host::SlowMotion Replay;
    bool Shown = true;
    std::vector<double> Shapes;  // the last overlay handed to the page
    std::vector<uint8_t> Rgba;   // the replay's picture
};

Panel& ThePanel() {
    static Panel panel;
    return panel;
}

void FollowTransfers() {
    // The transfers' pixels and samples are kept only while the panel
    // shows: slow motion replays transfers made with it on, as in the
    // window; hidden, the frames and the map are still kept.
    Panel& panel = ThePanel();
    panel.Explainer.SetRecording(panel.Shown ? host::Explainer::Recording::Replay
                                             : host::Explainer::Recording::Frames);
}

// At every key wait, before the host draws or sleeps.
void Explain() {
    Panel& panel = ThePanel();
    panel.State = panel.Explainer.Update(control::CurrentStatus());
    const std::string json = host::ExplainedJson(panel.State);
    std::string lines;
    for (const host::PanelLine& line : host::PanelLines(panel.State)) {
        lines += static_cast<char>('0' + static_cast<int>(line.Ink));
        lines += line.Text;
        lines += '\n';
    }
    web_explained(json.data(), static_cast<int>(json.size()), lines.data(),
                  static_cast<int>(lines.size()));
}

// An overlay as the page draws it: the number of lines and of marks, then
// each line (from x, from y, to x, to y, colour, width, arrow) and each mark
// (x, y, size, colour, filled), in screen pixels, colours 0xAARRGGBB.
const double* Shapes(const host::Overlay& overlay) {
    std::vector<double>& out = ThePanel().Shapes;
    out.clear();
    out.push_back(static_cast<double>(overlay.Lines.size()));
    out.push_back(static_cast<double>(overlay.Marks.size()));
    for (const host::OverlayLine& line : overlay.Lines) {
        out.insert(out.end(),
                   {line.From.X, line.From.Y, line.To.X, line.To.Y,
                    static_cast<double>(line.Colour), line.Width, line.Arrow ? 1.0 : 0.0});
    }
    for (const host::OverlayMark& mark : overlay.Marks) {
        out.insert(out.end(), {mark.At.X, mark.At.Y, mark.Size, static_cast<double>(mark.Colour),
                               mark.Filled ? 1.0 : 0.0});
    }
    return out.data();
}

}  // namespace

extern "C" {

// The panel shown (1) or hidden (0): what the transfers keep of themselves.
EMSCRIPTEN_KEEPALIVE void WebShowPanel(int shown) {
    ThePanel().Shown = shown != 0;
    FollowTransfers();
}

// The ghost for the last wait's state, as Shapes lays it out.
EMSCRIPTEN_KEEPALIVE const double* WebGhost() {
    return Shapes(host::GhostOverlay(ThePanel().State));
}

// Slow motion of the last transfer recorded with the panel shown: 1 when it
// starts, 0 when there is none.
EMSCRIPTEN_KEEPALIVE int WebSlowMotionStart(double now_ms) {
    Panel& panel = ThePanel();
    const host::TransferRecording* recording = panel.Explainer.LastRecording();
    if (!panel.Shown || recording == nullptr) {
        return 0;
    }
    panel.Replay.Start(*recording, static_cast<int64_t>(now_ms));
    return 1;
}

EMSCRIPTEN_KEEPALIVE void WebSlowMotionStop() {
    ThePanel().Replay.Stop();
}

// Speed 2^step; the step as it now is.
EMSCRIPTEN_KEEPALIVE int WebSlowMotionSpeed(int by) {
    host::SlowMotion& replay = ThePanel().Replay;
    replay.SetSpeedStep(replay.SpeedStep() + by);
    return replay.SpeedStep();
}

// Brings the replay to now_ms: 1 while it goes on, 0 once it is over.
EMSCRIPTEN_KEEPALIVE int WebSlowMotionAdvance(double now_ms) {
    return ThePanel().Replay.Advance(static_cast<int64_t>(now_ms)) ? 1 : 0;
}

// The replay's progress: samples done, samples in all, the speed step and
// the samples a second at it.
EMSCRIPTEN_KEEPALIVE const double* WebSlowMotionProgress() {
    static std::array<double, 4> progress;
    const host::SlowMotion& replay = ThePanel().Replay;
    progress = {static_cast<double>(replay.SamplesDone()),
                static_cast<double>(replay.SampleCount()), static_cast<double>(replay.SpeedStep()),
                replay.SamplesPerSecond()};
    return progress.data();
}

// The replay's picture, kRgbaBytes a pixel at the transfer screen's size.
EMSCRIPTEN_KEEPALIVE const uint8_t* WebSlowMotionPicture() {
    Panel& panel = ThePanel();
    const machine::Screen& picture = panel.Replay.Picture();
    panel.Rgba.resize(picture.Pixels.size() * protocol::kRgbaBytes);
    for (size_t i = 0; i < picture.Pixels.size(); ++i) {
        const auto& colour = picture.Palette[picture.Pixels[i] & 0x0F];
        panel.Rgba[i * 4 + 0] = colour[0];
        panel.Rgba[i * 4 + 1] = colour[1];
        panel.Rgba[i * 4 + 2] = colour[2];
        panel.Rgba[i * 4 + 3] = 0xFF;
    }
    return panel.Rgba.data();
}

// The latest samples marked and joined, as Shapes lays them out.
EMSCRIPTEN_KEEPALIVE const double* WebSlowMotionMarks() {
    return Shapes(ThePanel().Replay.Marks());
}

// A key press from the page: 1 when the program takes it (the page then
// keeps the browser from acting on it as well), even when the keyboard
// buffer is full and drops it, as a keyboard would. modifiers: kModifier bits;
// shift_flags: the Shift keys held as it went down (kLeftShift, kRightShift).
EMSCRIPTEN_KEEPALIVE int WebKeyDown(const char* code, int modifiers, int shift_flags) {
    const host::web::KeyAction action = host::web::KeyActionOf(code, modifiers);
    if (action.Break) {
        Host().QueueBreak();
        return 1;
    }
    if (action.Key) {
        const int held = shift_flags & (protocol::kLeftShift | protocol::kRightShift);
        Host().QueueKey(*action.Key, static_cast<uint8_t>(held));
        return 1;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE int WebKeysQueued() {
    return Host().KeysQueued();
}

// The keys dropped since the page opened: typed while the buffer
// (kKeyBuffer keys) was full.
EMSCRIPTEN_KEEPALIVE int WebKeysDropped() {
    return Host().KeysDropped();
}

// A file the user opened, its bytes: kFileServed when it is a PCX file,
// now served as it is and shown; kFileRefused when the program reads no
// such file (WebRefusal says why); otherwise it is for the browser to
// decode, and the answer is the most pixels its picture may have, for
// WebCheckSize.
EMSCRIPTEN_KEEPALIVE int WebOpenFile(const uint8_t* bytes, int length) {
    using Action = host::web::FileVerdict::Action;
    const std::span<const uint8_t> file(bytes, static_cast<size_t>(length));
    const host::web::FileVerdict& verdict = Opened() = host::web::JudgeFile(file);
    switch (verdict.What) {
        case Action::Serve:
            if (Serve(file)) {
                return protocol::kFileServed;
            }
            Say(kNotStored);
            return protocol::kFileRefused;
        case Action::Decode:
            return static_cast<int>(verdict.MaxPixels);
        case Action::Refuse:
            break;
    }
    Say(verdict.Reason);
    return protocol::kFileRefused;
}

// Where the page writes the file name of the picture that WebOpenFile or
// WebOpenPicture gets next (UTF-8, ending in 0), then calls WebPictureName:
// a buffer of its own, so that naming a picture takes none of the memory
// the picture's bytes will need.
constexpr int kPictureNameBytes = 256;

EMSCRIPTEN_KEEPALIVE char* WebPictureNameBuffer() {
    static char buffer[kPictureNameBytes];
    return buffer;
}

EMSCRIPTEN_KEEPALIVE int WebPictureNameBytes() {
    return kPictureNameBytes;
}

EMSCRIPTEN_KEEPALIVE void WebPictureName() {
    char* buffer = WebPictureNameBuffer();
    buffer[kPictureNameBytes - 1] = 0;
    PictureFileName() = buffer;
}

// Why WebOpenFile refused the file it was just given.
EMSCRIPTEN_KEEPALIVE const char* WebRefusal() {
    return Said().c_str();
}

// The size of a picture the browser decoded against WebOpenFile's most
// pixels: an empty string, or why it is refused.
EMSCRIPTEN_KEEPALIVE const char* WebCheckSize(int width, int height, int max_pixels) {
    return Say(host::web::CheckDecodedSize(width, height, max_pixels).Error());
}

// The size to have the browser decode the picture of the file that
// WebOpenFile judged last at, width x height as the browser reads it
// (host::web::DecodeSize): two 32-bit words at kDecodeWidth and
// kDecodeHeight.
EMSCRIPTEN_KEEPALIVE const int32_t* WebDecodeSize(int width, int height) {
    static int32_t size[2];
    static_assert(protocol::kDecodeWidth == 0 && protocol::kDecodeHeight == sizeof size[0]);
    const picture_import::Size decoded = host::web::DecodeSize(Opened(), width, height);
    size[0] = decoded.Width;
    size[1] = decoded.Height;
    return size;
}

// A picture the browser decoded comes in strips of RGBA rows, each row's
// pixels red, green, blue and alpha: WebPictureBegin, WebPictureRows until
// every row has come, WebPictureEnd, which serves it. Begin and End answer
// an empty string, or why not.
EMSCRIPTEN_KEEPALIVE const char* WebPictureBegin(int width, int height) {
    return Say(Conversion().Begin(width, height).Error());
}

EMSCRIPTEN_KEEPALIVE void WebPictureRows(const uint8_t* rgba, int first_row, int rows) {
    Conversion().AddRows(rgba, first_row, rows);
}

EMSCRIPTEN_KEEPALIVE const char* WebPictureEnd() {
    const host::web::Conversion pcx = Conversion().Finish();
    if (!pcx) {
        return Say(pcx.Error());
    }
    return Say(Serve(*pcx) ? "" : kNotStored);
}

// Transfers between frames of their own on a scratch machine, so that the
// browser has moved the transfer to its fastest code before the first
// transfer the user asks for; and what else that transfer's key costs the
// first time: the panel's room for its samples (the heap grown and its
// pages written once) and the undo store's first moments (its code, taken
// here from the scratch machine's state into a store of its own). The page
// calls it while the program sleeps in a key wait; the program's screen and
// state and the session's moments stay as they are.
EMSCRIPTEN_KEEPALIVE void WebWarmUp() {
    constexpr int kTransfers = 3;
    static host::NullHost quiet;
    static machine::Machine scratch(quiet, kPictureDirectory);
    for (int i = 0; i < kTransfers; ++i) {
        machine::Run(scratch, [] { control::WarmUpTransfer(); });
    }
    ThePanel().Explainer.PrepareRoom();
    host::session::UndoStore moments;
    for (int i = 0; i < kTransfers; ++i) {
        moments.AddPoint({scratch.SaveState(), control::SaveProgramState(), {}, {}});
    }
}

// The screen for a screenshot, laid out as protocol.hpp's kShot values say.
EMSCRIPTEN_KEEPALIVE const uint8_t* WebScreenshot() {
    static std::vector<uint8_t> out;
    const machine::Screen& shot = Host().Screenshot();
    static_assert(protocol::kShotColours == std::tuple_size_v<decltype(shot.Palette)>);
    out.assign(protocol::kShotPixels, 0);
    const auto word = [&](int at, int32_t value) { std::memcpy(out.data() + at, &value, 4); };
    word(protocol::kShotWidth, shot.Width);
    word(protocol::kShotHeight, shot.Height);
    word(protocol::kShotAspectX, shot.PixelAspectX);
    word(protocol::kShotAspectY, shot.PixelAspectY);
    for (int k = 0; k < protocol::kShotColours; ++k) {
        for (int c = 0; c < 3; ++c) {
            out[protocol::kShotPalette + k * 3 + c] = shot.Palette[k][c];
        }
    }
    out.insert(out.end(), shot.Pixels.begin(), shot.Pixels.end());
    return out.data();
}

// Mouse, pen and touch on the screen, at (x, y) in the gestures' screen
// pixels (kGestureScreenWidth x kGestureScreenHeight), grab: how near a
// handle takes it there. kind: a kPointer value.
EMSCRIPTEN_KEEPALIVE void WebPointer(int kind, int id, double x, double y, double grab) {
    Host().TakePointer(kind, id, {x, y}, grab);
}

// A mouse over the screen with no button down: the pointer's shape there,
// a kCursor value.
EMSCRIPTEN_KEEPALIVE int WebHover(double x, double y, double grab) {
    return Host().Hover({x, y}, grab);
}

// The frame's handles as the page draws them, laid out as the kHandles
// values say.
EMSCRIPTEN_KEEPALIVE const double* WebHandles() {
    return Host().Handles().data();
}

// The keys the run's gestures gave so far, as a key script.
EMSCRIPTEN_KEEPALIVE const char* WebGestureKeys() {
    return Host().GestureScript().c_str();
}

}  // extern "C"

int main() {
    host::web::WebHost& host = Host();
    FollowTransfers();
    control::WatchTransfers(&ThePanel().Explainer);
    host.OnWait(Explain);
    for (;;) {
        // Each run explains itself from its first wait.
        ThePanel().Explainer = host::Explainer();
        ThePanel().Replay.Stop();
        FollowTransfers();
        machine::Machine machine(host, kPictureDirectory);
        control::ResetProgram();
        host.Start(machine);
        const int exit_code = machine::Run(machine, [] { control::RunProgram(); });
        host.Finish();
        web_ended(exit_code);
        web_wait_for_restart();
    }
}
