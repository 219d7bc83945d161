// Picture loads as the program makes them: at start and on Space, with the
// frame cursor over the picture and no file left open.
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "control/control.hpp"
#include "picture_fixture.hpp"

namespace {

using picture_test::Bytes;
using picture_test::FileBytes;
using picture_test::MakeHeader;
using picture_test::Planes;
using picture_test::RandomLiterals;
using testing_support::Char;

constexpr uint8_t kSpace = 0x20;

struct Seen {
    picture_test::Planes Planes;
    std::array<uint8_t, 16> Palette;
    int OpenFiles;
};

int ProcessFileDescriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

int Color(const Planes& planes, int x, int y) {
    return testing_support::PlaneColour(planes, x, y);
}

class ShowInProgramTest : public ::testing::Test {
  protected:
    testing_support::FakeHost host;
    picture_test::TempDir dir;
    machine::Machine m{host, dir.Path()};
    std::vector<Seen> seen;  // the machine at every wait for a key after the title

    // A 200 by 100 picture at (0, 0) in the file.
    picture::PcxHeader header = MakeHeader(0, 0, 199, 99, 25);
    Bytes data = RandomLiterals(4 * 100 * 25, 21);

    void WritePicture() { picture_test::WriteFile(dir.Path() / "my.pcx", FileBytes(header, data)); }

    int RunWith(std::vector<testing_support::Key> keys,
                std::function<void(int wait)> on_wait = nullptr) {
        control::ResetProgram();
        host.Keys.assign(1, Char('x'));
        host.Keys.insert(host.Keys.end(), keys.begin(), keys.end());
        host.OnWait = [this, on_wait](machine::Machine& machine) {
            if (host.Waits > 1) {
                seen.push_back({machine.Video().Planes, machine.Video().Attr.Palette,
                                machine.OpenFileCount()});
            }
            if (on_wait) {
                on_wait(host.Waits);
            }
            return false;
        };
        return machine::Run(m, [] { control::RunProgram(); });
    }
};

TEST_F(ShowInProgramTest, NoFileAtStartThenSpaceShowsThePicture) {
    RunWith({Char(kSpace)}, [this](int wait) {
        if (wait == 2) {
            WritePicture();  // appears while the program waits for its first key
        }
    });
    ASSERT_EQ(seen.size(), 2u);

    // Without the file: black but for the frame cursor, the mode's palette.
    const Seen& start = seen[0];
    const std::array<uint8_t, 16> mode_palette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    EXPECT_EQ(start.Palette, mode_palette);
    EXPECT_EQ(start.OpenFiles, 0);
    int outline = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int c = Color(start.Planes, x, y);
            ASSERT_TRUE(c == 0 || c == 15) << x << "," << y;
            outline += c == 15;
        }
    }
    EXPECT_GT(outline, 0);

    // After Space: the picture everywhere but under the frame cursor.
    const Seen& after = seen[1];
    const Planes expected = picture_test::ExpectedPlanes(start.Planes, data, 0, 0, 199, 99, 25);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int want = Color(start.Planes, x, y) == 15 ? 15 : Color(expected, x, y);
            ASSERT_EQ(Color(after.Planes, x, y), want) << x << "," << y;
        }
    }
    for (int i = 0; i < 16; ++i) {
        const uint8_t* rgb = &header.Colormap[3 * i];
        EXPECT_EQ(after.Palette[i], picture::PaletteValue(rgb[0], rgb[1], rgb[2])) << i;
    }
    EXPECT_NE(after.Palette, mode_palette);
    EXPECT_EQ(after.OpenFiles, 0);
    EXPECT_EQ(m.OpenFileCount(), 0);
}

TEST_F(ShowInProgramTest, ManySpacesGiveTheSamePictureAndLeaveNoFileOpen) {
    WritePicture();
    const int descriptors = ProcessFileDescriptors();
    RunWith(std::vector<testing_support::Key>(40, Char(kSpace)));
    ASSERT_EQ(seen.size(), 41u);
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i].Planes == seen[0].Planes) << "after Space " << i;
        EXPECT_EQ(seen[i].Palette, seen[0].Palette) << "after Space " << i;
        EXPECT_EQ(seen[i].OpenFiles, 0);
    }
    EXPECT_EQ(m.OpenFileCount(), 0);
    EXPECT_EQ(ProcessFileDescriptors(), descriptors);
    // And it was the picture: a pixel off the frame cursor shows the data.
    const Planes blank{};
    const Planes expected = picture_test::ExpectedPlanes(blank, data, 0, 0, 199, 99, 25);
    EXPECT_EQ(Color(seen[0].Planes, 150, 120), Color(expected, 150, 120));
    EXPECT_EQ(seen[0].Planes[2][120 * 80 + 18], expected[2][120 * 80 + 18]);
}

// What happens to "my.pcx" between two Space presses. The frame cursor
// stays where it starts, so every pixel but those under it can be checked.
TEST_F(ShowInProgramTest, SpaceAfterTheFileChanged) {
    const Bytes other_data = RandomLiterals(4 * 100 * 25, 77);
    const std::filesystem::path file = dir.Path() / "my.pcx";
    struct Case {
        const char* Name;
        std::function<void()> Change;
        bool ShowsOther;  // else the screen stays as the first load left it
    };
    const std::vector<Case> cases = {
        {"replaced by another picture",
         [&] {
             // Written beside it and renamed over, as a converter does.
             picture_test::WriteFile(dir.Path() / "new.pcx", FileBytes(header, other_data));
             std::filesystem::rename(dir.Path() / "new.pcx", file);
         },
         true},
        // The header and the first half of the data are still there; the
        // rest of the loader's buffer holds the same bytes from the first
        // load, so the picture comes out as before.
        {"truncated", [&] { std::filesystem::resize_file(file, 128 + 5000); }, false},
        {"truncated to half a header", [&] { std::filesystem::resize_file(file, 64); }, false},
        {"removed", [&] { std::filesystem::remove(file); }, false},
        // Root reads a file whatever its mode; for root a directory in its
        // place stands for a file that cannot be opened.
        {"made unreadable",
         [&] {
             if (::geteuid() == 0) {
                 std::filesystem::remove(file);
                 std::filesystem::create_directory(file);
             } else {
                 std::filesystem::permissions(file, std::filesystem::perms::none);
             }
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(file);
        WritePicture();
        seen.clear();
        host.Waits = 0;
        const int code = RunWith({Char(kSpace), Char(kSpace)}, [&](int wait) {
            if (wait == 3) {
                c.Change();  // after the first Space, before the second
            }
        });
        EXPECT_EQ(code, testing_support::FakeHost::kOutOfKeys);
        ASSERT_EQ(seen.size(), 3u);
        const Seen& before = seen[1];
        const Seen& after = seen[2];
        const Planes want_planes = c.ShowsOther ? picture_test::ExpectedPlanes(
                                                      before.Planes, other_data, 0, 0, 199, 99, 25)
                                                : before.Planes;
        EXPECT_EQ(after.OpenFiles, 0);
        EXPECT_EQ(m.OpenFileCount(), 0);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (Color(before.Planes, x, y) == 15) {
                    continue;  // under the frame cursor
                }
                ASSERT_EQ(Color(after.Planes, x, y), Color(want_planes, x, y)) << x << "," << y;
            }
        }
        EXPECT_EQ(after.Palette, before.Palette);
        std::error_code ignored;
        std::filesystem::permissions(file, std::filesystem::perms::owner_all, ignored);
    }
}

}  // namespace
