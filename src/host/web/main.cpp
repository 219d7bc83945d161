// The page's program: runs the demonstrator, title screen first, again and
// again (the page offers a new run once one has ended), and answers the
// page's calls: keys, touch keys, pictures, screenshots.
//
// The picture is the file my.pcx in the program's directory, /picture in
// the page's in-memory file system: the build embeds the demo picture
// there, and a picture the user opens replaces it.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/control.hpp"
#include "host/null_host.hpp"
#include "host/web/page_calls.hpp"
#include "host/web/picture.hpp"
#include "host/web/web_host.hpp"
#include "machine/keyboard_layout.hpp"
#include "machine/machine.hpp"
#include "picture_import/convert/convert.hpp"
#include "result/result.hpp"

namespace {

constexpr const char* kPictureDirectory = "/picture";
constexpr const char* kPicturePath = "/picture/my.pcx";

host::web::WebHost& Host() {
    static host::web::WebHost host;
    return host;
}

host::web::PictureConversion& Conversion() {
    static host::web::PictureConversion conversion;
    return conversion;
}

// Serves bytes as my.pcx and shows it at once, as Space would.
bool Serve(std::span<const uint8_t> pcx) {
    std::FILE* out = std::fopen(kPicturePath, "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(pcx.data(), 1, pcx.size(), out) == pcx.size();
    if (std::fclose(out) != 0 || !written) {
        return false;
    }
    Host().QueueKey(*machine::KeystrokeOf(machine::Key::Space, {}), 0);
    return true;
}

}  // namespace

extern "C" {

// A key press from the page: 1 when the program takes it (the page then
// keeps the browser from acting on it as well). shift_flags: the Shift
// keys held as it went down, as BIOS shift-flag bits.
EMSCRIPTEN_KEEPALIVE int WebKeyDown(const char* code, int modifiers, int shift_flags) {
    const host::web::KeyAction action = host::web::KeyActionOf(code, modifiers);
    if (action.Break) {
        Host().QueueBreak();
        return 1;
    }
    if (action.Key) {
        Host().QueueKey(*action.Key, static_cast<uint8_t>(shift_flags & 0x03));
        return 1;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE int WebKeysQueued() {
    return Host().KeysQueued();
}

// The size to have the browser decode a picture of width x height at
// (host::web::DecodeSize), from the file's first bytes: two 32-bit words,
// width and height.
EMSCRIPTEN_KEEPALIVE const int32_t* WebDecodeSize(const uint8_t* head, int length, int width,
                                                  int height) {
    static int32_t size[2];
    const picture_import::Size decoded =
        host::web::DecodeSize({head, static_cast<size_t>(length)}, width, height);
    size[0] = decoded.Width;
    size[1] = decoded.Height;
    return size;
}

// A picture the browser decoded comes in strips of RGBA rows:
// WebPictureBegin, WebPictureRows until every row has come, WebPictureEnd,
// which serves it. Begin and End give an empty string, or why not.
EMSCRIPTEN_KEEPALIVE const char* WebPictureBegin(int width, int height) {
    static std::string error;
    const result::Result<void> begun = Conversion().Begin(width, height);
    error = begun.Error();
    return error.c_str();
}

EMSCRIPTEN_KEEPALIVE void WebPictureRows(const uint8_t* rgba, int first_row, int rows) {
    Conversion().AddRows(rgba, first_row, rows);
}

EMSCRIPTEN_KEEPALIVE const char* WebPictureEnd() {
    static std::string error;
    const host::web::Conversion pcx = Conversion().Finish();
    if (!pcx) {
        error = pcx.Error();
    } else if (!Serve(*pcx)) {
        error = "the picture could not be stored";
    } else {
        error.clear();
    }
    return error.c_str();
}

// A PCX file, served as it is.
EMSCRIPTEN_KEEPALIVE int WebOpenPcx(const uint8_t* bytes, int length) {
    return Serve({bytes, static_cast<size_t>(length)}) ? 1 : 0;
}

// Transfers between frames of their own on a scratch machine, so that the
// browser has moved the transfer to its fastest code before the first
// transfer the user asks for. The page calls it while the program sleeps
// in a key wait; the program's screen and state stay as they are.
EMSCRIPTEN_KEEPALIVE void WebWarmUp(int transfers) {
    static host::NullHost quiet;
    static machine::Machine scratch(quiet, kPictureDirectory);
    for (int i = 0; i < transfers; ++i) {
        machine::Run(scratch, [] { control::WarmUpTransfer(); });
    }
}

// The screen for a screenshot: width, height, pixel aspect x and y as four
// 32-bit words, then 16 palette entries of red, green, blue, then the
// colour numbers row by row.
EMSCRIPTEN_KEEPALIVE const uint8_t* WebScreenshot() {
    static std::vector<uint8_t> out;
    const machine::Screen& shot = Host().Screenshot();
    out.assign(16 + 48, 0);
    const int32_t header[4] = {shot.Width, shot.Height, shot.PixelAspectX, shot.PixelAspectY};
    std::memcpy(out.data(), header, sizeof header);
    for (int k = 0; k < 16; ++k) {
        for (int c = 0; c < 3; ++c) {
            out[16 + k * 3 + c] = shot.Palette[k][c];
        }
    }
    out.insert(out.end(), shot.Pixels.begin(), shot.Pixels.end());
    return out.data();
}

}  // extern "C"

int main() {
    host::web::WebHost& host = Host();
    for (;;) {
        machine::Machine machine(host, kPictureDirectory);
        control::ResetProgram();
        host.Start(machine);
        const int exit_code = machine::Run(machine, [] { control::RunProgram(); });
        host.Finish();
        web_ended(exit_code);
        web_wait_for_restart();
    }
}
