// The page's rules for a file the user opens, which are the picture
// library's: what is served as it is, what goes to the browser to decode
// and up to how many pixels, what is refused and why; and the browser's
// pixels made into my.pcx.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/web/picture.hpp"
#include "picture_import/convert/convert.hpp"
#include "picture_import/kinds/kinds.hpp"

namespace host::web {
namespace {

using Action = FileVerdict::Action;
using namespace std::string_literals;

std::vector<std::uint8_t> Bytes(const std::string& text, std::size_t size = 0) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (bytes.size() < size) {
        bytes.resize(size, 0);
    }
    return bytes;
}

// A JPEG's segments as the walk sees them: a frame, a scan with its coded
// data, the end marker.
const std::string kJpeg =
    "\xff\xd8\xff\xe0\x00\x04\x4a\x46"
    "\xff\xc0\x00\x05\x08\x00\x01"
    "\xff\xda\x00\x03\x01\x12\x34\xff\x00\x56"
    "\xff\xd9"s;

TEST(WebPicture, FilesJudgedByTheLibrarysRules) {
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> File;
        Action What;
        long long MaxPixels;
        std::string Reason;
    };
    const std::string pcx5 = "\x0a\x05\x01"s;
    const std::string pcx1 = "\x0a\x01\x01"s;
    const std::string iso_media = "\0\0\0\x18"s + "ftypavif";  // a file type box
    const Case cases[] = {
        {"PCX, version 5", Bytes(pcx5, 128), Action::Serve, 0, ""},
        {"PCX, version 1", Bytes(pcx1, 128), Action::Refuse, 0, picture_import::kNotAPicture},
        {"PCX, header cut short", Bytes(pcx5, 127), Action::Refuse, 0,
         picture_import::kNotAPicture},
        {"empty", {}, Action::Refuse, 0, picture_import::kEmptyFile},
        {"BMP", Bytes("BM\x36\x00\x00\x00"s, 64), Action::Refuse, 0, picture_import::kNotAPicture},
        {"SVG", Bytes("<svg xmlns='http://www.w3.org/2000/svg'/>"), Action::Refuse, 0,
         picture_import::kNotAPicture},
        {"JPEG, whole", Bytes(kJpeg), Action::Decode, picture_import::kMaxPixels, ""},
        {"JPEG, its end marker gone", Bytes(kJpeg.substr(0, kJpeg.size() - 2)), Action::Refuse, 0,
         "bad JPEG: Premature end of JPEG file"},
        {"JPEG, cut in its scan", Bytes(kJpeg.substr(0, 21)), Action::Refuse, 0,
         "bad JPEG: Premature end of JPEG file"},
        {"PNG", Bytes("\x89PNG\r\n\x1a\n", 64), Action::Decode, picture_import::kMaxPixels, ""},
        {"GIF", Bytes("GIF89a", 64), Action::Decode, picture_import::kMaxPixels, ""},
        {"WebP", Bytes("RIFF\x20\0\0\0WEBPVP8 "s, 64), Action::Decode, picture_import::kMaxPixels,
         ""},
        // HEIC and AVIF are held whole by their reader.
        {"ISO media", Bytes(iso_media, 64), Action::Decode, picture_import::kMaxWholePixels, ""},
        {"netpbm", Bytes("P6\n2 2\n255\n", 23), Action::Decode, picture_import::kMaxPixels, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const FileVerdict verdict = JudgeFile(c.File);
        EXPECT_EQ(verdict.What, c.What);
        EXPECT_EQ(verdict.Reason, c.Reason);
        if (c.What == Action::Decode) {
            EXPECT_EQ(verdict.MaxPixels, c.MaxPixels);
        }
    }
}

TEST(WebPicture, DecodedSizesAgainstTheCaps) {
    EXPECT_TRUE(CheckDecodedSize(16384, 16384, picture_import::kMaxPixels));
    EXPECT_EQ(CheckDecodedSize(16384, 16385, picture_import::kMaxPixels).Error(),
              "the picture is too large (16384x16385)");
    EXPECT_EQ(CheckDecodedSize(8193, 8192, picture_import::kMaxWholePixels).Error(),
              "the picture is too large (8193x8192)");
    EXPECT_EQ(WholePixels(), picture_import::kMaxWholePixels);
}

TEST(WebPicture, BrowsersPixelsBecomeMyPcx) {
    // Transparent red shows as black, as the window shows it.
    const std::vector<std::uint8_t> clear_red = {255, 0, 0, 0, 255, 0, 0, 0};
    const std::vector<std::uint8_t> black = {0, 0, 0, 255, 0, 0, 0, 255};
    PictureConversion conversion;
    auto convert = [&](const std::vector<std::uint8_t>& rgba) {
        EXPECT_TRUE(conversion.Begin(2, 1));
        conversion.AddRows(rgba.data(), 0, 1);
        return conversion.Finish();
    };
    const Conversion from_clear = convert(clear_red);
    const Conversion from_black = convert(black);
    ASSERT_TRUE(from_clear) << from_clear.Error();
    ASSERT_TRUE(from_black) << from_black.Error();
    EXPECT_TRUE(picture_import::IsServablePcx(*from_clear));
    EXPECT_EQ(*from_clear, *from_black);
    // Beyond what the page hands over whole: refused before a pixel comes.
    EXPECT_EQ(conversion.Begin(8193, 8192).Error(), "the picture is too large (8193x8192)");
}

}  // namespace
}  // namespace host::web
