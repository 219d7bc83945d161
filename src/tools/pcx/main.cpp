// affine-demo-pcx [--no-scale] [--no-dither] [--no-pad] [--quiet] INPUT [OUTPUT]
//
// Makes the program's picture file from a photo or other picture, and says
// what it wrote (the file, its size, its 16 colours) unless --quiet.
// Exit status: 0 done; 1 the input could not be read or the output not
// written (no output file is left); 64 a bad command line, or an OUTPUT that
// is the input itself.
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture_import/picture_import.hpp"

namespace {

constexpr int kFailure = 1;
constexpr int kUsageError = 64;
constexpr const char* kUsage =
    "usage: affine-demo-pcx [--no-scale] [--no-dither] [--no-pad] [--quiet] INPUT [OUTPUT]\n"
    "Converts a picture into a 16-colour PCX file for affine-demo, which shows it\n"
    "at (24, 48) on its 640x480 screen. Pictures: JPEG, PNG, WebP, GIF (the first\n"
    "frame), HEIC and AVIF, netpbm (PBM, PGM, PPM); photos stand upright by their\n"
    "EXIF orientation.\n"
    "  INPUT        the picture to convert\n"
    "  OUTPUT       the PCX file to write (default: my.pcx)\n"
    "  --no-scale   keep the picture's own size, cutting off what lies beyond\n"
    "               616x432 at the right and bottom (default: scale it, keeping\n"
    "               its aspect, to the largest size within 616x432)\n"
    "  --no-dither  map each pixel to its nearest colour (default: error\n"
    "               diffusion)\n"
    "  --no-pad     the file holds the picture alone (default: the picture in the\n"
    "               middle of 616x432 in colour 0, so that it replaces the whole\n"
    "               picture shown before it)\n"
    "  -q, --quiet  say nothing on success (default: the file, its size and its\n"
    "               16 colours on standard output)\n"
    "  --           ends the options (for a file name that starts with -)\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "The 16 colours are chosen from the 64 the screen can show; colour 0 is the\n"
    "darkest, colour 15 (the frame cursor's) the lightest.\n"
    "OUTPUT is written under a temporary name and renamed when complete; only a\n"
    "regular file (or a symlink to one) is replaced, keeping its mode, and never\n"
    "the input itself. A picture whose decoding would need more than 256 MB of\n"
    "memory is refused, saying what it would need.\n"
    "Exit status: 0 done, 1 the input could not be read or the output not\n"
    "written, 64 a bad command line (or OUTPUT the input itself).\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "affine-demo-pcx: %s\n%s", message.c_str(), kUsage);
    return kUsageError;
}

int Word(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return bytes[offset] | (bytes[offset + 1] << 8);
}

// What the file holds, from its own header: its size and the colour map.
void SayWhatWasWritten(const std::string& output, std::span<const std::uint8_t> pcx) {
    std::printf(
        "affine-demo-pcx: wrote %s: %dx%d pixels, %zu bytes; colours 0 to 15:", output.c_str(),
        Word(pcx, 8) - Word(pcx, 4) + 1, Word(pcx, 10) - Word(pcx, 6) + 1, pcx.size());
    for (int i = 0; i < picture_import::kPaletteSize; ++i) {
        std::printf("%s#%02X%02X%02X", i % 8 == 0 ? "\n  " : " ", pcx[16 + 3 * i], pcx[17 + 3 * i],
                    pcx[18 + 3 * i]);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit (ulimit -f) a write fails with EFBIG instead of
    // ending the process, so the temporary file is removed as on any error.
    std::signal(SIGXFSZ, SIG_IGN);
    // Nor does an interrupt leave the temporary file behind.
    picture_import::RemoveTemporariesOnSignals();
    picture_import::ConvertOptions options;
    bool quiet = false;
    std::vector<std::string> files;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            files.emplace_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("affine-demo-pcx " AFFINE_VERSION);
            return 0;
        } else if (arg == "--no-scale") {
            options.FitScale = false;
        } else if (arg == "--no-dither") {
            options.Dither = false;
        } else if (arg == "--no-pad") {
            options.Pad = false;
        } else if (arg == "--quiet" || arg == "-q") {
            quiet = true;
        } else {
            return UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    if (files.empty()) {
        return UsageError("no input picture given");
    }
    if (files.size() > 2) {
        return UsageError("too many files: '" + files[2] + "'");
    }
    const std::string& input = files[0];
    const std::string output = files.size() == 2 ? files[1] : "my.pcx";

    // The photo itself (or another name of it) would be replaced by its PCX.
    struct stat in {
    }, out{};
    if (stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 &&
        in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        std::fprintf(stderr,
                     "affine-demo-pcx: '%s' is the input picture itself: name another OUTPUT\n",
                     output.c_str());
        return kUsageError;
    }
    // The output is looked at (and its temporary file made) first, so that
    // a name that cannot be written costs no conversion.
    picture_import::Result<picture_import::PendingFile> file =
        picture_import::PendingFile::Create(output);
    if (!file) {
        std::fprintf(stderr, "affine-demo-pcx: %s\n", file.Error().c_str());
        return kFailure;
    }
    const picture_import::Result<std::vector<uint8_t>> pcx =
        picture_import::ReadAsPcx(input, options, false);
    if (!pcx) {
        std::fprintf(stderr, "affine-demo-pcx: %s: %s\n", input.c_str(), pcx.Error().c_str());
        return kFailure;
    }
    picture_import::Result<void> written = file->Write(*pcx);
    if (written) {
        written = file->Commit();
    }
    if (!written) {
        std::fprintf(stderr, "affine-demo-pcx: %s\n", written.Error().c_str());
        return kFailure;
    }
    if (!quiet) {
        SayWhatWasWritten(output, *pcx);
    }
    return 0;
}
