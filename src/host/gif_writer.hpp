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
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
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

// Where a movie file's bytes go, as they are encoded.
class MovieSink {
  public:
    virtual ~MovieSink() = default;
    virtual result::Result<void> Write(std::span<const uint8_t> bytes) = 0;
    // The movie is complete: what was written goes in place.
    virtual result::Result<void> Commit() = 0;
};

class GifMovie {
  public:
    // Opens path for writing; Status() tells why when it could not. The
    // file is written under a temporary name and put in place only once it
    // is complete (gif_movie_file.cpp: the runner's, not the page's).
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

    // Frames kept to be encoded later, a few at a time (the page shows its
    // progress in between): call before the first frame. Finish then ends
    // the file only once EncodeSome has encoded every frame.
    void DeferEncoding() { deferred_ = true; }
    size_t FramesWaiting() const { return waiting_.size(); }
    // Encodes up to count waiting frames, and the file's end after the last
    // once finished.
    void EncodeSome(size_t count);
    bool Complete() const { return closed_; }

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
    struct Waiting {
        Pending Frame;
        int64_t UntilMs = 0;
    };

    void WritePending(int64_t until_ms);
    void Encode(const Pending& frame, int64_t until_ms);
    void Close();
    void Fail(const std::string& why);
    void WriteOut();

    std::filesystem::path path_;
    result::Result<void> status_;
    std::unique_ptr<MovieSink> sink_;  // null in memory
    bool in_memory_ = false;
    GifEncoder gif_;
    bool finished_ = false;
    bool have_pending_ = false;
    bool deferred_ = false;
    bool closed_ = false;
    std::deque<Waiting> waiting_;
    Pending pending_;
    std::array<std::array<uint8_t, 3>, 16> global_palette_{};
    std::vector<uint32_t> shown_;  // the colour of each pixel as the movie shows it so far
};

// A movie's clock, as the runner's --movie keeps it and the page's movie of
// its session too: a frame each time the program waits for a key, on a
// clock of the machine's virtual time plus kKeyMs for every key (so that
// keys that take none still show); a run of text-mode screens, there to be
// read, lasts at least kTextMs; the last frame stays kEndMs before the movie
// starts again.
class MovieClock {
  public:
    static constexpr int kKeyMs = 100;
    static constexpr int kEndMs = 2000;
    static constexpr int kTextMs = 3000;

    explicit MovieClock(GifMovie& movie) : movie_(movie) {}

    // The program waits: clock_ms of virtual time and keys delivered so far.
    void Frame(const machine::Screen& screen, int64_t clock_ms, int64_t keys);
    const result::Result<void>& Finish(int64_t clock_ms, int64_t keys);
    const GifMovie& Movie() const { return movie_; }

  private:
    int64_t At(int64_t clock_ms, int64_t keys) const { return clock_ms + keys * kKeyMs + held_ms_; }
    void HoldText(bool text, int64_t at_ms);

    GifMovie& movie_;
    int64_t held_ms_ = 0;         // added to the clock where text screens were held
    int64_t text_since_ms_ = -1;  // -1: not in text mode
};

}  // namespace host
