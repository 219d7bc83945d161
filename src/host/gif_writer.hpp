// Animated GIF movies of the machine's screen: one frame each time the
// host hands one over, each shown until the next one's time, and the
// sixteen colours of each frame as the screen has them. Frames are 640x480;
// text mode is shown in the same area, as a VGA monitor fills its 4:3
// screen with either mode.
//
// Only what changed is stored: each frame is the smallest rectangle around
// the pixels whose colour differs from the frame before, left over the
// previous picture. A frame whose palette differs from the first frame's
// carries its own colour table. A frame that changes nothing only makes the
// one before last longer.
//
// The file is written by our own encoder (gif_encoder.hpp), so that the
// page, which has no GIF library, makes the very same bytes in memory.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/gif_encoder.hpp"
#include "machine/screen.hpp"
#include "result/result.hpp"

namespace host {

inline constexpr int kMovieWidth = 640;
inline constexpr int kMovieHeight = 480;

// screen as a 640x480 movie frame. Graphics stays as it is; text mode's
// 720x400 loses the ninth column of every cell (the 8-dot font of the same
// glyphs) and has its rows stretched by 6/5 to the nearest.
machine::Screen MovieFrame(const machine::Screen& screen);

class GifMovie {
  public:
    // Opens path for writing; Status() tells why when it could not.
    explicit GifMovie(const std::filesystem::path& path);
    // Writes into memory: Bytes() once finished.
    GifMovie();
    ~GifMovie();
    GifMovie(const GifMovie&) = delete;
    GifMovie& operator=(const GifMovie&) = delete;

    // The first error met (opening or writing); Ok while all is well.
    const result::Result<void>& Status() const { return status_; }

    // The screen as it shows from at_ms on (milliseconds, non-decreasing).
    void AddFrame(const machine::Screen& screen, int64_t at_ms);

    // The last frame lasts until end_ms; writes the end of the file. Returns
    // Status(). Further frames are ignored.
    const result::Result<void>& Finish(int64_t end_ms);

    // The movie's bytes when written into memory; empty for a file.
    const std::vector<uint8_t>& Bytes() const { return gif_.Bytes(); }

  private:
    struct Pending {
        int Left = 0, Top = 0, Width = 0, Height = 0;
        std::vector<uint8_t> Pixels;  // Width * Height colour numbers
        std::array<std::array<uint8_t, 3>, 16> Palette{};
        int64_t AtMs = 0;
    };

    void Begin(const machine::Screen& first);
    void WritePending(int64_t until_ms);
    void Fail(const char* what);
    void WriteOut();

    std::filesystem::path path_;
    result::Result<void> status_;
    int fd_ = -1;  // the file written; -1 in memory or once closed
    bool in_memory_ = false;
    GifEncoder gif_;
    bool finished_ = false;
    bool have_pending_ = false;
    Pending pending_;
    std::array<std::array<uint8_t, 3>, 16> global_palette_{};
    std::vector<uint32_t> shown_;  // the colour of each pixel as the movie shows it so far
};

}  // namespace host
