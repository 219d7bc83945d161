#include "host/sdl/screenshot.hpp"

#include <cstdio>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "host/png_writer.hpp"
#include "picture_import/picture_import.hpp"

namespace host::sdl {

namespace {

namespace fs = std::filesystem;

constexpr int kLastNumber = 9999;

std::optional<fs::path> AbsoluteVariable(const Environment& environment, const char* name) {
    const char* value = environment(name);
    if (value == nullptr || *value == '\0' || value[0] != '/') {
        return std::nullopt;
    }
    return fs::path(value);
}

// The value of a user-dirs.dirs line "XDG_PICTURES_DIR=...", as the shell
// that xdg-user-dir sources it with reads it: in double quotes with
// backslash escapes, or bare up to white space; "$HOME" (or "${HOME}") at
// the start stands for home. Relative paths are not allowed there.
std::optional<fs::path> UserDirValue(std::string_view value, const std::optional<fs::path>& home) {
    std::string text;
    if (!value.empty() && value[0] == '"') {
        bool closed = false;
        for (std::size_t i = 1; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                text += value[++i];
            } else if (value[i] == '"') {
                closed = true;
                break;
            } else {
                text += value[i];
            }
        }
        if (!closed) {
            return std::nullopt;
        }
    } else {
        text = value.substr(0, value.find_first_of(" \t"));
    }
    for (const std::string_view prefix : {"$HOME", "${HOME}"}) {
        if (text.starts_with(prefix) &&
            (text.size() == prefix.size() || text[prefix.size()] == '/')) {
            if (!home) {
                return std::nullopt;
            }
            const std::string rest = text.substr(prefix.size());
            return rest.empty() || rest == "/" ? *home : fs::path(home->string() + rest);
        }
    }
    if (text.empty() || text[0] != '/') {
        return std::nullopt;
    }
    return fs::path(text);
}

std::optional<fs::path> FromUserDirs(const fs::path& file, const std::optional<fs::path>& home) {
    std::ifstream in(file);
    std::optional<fs::path> found;
    std::string line;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        std::string_view text = line;
        text.remove_prefix(std::min(text.size(), text.find_first_not_of(" \t")));
        if (text.starts_with(kKey)) {
            text.remove_prefix(kKey.size());
            // The last assignment holds, as when the shell reads the file.
            if (auto value = UserDirValue(text, home)) {
                found = std::move(value);
            }
        }
    }
    return found;
}

std::string Numbered(int n, const char* suffix) {
    char name[48];
    std::snprintf(name, sizeof name, "affine-demo-%04d%s.png", n, suffix);
    return name;
}

// Nothing of that name, not even a dangling link; a name that cannot be
// looked at is not free either.
bool Free(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::not_found;
}

// The screen as a PNG file made anew: never over anything there, never
// through a symlink (a dangling one included), removed again when its
// writing fails.
result::Result<void> WriteNew(const machine::Screen& screen, const fs::path& path) {
    const result::Result<std::vector<uint8_t>> png = PalettePng(screen);
    if (!png) {
        return result::Fail(path.string() + ": " + png.Error());
    }
    return picture_import::WriteNewFile(path, *png);
}

}  // namespace

fs::path PicturesFolder(const Environment& environment, const fs::path& current) {
    const std::optional<fs::path> home = AbsoluteVariable(environment, "HOME");
    std::optional<fs::path> config = AbsoluteVariable(environment, "XDG_CONFIG_HOME");
    if (!config && home) {
        config = *home / ".config";
    }
    if (config) {
        if (auto folder = FromUserDirs(*config / "user-dirs.dirs", home)) {
            return *folder;
        }
    }
    if (auto folder = AbsoluteVariable(environment, "XDG_PICTURES_DIR")) {
        return *folder;
    }
    if (home) {
        return *home / "Pictures";
    }
    return current;
}

machine::Screen StretchToFourByThree(const machine::Screen& screen) {
    machine::Screen out;
    out.Width = screen.Width;
    out.Height = screen.Width * 3 / 4;
    out.Palette = screen.Palette;
    out.Pixels.resize(static_cast<std::size_t>(out.Width) * out.Height);
    for (int y = 0; y < out.Height; ++y) {
        // The source row under the middle of this one.
        const int from = static_cast<int>((2LL * y + 1) * screen.Height / (2LL * out.Height));
        std::copy_n(screen.Pixels.begin() + static_cast<std::ptrdiff_t>(from) * screen.Width,
                    screen.Width, out.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.Width);
    }
    return out;
}

ScreenshotResult SaveScreenshot(const machine::Screen& shot, const fs::path& folder,
                                int& next_number) {
    ScreenshotResult result;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        result.Error = "cannot make the folder " + folder.string() + ": " + ec.message();
        return result;
    }
    // Square pixels need no second file.
    const bool stretch = shot.PixelAspectX != shot.PixelAspectY;
    for (int n = std::max(1, next_number); n <= kLastNumber; ++n) {
        const fs::path exact = folder / Numbered(n, "");
        const fs::path four_by_three = folder / Numbered(n, "-4x3");
        if (!Free(exact) || (stretch && !Free(four_by_three))) {
            continue;
        }
        if (const auto written = WriteNew(shot, exact); !written) {
            if (!Free(exact)) {
                continue;  // taken meanwhile: the next number
            }
            result.Error = written.Error();
            return result;
        }
        next_number = n + 1;
        result.Written.push_back(exact);
        if (stretch) {
            if (const auto written = WriteNew(StretchToFourByThree(shot), four_by_three); written) {
                result.Written.push_back(four_by_three);
            } else {
                result.Error = written.Error();
            }
        }
        return result;
    }
    result.Error = "no free name in " + folder.string() + " (affine-demo-0001.png to " +
                   Numbered(kLastNumber, "") + " are taken)";
    return result;
}

}  // namespace host::sdl
