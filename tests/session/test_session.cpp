// The session in whole runs of the program: the log names what the program
// took, so that playing it gives the same screen; undo and redo put back
// the screen, the frames and the capture state, the program goes on from
// there, and the log is cut to match; a saved session replays.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/control.hpp"
#include "host/key_script.hpp"
#include "host/session/replay.hpp"
#include "host/session/session.hpp"
#include "machine/host_view.hpp"
#include "machine/keyboard_layout.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "machine/screen.hpp"
#include "shared/frames.hpp"

namespace {

using host::session::PcxBytes;
using host::session::Session;

// What a live host does at a wait: hand over a key (with the Shift held as
// it went down, and the Shift held when the program reads it), serve a
// picture, or undo or redo.
struct Action {
    enum class Kind { Key, Picture, Undo, Redo } Type = Kind::Key;
    machine::Keystroke Key{};
    uint8_t Pressed = 0;  // shift flags as the key went down
    uint8_t Read = 0;     // ... and as the program reads them
};

Action Raw(uint8_t c, uint8_t scan, uint8_t pressed = 0, uint8_t read = 0) {
    return {Action::Kind::Key, {c, scan}, pressed, read};
}
const Action kUndo{Action::Kind::Undo};
const Action kRedo{Action::Kind::Redo};
const Action kPicture{Action::Kind::Picture};

std::vector<Action> Keys(std::string_view script) {
    std::vector<Action> actions;
    const result::Result<host::KeyScript> parsed = host::ParseKeyScript(script);
    EXPECT_TRUE(parsed.Ok()) << parsed.Error();
    for (const host::ScriptStep& step : parsed ? parsed->Steps : std::vector<host::ScriptStep>{}) {
        actions.push_back({Action::Kind::Key, step.Key, step.ShiftFlags, step.ShiftFlags});
    }
    return actions;
}

std::vector<Action> operator+(std::vector<Action> a, const std::vector<Action>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

PcxBytes DemoPicture() {
    std::ifstream in(AFFINE_DEMO_PCX, std::ios::binary);
    EXPECT_TRUE(in.good()) << AFFINE_DEMO_PCX;
    return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
}

machine::Screen Shown(machine::Machine& m) {
    machine::Screen screen;
    machine::HostView(m).Render(screen, machine::BlinkPhase::Visible);
    return screen;
}

bool Same(const machine::Screen& a, const machine::Screen& b) {
    return a.Width == b.Width && a.Height == b.Height && a.Pixels == b.Pixels &&
           a.Palette == b.Palette;
}

// The state a run ends in, at its last wait.
struct End {
    machine::Screen Screen;
    control::Status Status;
    std::string Script;  // the session's log
    FrameState Source, Target;
};

class LiveHost : public machine::Host {
  public:
    explicit LiveHost(std::vector<Action> actions) : actions_(std::move(actions)) {}
    Session Log;
    PcxBytes Picture;
    std::vector<bool> Changed;  // for each undo and redo, whether it did anything

    void WaitForInput(machine::HostView& view) override {
        while (next_ < actions_.size()) {
            const Action& a = actions_[next_++];
            switch (a.Type) {
                case Action::Kind::Undo:
                    Changed.push_back(Log.Undo());
                    continue;
                case Action::Kind::Redo:
                    Changed.push_back(Log.Redo());
                    continue;
                case Action::Kind::Picture:
                    Log.ServePicture("the photo.jpg", Picture);
                    read_ = 0;
                    view.PushKey(*machine::KeystrokeOf(machine::Key::Space, {}));
                    return;
                case Action::Kind::Key:
                    Log.Key(a.Key, a.Pressed);
                    read_ = a.Read;
                    view.PushKey(a.Key);
                    return;
            }
        }
        machine::EndProgram(0);
    }
    uint8_t ShiftFlags() override {
        Log.ShiftAnswered(read_);
        return read_;
    }
    void SpeakerOn(int) override {}
    void SpeakerOff() override {}
    void Pause(int) override {}

  private:
    std::vector<Action> actions_;
    size_t next_ = 0;
    uint8_t read_ = 0;
};

End RunLive(LiveHost& host, bool start_picture = false) {
    machine::Machine m(host, "/nonexistent-directory-for-tests");
    host.Log.Attach(m);
    host.Picture = DemoPicture();
    if (start_picture) {
        m.Files().Serve({host::kServedName, host.Picture});
        host.Log.StartPicture("start.png", host.Picture);
    }
    control::ResetProgram();
    machine::Run(m, [] { control::RunProgram(); });
    return {Shown(m), control::CurrentStatus(), host.Log.Script(), control::SourceFrame,
            control::TargetFrame};
}

// The log played back, as the runner and an opened session play it.
End Replayed(const std::string& script) {
    result::Result<host::KeyScript> parsed = host::ParseKeyScript(script);
    EXPECT_TRUE(parsed.Ok()) << parsed.Error() << "\n" << script;
    host::session::ScriptWithPictures with;
    if (parsed) {
        with.Steps = parsed->Steps;
        with.PictureNames = parsed->Pictures;
    }
    for (size_t i = 0; i < with.PictureNames.size(); ++i) {
        with.Pictures.push_back(DemoPicture());
    }
    host::session::Replay replay(std::move(with), "/nonexistent-directory-for-tests");
    const host::session::ReplayEnd end = replay.Run();
    EXPECT_TRUE(end.RanOut);
    return {Shown(replay.Machine()), control::CurrentStatus(), replay.Recorded().Script(),
            control::SourceFrame, control::TargetFrame};
}

// The script's keys, without the comment line and line breaks.
std::string Body(const std::string& script) {
    std::string body = script.substr(script.find('\n') + 1);
    for (char& c : body) {
        c = c == '\n' ? ' ' : c;
    }
    if (!body.empty()) {
        body.pop_back();
    }
    return body;
}

void ExpectSameEnd(const End& a, const End& b) {
    EXPECT_TRUE(Same(a.Screen, b.Screen));
    EXPECT_EQ(a.Status.InKeyLoop, b.Status.InKeyLoop);
    EXPECT_EQ(a.Status.SourceFixed, b.Status.SourceFixed);
    EXPECT_EQ(std::memcmp(&a.Source, &b.Source, sizeof a.Source), 0);
    EXPECT_EQ(std::memcmp(&a.Target, &b.Target, sizeof a.Target), 0);
    EXPECT_EQ(a.Status.X, b.Status.X);
    EXPECT_EQ(a.Status.Y, b.Status.Y);
    EXPECT_EQ(a.Status.Width, b.Status.Width);
    EXPECT_EQ(a.Status.AngleDegrees, b.Status.AngleDegrees);
}

// Keys no token names are kept as keys the program takes alike, Shift as
// the program read it, a picture served from the start in place of the
// title screen's key; each log, played, gives the screen the keys gave.
TEST(Session, TheLogNamesWhatTheProgramTookAndPlaysToTheSameScreen) {
    constexpr uint8_t kLeft = machine::kLeftShiftFlag;
    constexpr uint8_t kRight = machine::kRightShiftFlag;
    struct Case {
        const char* Name;
        std::vector<Action> Actions;
        bool StartPicture;
        std::string Log;
    };
    const Case cases[] = {
        {"Alt+D on the title screen: its scan code 20h is a Space for the key loop",
         {Raw(0, 0x20)},
         false,
         "x Space"},
        {"Ctrl and Alt keys redraw only; Ctrl+M is an Enter",
         Keys("x") + std::vector{Raw(0x01, 0x1E), Raw(0x0D, 0x32), Raw(0, 0x73)} + Keys("Right*4") +
             std::vector{Raw(0, 0x2D, 0, kLeft)} + Keys("Enter"),
         false, "x*2 Enter x Right*4 x Enter"},
        {"Shift read as the program reads it, not as the key went down",
         Keys("x") + std::vector{Raw(0, 0x4D, 0, kLeft), Raw(0, 0x4D, kLeft, 0),
                                 Raw(0, 0x50, 0, kRight), Raw(0, 0x50, kRight, kRight),
                                 Raw(0, 0x54, kLeft, 0)},
         false, "x Shift+Right Right Shift+Down*2 x"},
        {"a picture from the start stands for the title screen's key",
         {Raw(0, 0x4D)},
         true,
         "picture start.pcx M"},
        {"a picture served from the start, and the same dropped: one file for both",
         Keys("Enter Right*3 Enter") + std::vector{kPicture} + Keys("Enter Enter"), true,
         "picture start.pcx Right*3 Enter picture start.pcx Enter*2"},
        {"a picture dropped", Keys("Enter Right*3") + std::vector{kPicture} + Keys("Enter"), false,
         "Enter Right*3 picture the_photo.pcx Enter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LiveHost host(c.Actions);
        const End live = RunLive(host, c.StartPicture);
        EXPECT_EQ(Body(live.Script), c.Log);
        const End again = Replayed(live.Script);
        ExpectSameEnd(live, again);
        EXPECT_EQ(again.Script, live.Script) << "the replay logs the script as it was";
    }
}

// Two transfers, a picture load and a third transfer; undo twice, redo
// once, then new keys: the program goes on from the moment undo and redo
// left, and the log is that of the keys from there.
TEST(Session, UndoAndRedoPutBackTheMomentAndCutTheLog) {
    const std::string before_t3 =
        "x Enter Right*10 Enter Down*5 Enter Right*3 Enter Space Left*2 Enter PgUp";
    const std::vector<Action> session =
        Keys(before_t3 + " Enter Up Shift+Down*2");  // t3, then moves
    struct Case {
        const char* Name;
        std::vector<Action> Then;
        std::vector<bool> Changed;
        std::string Log;
    };
    const Case cases[] = {
        {"undo: before the third transfer", {kUndo}, {true}, before_t3},
        {"undo twice: before the picture load",
         {kUndo, kUndo},
         {true, true},
         "x Enter Right*10 Enter Down*5 Enter Right*3 Enter"},
        {"undo twice, redo once", {kUndo, kUndo, kRedo}, {true, true, true}, before_t3},
        {"undo, redo: the live moment again",
         {kUndo, kRedo, kRedo},
         {true, true, false},
         before_t3 + " Enter Up Shift+Down*2"},
        {"undo twice, redo once, new keys",
         std::vector{kUndo, kUndo, kRedo} + Keys("Down*2 Enter"),
         {true, true, true},
         before_t3 + " Down*2 Enter"},
        {"after new keys nothing is left to redo",
         std::vector{kUndo, kUndo} + Keys("Down") + std::vector{kRedo, kUndo, kUndo},
         {true, true, false, true, true},
         "x Enter Right*10"},
        {"undo as far as there is",
         std::vector(6, kUndo),
         {true, true, true, true, false, false},
         "x Enter Right*10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LiveHost host(session + c.Then);
        const End live = RunLive(host);
        EXPECT_EQ(host.Changed, c.Changed);
        EXPECT_EQ(Body(live.Script), c.Log);
        ExpectSameEnd(live, Replayed(live.Script));
    }
}

// Undo puts back whether a source was fixed: after the transfer the next
// Enter would fix one; back before it, Enter transfers from the fixed one.
TEST(Session, UndoPutsBackWhetherASourceWasFixed) {
    const std::vector<Action> keys = Keys("x Enter Right*20 Enter Down*9");
    LiveHost live_host(keys);
    EXPECT_FALSE(RunLive(live_host).Status.SourceFixed);
    LiveHost undone_host(keys + std::vector{kUndo});
    const End undone = RunLive(undone_host);
    EXPECT_TRUE(undone.Status.SourceFixed);
    EXPECT_EQ(undone.Status.X, 100);
    LiveHost host(keys + std::vector{kUndo} + Keys("Left*3 Enter"));
    const End live = RunLive(host);
    EXPECT_FALSE(live.Status.SourceFixed);
    EXPECT_EQ(live.Target.X, 85);
    EXPECT_EQ(Body(live.Script), "x Enter Right*20 Left*3 Enter");
    ExpectSameEnd(live, Replayed(live.Script));
}

TEST(Session, AReplayThatEndsTheProgramOrStaysOnTheTitleCannotBeGoneOn) {
    const struct {
        const char* Script;
        bool RanOut, InKeyLoop, Problem;
    } cases[] = {
        {"x Right Esc", false, false, true},
        {"x Right Break", false, false, true},
        {"", true, false, true},
        {"snap", true, false, true},
        {"x", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        result::Result<host::KeyScript> parsed = host::ParseKeyScript(c.Script);
        ASSERT_TRUE(parsed.Ok());
        host::session::Replay replay({parsed->Steps, {}, {}}, "/nonexistent-directory-for-tests");
        const host::session::ReplayEnd end = replay.Run();
        EXPECT_EQ(end.RanOut, c.RanOut);
        if (c.RanOut) {
            EXPECT_EQ(end.InKeyLoop, c.InKeyLoop);
        }
        EXPECT_EQ(!end.Problem().empty(), c.Problem) << end.Problem();
    }
}

TEST(Session, PictureNamesAreSafeFileNames) {
    const struct {
        const char* File;
        const char* Name;
    } cases[] = {
        {"holiday.jpg", "holiday.pcx"}, {"my photo (2).JPEG", "my_photo__2_.pcx"},
        {".hidden.png", "hidden.pcx"},  {"session0007-holiday.pcx", "holiday.pcx"},
        {"noext", "noext.pcx"},         {"", "picture.pcx"},
        {"Ёлка.png", "________.pcx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Session::PictureName(c.File), c.Name) << c.File;
    }
}

}  // namespace
