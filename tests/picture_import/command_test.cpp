// The affine-demo-pcx command from the outside: the files it writes as
// netpbm's pcxtoppm and our own decoder read them, its messages and exit
// codes, and the demo picture of the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "picture_import/picture_import.hpp"
#include "test_support.hpp"

namespace {

using pcx_test::ScratchDir;
using picture_import::Image;
using picture_import::Rgb;

// AFFINE_DEMO_PCX must expand to a string. The tests paste it into shell command lines without
// quotes, so the tool's path must hold no spaces or shell characters.
const std::string kTool = AFFINE_DEMO_PCX;

// Single quotes make the shell take spaces and dollar signs literally. A path that itself holds a
// single quote would end the quoting early, so scratch file names must not have one.
std::string Quote(const pcx_test::fs::path& path) {
    return "'" + path.string() + "'";
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on.
#define REQUIRE_PCXTOPPM()                                                            \
    if (!pcx_test::HaveCommand("pcxtoppm")) {                                         \
        GTEST_SKIP() << "netpbm's pcxtoppm is not installed (Debian package netpbm)"; \
    }

// Each picture holds nothing but the sixteen screen colours, so neither the choice of colours nor
// dithering has anything to approximate, and the output can be compared pixel for pixel. Two
// independent readers must both agree with the expected picture.
TEST(Command, ScreenColoursComeBackExactly) {
    REQUIRE_PCXTOPPM();
    struct Case {
        int Width, Height;
        const char* Options;
    };
    // 616x432 passes the scaling unchanged; the others are cut to fit or
    // left at their size. Dithering adds nothing where every colour is exact.
    const Case cases[] = {
        {616, 432, "--no-dither"},
        {616, 432, ""},
        {617, 433, "--no-scale --no-dither"},
        {617, 433, "--no-scale"},
        {13, 7, "--no-scale --no-dither"},
        {1, 1, "--no-scale --no-dither"},
        {100, 3, "--no-scale"},
    };
    const auto colours = pcx_test::SixteenEgaColours();
    for (const Case& c : cases) {
        // The picture alone, and (the default) in the middle of 616x432 in
        // colour 0.
        for (const bool pad : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " " << c.Options
                                            << (pad ? "" : " --no-pad"));
            ScratchDir dir;
            const Image input =
                pcx_test::RandomEgaImage(c.Width, c.Height, colours, c.Width + c.Height);
            pcx_test::WriteBytes(dir / "in.ppm", pcx_test::PpmText(input));
            // Padding is the tool's default, so the padded case passes no option and only the bare
            // picture needs --no-pad.
            const auto run = dir.Run(kTool + " " + c.Options + (pad ? "" : " --no-pad") + " " +
                                     Quote(dir / "in.ppm") + " " + Quote(dir / "out.pcx"));
            ASSERT_EQ(run.ExitCode, 0) << run.Err;
            const auto decoded = pcx_test::DecodePcx(pcx_test::ReadBytes(dir / "out.pcx"));
            ASSERT_TRUE(decoded.has_value());
            EXPECT_FALSE(decoded->RunCrossesPlaneRow);
            // With --no-scale a picture of 617x433 loses what lies beyond 616x432, while 13x7
            // stays as it is. The expected picture therefore starts from the cropped input.
            const Image picture = picture_import::CropToScreen(input);
            Image want = picture;
            if (pad) {
                // The margin is expected in the colour the file itself gives entry 0, so this test
                // does not fix which colour that is.
                want = {616, 432, std::vector<Rgb>(616 * 432, pcx_test::Shown(decoded->Map[0]))};
                // Integer division puts the odd pixel of the margin on the right and at the
                // bottom: for 13x7, left is 603 / 2 = 301 with 302 columns remaining on the right,
                // and top is 425 / 2 = 212 with 213 rows below.
                const int left = (616 - picture.Width) / 2;
                const int top = (432 - picture.Height) / 2;
                for (int y = 0; y < picture.Height; ++y) {
                    for (int x = 0; x < picture.Width; ++x) {
                        want.At(left + x, top + y) = picture.At(x, y);
                    }
                }
            }
            const auto seen = pcx_test::ViaPcxToPpm(dir, dir / "out.pcx");
            ASSERT_TRUE(seen.has_value()) << "pcxtoppm refused the file";
            ASSERT_EQ(seen->Width, want.Width);
            ASSERT_EQ(seen->Height, want.Height);
            EXPECT_TRUE(seen->Pixels == want.Pixels);
            // Our own decoder, through the two-bit colour map as the screen shows it.
            std::size_t differ = 0;
            for (std::size_t i = 0; i < want.Pixels.size(); ++i) {
                // Counting the mismatches gives one failure with a total, where a check per pixel
                // could print up to 266112 messages for a full screen.
                differ += pcx_test::Shown(decoded->Map[decoded->Index[i]]) != want.Pixels[i];
            }
            EXPECT_EQ(differ, 0u);
        }
    }
}

// Readers that take the four planes of a row to lie side by side, with no
// padding between them (Python's Pillow), read the file as pcxtoppm does:
// plane rows of whole bytes with no, one and several padding bits.
TEST(Command, PillowReadsWhatPcxtoppmReads) {
    REQUIRE_PCXTOPPM();
    // The full path avoids another python3 found earlier in PATH, and the conversion below uses
    // the same interpreter. The status is also nonzero when that interpreter is missing, so this
    // skips too.
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) {
        GTEST_SKIP() << "Pillow is not installed (Debian package python3-pil)";
    }
    const auto colours = pcx_test::SixteenEgaColours();
    // Widths 320, 616 and 280 fill 40, 77 and 35 bytes exactly; 279 leaves one padding bit in 35
    // bytes, 13 leaves three in 2 bytes and 1 leaves seven in a single byte. The odd byte counts
    // matter: a reader or writer that rounds plane rows up to an even length would shift the
    // planes.
    for (const int width : {320, 616, 279, 280, 13, 1}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        ScratchDir dir;
        const Image input = pcx_test::RandomEgaImage(width, 9, colours, width);
        pcx_test::WriteBytes(dir / "in.ppm", pcx_test::PpmText(input));
        // All three options are needed to keep the picture at its own size and in its own colours,
        // so that the readers' results can be held against the input itself.
        ASSERT_EQ(dir.Run(kTool + " --no-scale --no-dither --no-pad " + Quote(dir / "in.ppm") +
                          " " + Quote(dir / "out.pcx"))
                      .ExitCode,
                  0);
        // The script stands in single quotes for the shell, so its own strings use double quotes.
        // It writes the PPM to the binary stream under stdout, from where it is captured in Out.
        const auto pillow = dir.Run(
            "/usr/bin/python3 -c 'import sys; from PIL import Image; "
            "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.stdout.buffer, \"PPM\")' " +
            Quote(dir / "out.pcx"));
        ASSERT_EQ(pillow.ExitCode, 0) << pillow.Err;
        const auto by_pillow = picture_import::DecodeImage(
            std::vector<std::uint8_t>(pillow.Out.begin(), pillow.Out.end()));
        const auto by_netpbm = pcx_test::ViaPcxToPpm(dir, dir / "out.pcx");
        ASSERT_TRUE(by_pillow.Ok()) << by_pillow.Error();
        ASSERT_TRUE(by_netpbm.has_value());
        // Both results are compared with the input and not just with each other, since two readers
        // could agree on the same wrong picture.
        EXPECT_TRUE(by_netpbm->Pixels == input.Pixels);
        EXPECT_TRUE(by_pillow->Pixels == input.Pixels);
    }
}

// Dithering stays on and the input has many colours, so exact pixels are not predicted here; the
// test holds only the size and the form of the colour map.
TEST(Command, EveryPictureIsScaledToFitAndReadable) {
    REQUIRE_PCXTOPPM();
    struct Case {
        int Width, Height, WantWidth, WantHeight;
    };
    // The smaller of 616 / width and 432 / height is the scale for both sides, rounded to the
    // nearest pixel. For 70x46 it is 8.8, and 46 * 8.8 = 404.8 gives 405; for 9x1000 it is 0.432,
    // and 9 * 0.432 = 3.888 gives 4.
    for (const Case c : {Case{70, 46, 616, 405}, Case{1, 1, 432, 432}, Case{2000, 100, 616, 31},
                         Case{617, 433, 616, 432}, Case{9, 1000, 4, 432}}) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height);
        ScratchDir dir;
        // Many colours, none of them a screen colour.
        Image input{c.Width, c.Height, {}};
        for (int y = 0; y < c.Height; ++y) {
            for (int x = 0; x < c.Width; ++x) {
                input.Pixels.push_back({static_cast<std::uint8_t>(x * 255 / c.Width),
                                        static_cast<std::uint8_t>(y * 255 / c.Height),
                                        static_cast<std::uint8_t>((x * 7 + y * 3) % 256)});
            }
        }
        pcx_test::WriteBytes(dir / "in.ppm", pcx_test::PpmText(input));
        // Without --no-pad each result would be 616x432 and the scaled size could not be seen.
        const auto run =
            dir.Run(kTool + " --no-pad " + Quote(dir / "in.ppm") + " " + Quote(dir / "o.pcx"));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const auto seen = pcx_test::ViaPcxToPpm(dir, dir / "o.pcx");
        ASSERT_TRUE(seen.has_value()) << "pcxtoppm refused the file";
        EXPECT_EQ(seen->Width, c.WantWidth);
        EXPECT_EQ(seen->Height, c.WantHeight);
        const auto decoded = pcx_test::DecodePcx(pcx_test::ReadBytes(dir / "o.pcx"));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->Width, c.WantWidth);
        EXPECT_EQ(decoded->Height, c.WantHeight);
        for (const Rgb& entry : decoded->Map) {
            EXPECT_EQ(pcx_test::Shown(entry), entry) << "colour map bytes not level x 55h";
        }
    }
}

TEST(Command, DefaultOutputIsMyPcxInTheCurrentDirectory) {
    ScratchDir dir;
    // The length 15 is 11 header characters and 4 grey bytes; it leaves out the zero that closes
    // the literal.
    pcx_test::WriteBytes(dir / "in.pgm", std::string("P5 2 2 255\n\x10\x80\xc0\xff", 15));
    // The cd takes place in the shell that runs the tool, so the test process keeps its own
    // directory and my.pcx lands in the scratch folder. If the cd fails, && keeps the tool from
    // running elsewhere.
    const auto run = dir.Run("cd " + Quote(dir.Path()) + " && " + kTool + " in.pgm");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto decoded = pcx_test::DecodePcx(pcx_test::ReadBytes(dir / "my.pcx"));
    ASSERT_TRUE(decoded.has_value());
    // 432x432 in the middle of the whole area.
    EXPECT_EQ(decoded->Width, 616);
    EXPECT_EQ(decoded->Height, 432);
    // Written like any new file, not with a temporary file's private mode.
    const auto perms = pcx_test::fs::status(dir / "my.pcx").permissions();
    // A temporary file is commonly made with mode 0600, and a rename keeps that mode. The check
    // for others needs a umask that leaves them the read bit, as 022 does.
    EXPECT_NE(perms & pcx_test::fs::perms::owner_read, pcx_test::fs::perms::none);
    EXPECT_NE(perms & pcx_test::fs::perms::others_read, pcx_test::fs::perms::none);
}

TEST(Command, UnreadableInputsLeaveNoFile) {
    struct Case {
        const char* Name;
        const char* Content;  // nullptr: no such file; "/": a directory
        const char* Reason;
    };
    // A null Content makes no file, while an empty one makes a file of zero bytes. The short PPM
    // promises 4 * 4 * 3 = 48 bytes and has 3; broken.png carries the full PNG signature, so it is
    // recognised as PNG and fails only after that.
    const Case cases[] = {
        {"missing.png", nullptr, "No such file or directory"},
        {"folder.ppm", "/", "Is a directory"},
        {"notes.txt", "just some words\n", "not a picture that"},
        {"empty.ppm", "", "empty"},
        {"short.ppm", "P6 4 4 255\n\x01\x02\x03", "ends early"},
        {"broken.png", "\x89PNG\r\n\x1a\nnot the rest of a PNG", "bad PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScratchDir dir;
        const auto input = dir / c.Name;
        // The null check must come first, as a std::string cannot be made from a null pointer. The
        // conversion is needed because == on two char pointers would compare addresses, not text.
        if (c.Content != nullptr && std::string(c.Content) == "/") {
            pcx_test::fs::create_directory(input);
        } else if (c.Content != nullptr) {
            pcx_test::WriteBytes(input, c.Content);
        }
        // Taken after the input is made, so the comparison below catches any addition, be it
        // out.pcx or a leftover temporary file.
        const auto before = dir.Listing();
        const auto run = dir.Run(kTool + " " + Quote(input) + " " + Quote(dir / "out.pcx"));
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Err.find(input.string()), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
        EXPECT_EQ(dir.Listing(), before);
    }
}

// Two ways to fail: the output's folder does not exist, and the output's name is already taken by
// a directory.
TEST(Command, UnwritableOutputFailsCleanly) {
    ScratchDir dir;
    pcx_test::WriteBytes(dir / "in.pbm", "P1 2 1 0 1");
    const auto missing_dir = dir / "no_such_dir" / "out.pcx";
    auto run = dir.Run(kTool + " " + Quote(dir / "in.pbm") + " " + Quote(missing_dir));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find(missing_dir.string()), std::string::npos) << run.Err;
    // An output that is a directory: the rename fails and the temporary file goes.
    pcx_test::fs::create_directory(dir / "taken.pcx");
    run = dir.Run(kTool + " " + Quote(dir / "in.pbm") + " " + Quote(dir / "taken.pcx"));
    EXPECT_EQ(run.ExitCode, 1);
    const auto listing = dir.Listing();
    // Sets make the check independent of the listing's order. As the listing covers both runs, it
    // also shows that the first one did not create no_such_dir.
    EXPECT_EQ(std::set<std::string>(listing.begin(), listing.end()),
              (std::set<std::string>{"in.pbm", "taken.pcx"}));
}

TEST(Command, CommandLine) {
    ScratchDir dir;
    pcx_test::WriteBytes(dir / "in.pbm", "P1 2 1 0 1");
    const std::string in = Quote(dir / "in.pbm");
    struct Case {
        std::string Arguments;
        int Exit;
        const char* Says;
    };
    // Misuse of the command line exits with 64, apart from the 1 that the tests above expect for
    // files that cannot be read or written.
    const Case cases[] = {
        {"", 64, "no input picture"},
        {"--sharpen " + in, 64, "unknown option '--sharpen'"},
        {in + " a.pcx b.pcx", 64, "too many files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const auto run = dir.Run("cd " + Quote(dir.Path()) + " && " + kTool + " " + c.Arguments);
        EXPECT_EQ(run.ExitCode, c.Exit);
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("usage: affine-demo-pcx"), std::string::npos);
        // Not even the default my.pcx may appear: the arguments have to be judged before anything
        // is written.
        EXPECT_EQ(dir.Listing(), std::vector<std::string>{"in.pbm"});
    }
    const auto help = dir.Run(kTool + " --help");
    EXPECT_EQ(help.ExitCode, 0);
    for (const char* part :
         {"usage: affine-demo-pcx [--no-scale] [--no-dither] [--no-pad] [--quiet] INPUT [OUTPUT]",
          "default: my.pcx", "--no-scale", "--no-dither", "--no-pad", "--quiet", "--version",
          "616x432", "64"}) {
        EXPECT_NE(help.Out.find(part), std::string::npos) << part;
    }
    const auto version = dir.Run(kTool + " --version");
    EXPECT_EQ(version.ExitCode, 0);
    // AFFINE_VERSION is joined to its neighbours at compile time, so it must be a string literal.
    EXPECT_EQ(version.Out, "affine-demo-pcx " AFFINE_VERSION "\n");
}

// On success the command says what it wrote, from the file itself: its
// name, its size in pixels and bytes, and its 16 colours; --quiet, nothing.
TEST(Command, SaysWhatItWrote) {
    ScratchDir dir;
    pcx_test::WriteBytes(dir / "in.pgm", std::string("P5 2 2 255\n\x10\x80\xc0\xff", 15));
    const auto run = dir.Run("cd " + Quote(dir.Path()) + " && " + kTool + " in.pgm");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto file = pcx_test::ReadBytes(dir / "my.pcx");
    const auto decoded = pcx_test::DecodePcx(file);
    ASSERT_TRUE(decoded.has_value());
    std::string want = "affine-demo-pcx: wrote my.pcx: 616x432 pixels, " +
                       std::to_string(file.size()) + " bytes; colours 0 to 15:";
    for (int i = 0; i < 16; ++i) {
        // The longest piece is a newline, two spaces and #RRGGBB, 10 characters and the closing
        // zero, so 16 bytes suffice. A new line starts at colours 0 and 8.
        char colour[16];
        std::snprintf(colour, sizeof colour, "%s#%02X%02X%02X", i % 8 == 0 ? "\n  " : " ",
                      decoded->Map[i].Red, decoded->Map[i].Green, decoded->Map[i].Blue);
        want += colour;
    }
    EXPECT_EQ(run.Out, want + "\n");
    EXPECT_EQ(run.Err, "");
    // Both spellings must silence the command without changing its work: the file has the same
    // bytes as the one from the talkative run, under another name.
    for (const char* quiet : {"--quiet", "-q"}) {
        const auto silent =
            dir.Run("cd " + Quote(dir.Path()) + " && " + kTool + " " + quiet + " in.pgm q.pcx");
        EXPECT_EQ(silent.ExitCode, 0) << quiet;
        EXPECT_EQ(silent.Out, "") << quiet;
        EXPECT_EQ(pcx_test::ReadBytes(dir / "q.pcx"), file) << quiet;
    }
}

TEST(DemoPicture, FillsTheScreenInSixteenColours) {
    const auto file = pcx_test::ReadBytes(AFFINE_DEMO_PICTURE);
    const auto decoded = pcx_test::DecodePcx(file);
    ASSERT_TRUE(decoded.has_value()) << AFFINE_DEMO_PICTURE;
    EXPECT_EQ(decoded->Width, 616);
    EXPECT_EQ(decoded->Height, 432);
    EXPECT_EQ(decoded->Version, 5);
    EXPECT_EQ(decoded->Planes, 4);
    EXPECT_FALSE(decoded->RunCrossesPlaneRow);
    const std::set<std::uint8_t> used(decoded->Index.begin(), decoded->Index.end());
    EXPECT_EQ(used.size(), 16u);
    // Sixteen used indices could still share a colour, so the colours are counted as well. Tuples
    // supply the ordering that std::set needs.
    std::set<std::tuple<int, int, int>> shown;
    for (const Rgb& entry : decoded->Map) {
        EXPECT_EQ(pcx_test::Shown(entry), entry);
        shown.insert({entry.Red, entry.Green, entry.Blue});
    }
    EXPECT_EQ(shown.size(), 16u);
    EXPECT_EQ(decoded->Map[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(decoded->Map[15], (Rgb{255, 255, 255}));
    // The reader is optional here: the checks above need no outside tool, so its absence must not
    // skip the whole test.
    if (pcx_test::HaveCommand("pcxtoppm")) {
        ScratchDir dir;
        const auto seen = pcx_test::ViaPcxToPpm(dir, AFFINE_DEMO_PICTURE);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->Width, 616);
    }
}

}  // namespace
