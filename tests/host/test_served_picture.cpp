// A picture opened while another is shown (dropped on the window, opened
// in the page) is served and loaded as Space loads it, and the loader only
// touches the rows and columns of the new file. The screen afterwards must
// hold nothing of the picture before it: exactly the screen of a run that
// showed the new picture from the start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/control.hpp"
#include "host/served_picture.hpp"
#include "machine/machine.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

// A raw PPM of width x height: bright colours throughout, so that the
// picture is told from the colour 0 around it.
void WritePpm(const fs::path& path, int width, int height) {
    std::ofstream out(path, std::ios::binary);
    out << "P6 " << width << " " << height << " 255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.put(static_cast<char>(128 + x * 127 / width));
            out.put(static_cast<char>(128 + y * 127 / height));
            out.put(static_cast<char>((x + y) % 2 == 0 ? 255 : 160));
        }
    }
}

// The screen after the program has shown each picture of the list in
// turn: the first served from the start, each later one served and loaded
// with Space, as a host opens it.
machine::Screen ShownAfter(const std::vector<fs::path>& pictures) {
    testing_support::FakeHost host;
    TempDir dir("affine-served");
    machine::Machine m(host, dir.Path());
    const result::Result<void> first = host::ServePicture(m.Files(), pictures[0]);
    EXPECT_TRUE(first.Ok()) << first.Error();
    host.Keys.push_back(testing_support::Char('x'));
    for (size_t k = 1; k < pictures.size(); ++k) {
        host.Keys.push_back(testing_support::Char(' '));
    }
    machine::Screen seen;
    host.OnWait = [&](machine::Machine& machine) {
        // Wait 1 is the title screen; wait 2 follows the first picture.
        const size_t shown = static_cast<size_t>(host.Waits) - 1;
        if (shown == pictures.size()) {
            machine::HostView(machine).Render(seen, machine::BlinkPhase::Visible);
            machine::EndProgram(0);
        }
        if (shown >= 1) {
            const result::Result<void> served =
                host::ServePicture(machine.Files(), pictures[shown]);
            EXPECT_TRUE(served.Ok()) << served.Error();
        }
        return false;
    };
    control::ResetProgram();
    machine::Run(m, [] { control::RunProgram(); });
    return seen;
}

TEST(ServedPicture, AnOpenedPictureLeavesNothingOfTheOneBefore) {
    TempDir dir("affine-served");
    struct Case {
        const char* Name;
        int Width, Height;
    };
    const Case cases[] = {
        {"portrait.ppm", 300, 400},
        {"landscape.ppm", 1280, 720},
        {"small.ppm", 30, 30},
    };
    // Before each: the demo picture, which fills the whole picture area,
    // and each of the others.
    std::vector<fs::path> before = {AFFINE_DEMO_PICTURE};
    for (const Case& c : cases) {
        before.push_back(dir.Path() / c.Name);
        WritePpm(before.back(), c.Width, c.Height);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path picture = dir.Path() / c.Name;
        const machine::Screen alone = ShownAfter({picture});
        for (const fs::path& first : before) {
            if (first == picture) {
                continue;
            }
            SCOPED_TRACE("over " + first.filename().string());
            const machine::Screen over = ShownAfter({first, picture});
            ASSERT_EQ(over.Width, 640);
            ASSERT_EQ(alone.Width, 640);
            EXPECT_EQ(over.Palette, alone.Palette);
            int differ = 0;
            int first_x = -1, first_y = -1;
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    const size_t i = static_cast<size_t>(y) * 640 + x;
                    if (over.Pixels[i] != alone.Pixels[i]) {
                        if (differ++ == 0) {
                            first_x = x;
                            first_y = y;
                        }
                    }
                }
            }
            EXPECT_EQ(differ, 0) << "pixels left of the picture before, the first at (" << first_x
                                 << ", " << first_y << ")";
        }
    }
}

}  // namespace
