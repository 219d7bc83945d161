// What a file is, from its bytes alone: the PCX files that hosts serve as
// they are, and the walk over a JPEG's segments that must refuse exactly
// the files that libjpeg finds ending early, with its words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_import/picture_import.hpp"
#include "test_support.hpp"

namespace {

using picture_import::PictureKind;

std::vector<std::uint8_t> PcxHeader(int manufacturer, int version, int encoding,
                                    std::size_t size = 128) {
    std::vector<std::uint8_t> file(size, 0);
    file[0] = static_cast<std::uint8_t>(manufacturer);
    file[1] = static_cast<std::uint8_t>(version);
    file[2] = static_cast<std::uint8_t>(encoding);
    return file;
}

// Served as they are, by every host, or refused as no picture at all.
TEST(Kinds, PcxFilesServedAsTheyAre) {
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> File;
        bool Served;
    };
    const Case cases[] = {
        {"version 0", PcxHeader(10, 0, 1), true},
        {"version 1", PcxHeader(10, 1, 1), false},
        {"version 2", PcxHeader(10, 2, 1), true},
        {"version 3", PcxHeader(10, 3, 1), true},
        {"version 4", PcxHeader(10, 4, 1), true},
        {"version 5", PcxHeader(10, 5, 1), true},
        {"version 6", PcxHeader(10, 6, 1), false},
        {"not run-length coded", PcxHeader(10, 5, 0), false},
        {"another manufacturer", PcxHeader(11, 5, 1), false},
        {"a short header", PcxHeader(10, 5, 1, 127), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(picture_import::IsServablePcx(c.File), c.Served);
        EXPECT_EQ(picture_import::KindOf(c.File) == PictureKind::Pcx, c.Served);
        // What the window and the runner serve as "my.pcx".
        const auto served = picture_import::MakePcx(c.File, {}, true);
        if (c.Served) {
            ASSERT_TRUE(served) << served.Error();
            EXPECT_EQ(*served, c.File);
        } else {
            EXPECT_FALSE(served);
            EXPECT_EQ(served.Error(), picture_import::kNotAPicture);
        }
    }
}

const std::string kEndsEarly = "bad JPEG: Premature end of JPEG file";

// The walk's verdict on bytes against the reader's: the walk refuses
// exactly what libjpeg finds ending early, with the same words, and leaves
// everything else to the decoder.
void ExpectSameVerdict(const std::vector<std::uint8_t>& bytes) {
    const std::string walked = picture_import::JpegComplete(bytes).Error();
    const auto read = picture_import::DecodeJpeg(bytes, picture_import::Extent::Screen);
    if (read.Error() == kEndsEarly) {
        EXPECT_EQ(walked, kEndsEarly);
    } else {
        EXPECT_EQ(walked, "") << "the reader says: " << read.Error();
    }
}

TEST(Kinds, AJpegEndsEarlyWhereLibjpegSaysSo) {
    if (!pcx_test::HaveCommand("convert") || !pcx_test::HaveCommand("cjpeg")) {
        GTEST_SKIP() << "needs imagemagick and libjpeg-turbo-progs (Debian)";
    }
    pcx_test::ScratchDir dir;
    const std::string picture = "convert -size 64x40 gradient:red-blue";
    struct Case {
        const char* File;
        std::string Make;
    };
    // Every kind of segment and scan the walk passes: tables, comments,
    // restart markers in the coded data, many scans, arithmetic coding.
    const Case cases[] = {
        {"baseline.jpg", picture + " baseline.jpg"},
        {"grey.jpg", picture + " -colorspace Gray grey.jpg"},
        {"comment.jpg", picture + " -set comment 'made here' comment.jpg"},
        {"progressive.jpg", picture + " -interlace JPEG progressive.jpg"},
        {"restarts.jpg", picture + " ppm:- | cjpeg -restart 1B > restarts.jpg"},
        {"arithmetic.jpg", picture + " ppm:- | cjpeg -arithmetic -progressive > arithmetic.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        ASSERT_EQ(dir.Run("cd '" + dir.Path().string() + "' && " + c.Make).ExitCode, 0);
        const std::vector<std::uint8_t> file = pcx_test::ReadBytes(dir / c.File);
        ASSERT_GT(file.size(), 200u);
        EXPECT_TRUE(picture_import::JpegComplete(file));
        int refused = 0;
        for (std::size_t keep = 3; keep < file.size(); ++keep) {
            SCOPED_TRACE(keep);
            const std::vector<std::uint8_t> cut(file.begin(), file.begin() + keep);
            ExpectSameVerdict(cut);
            refused += picture_import::JpegComplete(cut) ? 0 : 1;
            if (testing::Test::HasFailure()) {
                return;
            }
        }
        // Every cut ends early, to the last byte of the end marker.
        EXPECT_EQ(refused, static_cast<int>(file.size()) - 3);
        // What follows the end marker is never read.
        std::vector<std::uint8_t> trailing = file;
        trailing.insert(trailing.end(), {0xFF, 0xD8, 0xFF, 0xC4, 0x00});
        ExpectSameVerdict(trailing);
        EXPECT_TRUE(picture_import::JpegComplete(trailing));
    }
}

// Files broken otherwise and short: where libjpeg stops with an error of
// its own before its input runs out, the walk gives no verdict either.
TEST(Kinds, AJpegBrokenOtherwiseIsLeftToTheDecoder) {
    const std::vector<std::uint8_t> cases[] = {
        {0xFF, 0xD8, 0xFF, 0x02, 0x00, 0x10},  // a reserved marker
        {0xFF, 0xD8, 0xFF, 0xD8, 0xFF, 0xE0},  // a second SOI
        {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x20},  // a lossless frame
        {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x20},  // a scan before its frame
        {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x01},  // a table's length below 2
        // A bogus length of a segment that libjpeg passes over skips
        // nothing: the file ends early then.
        {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01},
        {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x00, 0xFF, 0xD9},
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        ExpectSameVerdict(bytes);
    }
}

}  // namespace
