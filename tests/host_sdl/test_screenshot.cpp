// Where the window's screenshots go (the desktop's pictures folder, read
// from user-dirs.dirs as xdg-user-dir reads it), the text screen at 4:3,
// and the numbering that never overwrites a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "host/sdl/screenshot.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

// Each case writes its own user-dirs.dirs under an empty home, hands PicturesFolder a lookup
// function instead of the real environment, and compares the returned path. The wanted folders are
// never created, so the function must name a folder without asking whether it exists.
TEST(Screenshot, ThePicturesFolderIsTheDesktopsOwn) {
    TempDir dir("affine-shot");
    const fs::path home = dir.Path() / "home";
    // Never created, so an XDG_CONFIG_HOME that points here has no user-dirs.dirs. The file in
    // ~/.config must not be read in its place, and the answer falls back to home's Pictures.
    const fs::path other_config = dir.Path() / "elsewhere";
    const fs::path current = dir.Path() / "cwd";
    struct Case {
        const char* What;
        std::optional<std::string> UserDirs;  // ~/.config/user-dirs.dirs, if any
        std::map<std::string, std::string> Environment;
        fs::path Want;
    };
    const std::string h = home.string();
    // A valid entry for a different key: it stands before the pictures entry in the first case and
    // alone in "another key only".
    const std::string line = "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
    const Case cases[] = {
        {"under home",
         line + "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         {{"HOME", h}},
         home / "Bilder"},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/shots\"\n", {{"HOME", h}}, "/srv/shots"},
        {"escapes in quotes",
         "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\" \\\\ \\$5\"\n",
         {{"HOME", h}},
         home / "My \"Pics\" \\ $5"},
        {"${HOME}, bare, indented",
         "  XDG_PICTURES_DIR=${HOME}/Fotos  # mine\n",
         {{"HOME", h}},
         home / "Fotos"},
        {"the last one holds",
         "# comment\nXDG_PICTURES_DIR=\"$HOME/A\"\n#XDG_PICTURES_DIR=\"$HOME/B\"\n"
         "XDG_PICTURES_DIR=\"$HOME/C\"\n",
         {{"HOME", h}},
         home / "C"},
        {"turned off: home itself", "XDG_PICTURES_DIR=\"$HOME/\"\n", {{"HOME", h}}, home},
        {"a relative one is no value",
         "XDG_PICTURES_DIR=\"Pictures/x\"\n",
         {{"HOME", h}},
         home / "Pictures"},
        {"unclosed quote", "XDG_PICTURES_DIR=\"$HOME/Open\n", {{"HOME", h}}, home / "Pictures"},
        {"another key only", line, {{"HOME", h}}, home / "Pictures"},
        {"no file", std::nullopt, {{"HOME", h}}, home / "Pictures"},
        {"the environment's",
         std::nullopt,
         {{"HOME", h}, {"XDG_PICTURES_DIR", "/mnt/p"}},
         "/mnt/p"},
        {"the file before the environment",
         "XDG_PICTURES_DIR=\"$HOME/F\"\n",
         {{"HOME", h}, {"XDG_PICTURES_DIR", "/mnt/p"}},
         home / "F"},
        {"XDG_CONFIG_HOME elsewhere: no file there",
         "XDG_PICTURES_DIR=\"$HOME/F\"\n",
         {{"HOME", h}, {"XDG_CONFIG_HOME", other_config.string()}},
         home / "Pictures"},
        {"a relative XDG_CONFIG_HOME is ignored",
         "XDG_PICTURES_DIR=\"$HOME/F\"\n",
         {{"HOME", h}, {"XDG_CONFIG_HOME", "config"}},
         home / "F"},
        {"no home", std::nullopt, {}, current},
        {"no home for $HOME",
         "XDG_PICTURES_DIR=\"$HOME/F\"\n",
         {{"XDG_CONFIG_HOME", (home / ".config").string()}},
         current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Without this the "no file" case would read the file that the case before it left behind.
        fs::remove_all(home);
        fs::create_directories(home / ".config");
        if (c.UserDirs) {
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before PicturesFolder reads it.
            std::ofstream(home / ".config" / "user-dirs.dirs") << *c.UserDirs;
        }
        // Answers as getenv does, with null for an unset name. The pointer leads into the case's
        // own map, which outlives the call.
        const auto environment = [&](const char* name) -> const char* {
            const auto found = c.Environment.find(name);
            return found == c.Environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(host::sdl::PicturesFolder(environment, current), c.Want);
    }
}

machine::Screen TextScreen() {
    machine::Screen s;
    s.Width = 720;
    s.Height = 400;
    // 720 * 20 to 400 * 27 is 14400 to 10800, so pixels of this shape make the picture 4:3.
    s.PixelAspectX = 20;
    s.PixelAspectY = 27;
    // Sixteen different entries, so a palette that was reordered or dropped shows up in the
    // comparison.
    for (int k = 0; k < 16; ++k) {
        s.Palette[k] = {uint8_t(k * 16), uint8_t(255 - k), uint8_t(k)};
    }
    // Each row tells its number in its first nine pixels (colours 0 and 1),
    // the rest a pattern of all colours.
    for (int y = 0; y < s.Height; ++y) {
        for (int x = 0; x < s.Width; ++x) {
            // Nine bits reach 511, enough for rows 0 to 399. The lowest bit comes first: row 5
            // begins 1, 0, 1, then six zeros.
            s.Pixels.push_back(x < 9 ? (y >> x) & 1 : static_cast<uint8_t>((x * 7 + y) % 16));
        }
    }
    return s;
}

// Reads the source row's number back out of each output row and counts how often each one appears.
// Going from 400 rows to 540 by repetition alone means that 140 rows appear twice and the other
// 260 once.
TEST(Screenshot, TheTextScreenAtFourByThreeRepeatsEachRowOnceOrTwice) {
    const machine::Screen text = TextScreen();
    const machine::Screen out = host::sdl::StretchToFourByThree(text);
    // The sizes are asserted, not merely expected, because the loops below index the pixels by
    // them.
    ASSERT_EQ(out.Width, 720);
    ASSERT_EQ(out.Height, 540);
    EXPECT_EQ(out.PixelAspectX, out.PixelAspectY);
    EXPECT_EQ(out.Palette, text.Palette);
    std::map<int, int> times;
    int last = -1;
    for (int y = 0; y < out.Height; ++y) {
        const uint8_t* row = &out.Pixels[static_cast<size_t>(y) * out.Width];
        int from = 0;
        for (int x = 0; x < 9; ++x) {
            from |= row[x] << x;
        }
        // Damaged pixels could decode to a number beyond the last row, so this must hold before
        // the number is used as an index into the source.
        ASSERT_LT(from, text.Height);
        // The entire row must match, which rules out blending between rows and any change across
        // the width.
        ASSERT_TRUE(std::equal(row, row + out.Width, &text.Pixels[size_t(from) * text.Width]))
            << "row " << y;
        // Equal numbers are allowed, since a repeated row follows its twin.
        EXPECT_GE(from, last) << "rows out of order at " << y;
        last = from;
        ++times[from];
    }
    // Only rows that were met have an entry, and none is 400 or above, so 400 entries mean that no
    // source row is missing.
    EXPECT_EQ(times.size(), 400u) << "rows left out";
    int twice = 0;
    for (const auto& [row, n] : times) {
        EXPECT_LE(n, 2) << "row " << row;
        twice += n == 2;
    }
    EXPECT_EQ(twice, 140);
}

// Takes the size from the PNG header: 8 bytes of signature, 4 of length and 4 of chunk type come
// before the width at byte 16 and the height at byte 20.
std::pair<int, int> PngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Zeroed, so that a file that cannot be opened gives 0x0 and fails the comparison.
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // PNG numbers have their high byte first: 00 00 02 D0 is 2 * 256 + 208 = 720.
    const auto word = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return {word(16), word(20)};
}

// The steps build on each other: the same folder and the same counter go through all the saves, so
// their order matters.
TEST(Screenshot, NumbersSkipWhatIsThereAndTheFolderIsMade) {
    TempDir dir("affine-shot");
    const fs::path folder = dir.Path() / "Pictures" / "new";
    machine::Screen graphics;
    graphics.Width = 640;
    graphics.Height = 480;
    graphics.Pixels.assign(640 * 480, 3);
    int next = 1;
    // Made when missing; one file for square pixels.
    auto saved = host::sdl::SaveScreenshot(graphics, folder, next);
    EXPECT_EQ(saved.Error, "");
    ASSERT_EQ(saved.Written, std::vector<fs::path>{folder / "affine-demo-0001.png"});
    EXPECT_EQ(PngSize(saved.Written[0]), std::make_pair(640, 480));
    // Taken names are skipped, a 4:3 name of another's number too.
    std::ofstream(folder / "affine-demo-0002.png") << "not ours";
    // The plain name of number 3 is still free, but a text screen's two files share one number, so
    // 3 is passed over as a whole.
    std::ofstream(folder / "affine-demo-0003-4x3.png") << "not ours";
    saved = host::sdl::SaveScreenshot(TextScreen(), folder, next);
    EXPECT_EQ(saved.Error, "");
    ASSERT_EQ(saved.Written, (std::vector<fs::path>{folder / "affine-demo-0004.png",
                                                    folder / "affine-demo-0004-4x3.png"}));
    EXPECT_EQ(PngSize(saved.Written[0]), std::make_pair(720, 400));
    EXPECT_EQ(PngSize(saved.Written[1]), std::make_pair(720, 540));
    // The counter is left one past the number just used, and the next save starts from there.
    EXPECT_EQ(next, 5);
    // A file removed meanwhile does not bring its number back into use.
    fs::remove(folder / "affine-demo-0001.png");
    saved = host::sdl::SaveScreenshot(graphics, folder, next);
    ASSERT_EQ(saved.Written, std::vector<fs::path>{folder / "affine-demo-0005.png"});
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    // The complete listing also shows that both foreign files are still there and that no save
    // left a stray file behind.
    EXPECT_EQ(names, (std::set<std::string>{"affine-demo-0002.png", "affine-demo-0003-4x3.png",
                                            "affine-demo-0004.png", "affine-demo-0004-4x3.png",
                                            "affine-demo-0005.png"}));
    // A folder that cannot be made: the reason.
    std::ofstream(dir.Path() / "file") << "x";
    // A regular file stands where the parent folder should be, so the system refuses. The failure
    // comes back in Error, with nothing in Written.
    saved = host::sdl::SaveScreenshot(graphics, dir.Path() / "file" / "sub", next);
    EXPECT_TRUE(saved.Written.empty());
    EXPECT_EQ(saved.Error, "cannot make the folder " + (dir.Path() / "file" / "sub").string() +
                               ": Not a directory");
}

}  // namespace
