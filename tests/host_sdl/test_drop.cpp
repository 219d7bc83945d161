// The window host with real SDL events under its own Xvfb: a picture file
// dropped on the window is shown at once, as the same picture served from
// the start shows; a file that cannot be read changes nothing and says why
// in the title and on standard error; with no picture at all, standard
// error says so once, naming the folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "control/control.hpp"
#include "host/sdl/sdl_host.hpp"
#include "host/served_picture.hpp"
#include "host/session/replay.hpp"
#include "host/session_file.hpp"
#include "machine/machine.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

// The window host, with a hook at every wait before it handles events.
class TestHost : public host::sdl::SdlHost {
  public:
    std::function<void(machine::HostView&, int wait)> OnWait;
    TestHost() : SdlHost(host::sdl::Options{1, false}) {}
    void WaitForInput(machine::HostView& view) override {
        OnWait(view, ++waits_);
        SdlHost::WaitForInput(view);
    }

  private:
    int waits_ = 0;
};

void PushDrop(const fs::path& file) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(file.c_str());  // the host frees it
    SDL_PushEvent(&event);
}

void PushSpace() {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_SPACE;
    event.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&event);
}

machine::Screen Rendered(const machine::HostView& view) {
    machine::Screen screen;
    view.Render(screen, machine::BlinkPhase::Visible);
    return screen;
}

bool Same(const machine::Screen& a, const machine::Screen& b) {
    return a.Width == b.Width && a.Height == b.Height && a.Pixels == b.Pixels &&
           a.Palette == b.Palette;
}

// The screen after the title with the picture served from the start, under
// the recording host.
machine::Screen ServedFromTheStart(const fs::path& picture) {
    testing_support::FakeHost host;
    TempDir dir("affine-drop");
    machine::Machine m(host, dir.Path());
    const result::Result<void> served = host::ServePicture(m.Files(), picture);
    EXPECT_TRUE(served.Ok()) << served.Error();
    host.Keys.push_back(testing_support::Char('x'));
    machine::Screen seen;
    host.OnWait = [&](machine::Machine& machine) {
        if (host.Waits == 2) {
            seen = Rendered(machine::HostView(machine));
            machine::EndProgram(0);
        }
        return false;
    };
    control::ResetProgram();
    machine::Run(m, [] { control::RunProgram(); });
    return seen;
}

TEST(Drop, APictureDroppedIsShownAtOnceAndABrokenOneChangesNothing) {
    TempDir dir("affine-drop");
    const fs::path jpeg = dir.Path() / "holiday.jpg";
    const std::string make =
        "convert -size 300x200 gradient:red-blue -fill white -draw "
        "'circle 150,100 150,150' '" +
        jpeg.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const fs::path broken = dir.Path() / "notes.txt";
    std::ofstream(broken) << "just some words\n";
    const machine::Screen want = ServedFromTheStart(jpeg);

    TestHost host;
    machine::Machine m(host, dir.Path());
    host.Attach(m);
    machine::Screen after_drop, after_broken;
    std::string title;
    host.OnWait = [&](machine::HostView& view, int wait) {
        if (wait == 1) {  // the title screen
            PushDrop(jpeg);
        } else if (wait == 2) {
            after_drop = Rendered(view);
            PushDrop(broken);
            PushSpace();  // loads the served picture again
        } else {
            after_broken = Rendered(view);
            title = SDL_GetWindowTitle(SDL_GetWindowFromID(1));
            machine::EndProgram(0);
        }
    };
    testing::internal::CaptureStderr();
    control::ResetProgram();
    EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(after_drop.Width, 640);
    EXPECT_TRUE(Same(after_drop, want));
    EXPECT_TRUE(Same(after_broken, after_drop));
    EXPECT_NE(title.find("cannot show notes.txt: not a picture"), std::string::npos) << title;
    EXPECT_EQ(err, "affine-demo: " + broken.string() +
                       ": not a picture that this program reads (PNG, JPEG, WebP, GIF, HEIC, "
                       "AVIF, PBM, PGM, PPM)\n");
}

TEST(Drop, NoPictureIsSaidOnceWithTheFolder) {
    TempDir dir("affine-drop");
    TestHost host;
    machine::Machine m(host, dir.Path());
    host.OnWait = [&](machine::HostView&, int wait) {
        if (wait == 4) {
            machine::EndProgram(0);
        }
        PushSpace();  // leaves the title, then loads the picture again, twice
    };
    testing::internal::CaptureStderr();
    control::ResetProgram();
    EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "affine-demo: no picture: my.pcx is not in " + dir.Path().string() +
                       " (name one: affine-demo PICTURE, or drop one on the window)\n");
}

TEST(Drop, AnUnreadablePictureIsSaidOnceWithTheReason) {
    TempDir dir("affine-drop");
    std::filesystem::create_directory(dir.Path() / "my.pcx");
    TestHost host;
    machine::Machine m(host, dir.Path());
    host.OnWait = [&](machine::HostView&, int wait) {
        if (wait == 4) {
            machine::EndProgram(0);
        }
        PushSpace();  // leaves the title, then loads the picture again, twice
    };
    testing::internal::CaptureStderr();
    control::ResetProgram();
    EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        err, "affine-demo: no picture: my.pcx cannot be read: " + (dir.Path() / "my.pcx").string() +
                 ": a folder, not a file (name another: affine-demo PICTURE, or drop one on "
                 "the window)\n");
}

void PushKey(SDL_Scancode code) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = code;
    SDL_PushEvent(&event);
}

std::string Title() {
    return SDL_GetWindowTitle(SDL_GetWindowFromID(1));
}

// With no picture the window shows only black and the frame: its title
// says why, for as long as no picture is shown.
TEST(Drop, NoPictureIsSaidInTheTitleUntilOneIsShown) {
    TempDir dir("affine-drop");
    const fs::path jpeg = dir.Path() / "holiday.jpg";
    ASSERT_EQ(std::system(
                  ("convert -size 200x150 gradient:yellow-green '" + jpeg.string() + "'").c_str()),
              0);
    TestHost host;
    machine::Machine m(host, dir.Path());
    host.Attach(m);
    // The title each wait shows is the one the wait before it set.
    std::vector<std::string> titles;
    host.OnWait = [&](machine::HostView&, int wait) {
        titles.push_back(Title());
        switch (wait) {
            case 1:
                PushKey(SDL_SCANCODE_X);  // leaves the title screen; no picture
                break;
            case 2:
                PushKey(SDL_SCANCODE_RIGHT);  // a move: still no picture
                break;
            case 3:
                PushSpace();  // looked for again: still none
                break;
            case 4:
                PushDrop(jpeg);  // shown
                break;
            case 5:
                PushKey(SDL_SCANCODE_RIGHT);
                break;
            default:
                machine::EndProgram(0);
        }
    };
    testing::internal::CaptureStderr();
    control::ResetProgram();
    EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(titles.size(), 6u);
    const std::string missing = "affine-demo: no picture: my.pcx is not in " + dir.Path().string() +
                                " (drop one on the window) - Enter fixes the frame as the source";
    EXPECT_EQ(titles[1], "affine-demo: press a key to begin");
    for (int k : {2, 3, 4}) {
        EXPECT_EQ(titles[k].substr(0, missing.size()), missing) << "wait " << k + 1;
    }
    EXPECT_EQ(titles[5].substr(0, 50), "affine-demo: Enter fixes the frame as the source -");
}

// The screen at the end of a script played as an opened session plays.
machine::Screen PlayedTo(const std::string& script, const fs::path& directory) {
    const host::OpenedSession opened = host::SessionFromText(script, directory);
    EXPECT_EQ(opened.Error, "");
    host::session::Replay replay(opened.Script, directory);
    EXPECT_EQ(replay.Run().Problem(), "");
    return Rendered(machine::HostView(replay.Machine()));
}

// A session dropped on the window plays and the window goes on from its
// end; bad ones change nothing, each with its reason on standard error.
TEST(Drop, ASessionDroppedPlaysAndBadOnesLoseNothing) {
    TempDir dir("affine-drop");
    const fs::path picture = dir.Path() / "shot.jpg";
    ASSERT_EQ(
        std::system(
            ("convert -size 200x150 gradient:green-white '" + picture.string() + "'").c_str()),
        0);
    const std::string good = "x Enter Right*12 Enter picture shot.jpg Down*3 Enter Enter PgUp";
    std::ofstream(dir.Path() / "good.keys") << good << "\n";
    std::ofstream(dir.Path() / "corrupt.keys") << "x Right\nLfet\n";
    {
        std::ofstream long_script(dir.Path() / "long.keys");
        for (int i = 0; i < 10; ++i) {
            long_script << "Right*999999\n";
        }
        long_script << "x*11\n";
    }
    std::ofstream(dir.Path() / "ends.keys") << "x Right Esc\n";
    // Not a zip, though it begins as one; a zip without its picture.
    std::ofstream(dir.Path() / "broken.zip") << std::string("PK\x03\x04", 4) << "not really a zip";
    ASSERT_EQ(std::system(("cd '" + dir.Path().string() +
                           "' && python3 -c \"import zipfile; zipfile.ZipFile('nopic.zip', 'w')"
                           ".writestr('s.keys', 'picture shot.jpg Right')\"")
                              .c_str()),
              0);
    const machine::Screen one_right = PlayedTo(good + " Right", dir.Path());
    const machine::Screen two_rights = PlayedTo(good + " Right*2", dir.Path());

    TestHost host;
    machine::Machine m(host, dir.Path());
    host.Attach(m);
    machine::Screen after_open, after_bad;
    host.OnWait = [&](machine::HostView& view, int wait) {
        if (wait == 1) {
            PushSpace();  // leaves the title screen
        } else if (wait == 2) {
            PushDrop(dir.Path() / "good.keys");
            PushKey(SDL_SCANCODE_RIGHT);
        } else if (wait == 3) {
            after_open = Rendered(view);
            for (const char* bad :
                 {"corrupt.keys", "long.keys", "ends.keys", "broken.zip", "nopic.zip"}) {
                PushDrop(dir.Path() / bad);
            }
            PushKey(SDL_SCANCODE_RIGHT);
        } else {
            after_bad = Rendered(view);
            machine::EndProgram(0);
        }
    };
    testing::internal::CaptureStderr();
    control::ResetProgram();
    EXPECT_EQ(machine::Run(m, [] { control::RunProgram(); }), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Same(after_open, one_right));
    EXPECT_TRUE(Same(after_bad, two_rights));
    std::string body = host.Session().Script();
    body = body.substr(body.find('\n') + 1);
    EXPECT_EQ(body, "x Enter Right*12 Enter picture shot.pcx Down*3 Enter*2 PgUp Right*2\n");
    for (const char* said :
         {"corrupt.keys: line 2: unknown key 'Lfet'", "long.keys: line 11: 'x*11' makes the script",
          "ends.keys: the session ends the program (exit status 0)", "broken.zip: not a zip",
          "nopic.zip: picture shot.jpg: not in the zip"}) {
        EXPECT_NE(err.find(said), std::string::npos) << said << " in:\n" << err;
    }
}

// An X server of its own for the test, on a display number it picks; kept
// as it is when a test's window closes (no reset between the tests).
pid_t StartXvfb() {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number and then its newline; closing the pipe before
    // the newline has come would make that second write fail, and Xvfb
    // gives up on it.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (pid < 0 || c != '\n' || number.empty()) {
        return -1;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (std::system("command -v Xvfb >/dev/null && command -v convert >/dev/null") != 0) {
        std::fprintf(stderr, "test_drop: needs Xvfb and ImageMagick; skipped\n");
        return 77;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const pid_t xvfb = StartXvfb();
    if (xvfb < 0) {
        std::fprintf(stderr, "test_drop: Xvfb did not start\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return result;
}
