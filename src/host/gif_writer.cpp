/*
 * Turns a sequence of machine screens into an animated GIF, storing for a new frame the box of
 * pixels that changed. AddFrame compares the screen with shown_, the picture the movie shows so
 * far, and holds the new box in pending_ because its delay is known only when the next change or
 * Finish arrives. WritePending then encodes that box, or queues it in waiting_ for EncodeSome when
 * encoding is deferred. For a file, WriteOut drains the encoder into the sink after a frame, and
 * Close commits the sink at the end. The first error stays in status_ and stops later work.
 */
#include "host/gif_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// Text mode's cells are 9 dots wide and 16 high; the movie's are 8 by 19.2.
constexpr int kTextCellWidth = 9;
// Both widths make 80 cells to a row: 720 / 9 and 640 / 8.
constexpr int kMovieCellWidth = 8;

// The top byte stays 0, so no colour can equal the 0xFFFFFFFF that Begin puts in shown_.
uint32_t Rgb(const std::array<uint8_t, 3>& colour) {
    return (uint32_t{colour[0]} << 16) | (uint32_t{colour[1]} << 8) | colour[2];
}

// A frame's delay: the difference of both ends in hundredths of a second,
// so that rounding never adds up over a long movie.
int Centiseconds(int64_t ms) {
    // Times of 0, 14 and 28 ms become 0, 1 and 3, so the delays are 1 and 2 and still add up to 3;
    // rounding each 14 ms by itself would give 1 and 1.
    return static_cast<int>((ms + 5) / 10);
}

}  // namespace

machine::Screen MovieFrame(const machine::Screen& screen) {
    if (screen.Width == kMovieWidth && screen.Height == kMovieHeight) {
        return screen;
    }
    machine::Screen frame;
    frame.Width = kMovieWidth;
    frame.Height = kMovieHeight;
    frame.Palette = screen.Palette;
    frame.Pixels.resize(static_cast<size_t>(kMovieWidth) * kMovieHeight);
    std::vector<int> source_x(kMovieWidth);
    for (int x = 0; x < kMovieWidth; ++x) {
        // Movie columns 0 to 7 take dots 0 to 7, column 8 takes dot 9 and column 639 takes dot
        // 718. The clamp below repeats the last dot when a screen is narrower than that.
        const int sx = x / kMovieCellWidth * kTextCellWidth + x % kMovieCellWidth;
        source_x[x] = std::min(sx, screen.Width - 1);
    }
    for (int y = 0; y < kMovieHeight; ++y) {
        // With 400 rows, y from 0 to 5 gives 0, 0, 1, 2, 3, 4: one source row in five is doubled.
        // The last y, 479, gives 399, so the row stays inside the screen.
        const int sy = y * screen.Height / kMovieHeight;
        const uint8_t* from = &screen.Pixels[static_cast<size_t>(sy) * screen.Width];
        uint8_t* to = &frame.Pixels[static_cast<size_t>(y) * kMovieWidth];
        for (int x = 0; x < kMovieWidth; ++x) {
            to[x] = from[source_x[x]];
        }
    }
    return frame;
}

GifMovie::GifMovie() : in_memory_(true) {}

GifMovie::~GifMovie() = default;

void GifMovie::Fail(const std::string& why) {
    // Later errors are dropped, so status_ keeps the one that came first.
    if (status_) {
        status_ = result::Fail(why);
    }
}

// A file gets what was encoded so far, so that a long movie needs no more
// memory than a frame's.
void GifMovie::WriteOut() {
    if (in_memory_ || !sink_ || !status_) {
        return;
    }
    // Take leaves the encoder empty, so no byte is handed to the sink twice.
    const std::vector<uint8_t> bytes = gif_.Take();
    if (result::Result<void> written = sink_->Write(bytes); !written) {
        // The file's own message names it already.
        std::string why = written.Error();
        if (const std::string named = path_.string() + ": "; why.starts_with(named)) {
            why.erase(0, named.size());
        }
        Fail(path_.string() + ": the movie could not be written: " + why);
    }
}

void GifMovie::Begin(const machine::Screen& first) {
    global_palette_ = first.Palette;
    gif_.Begin(kMovieWidth, kMovieHeight, first.Palette);
    // Played over and over, as a README's movie is.
    static constexpr uint8_t kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                               'P', 'E', '2', '.', '0'};
    static constexpr uint8_t kLoopForever[] = {1, 0, 0};
    gif_.Application(kApplication, kLoopForever);
    // A value no colour has makes every pixel of the first frame count as changed, so that frame
    // covers the whole area.
    shown_.assign(static_cast<size_t>(kMovieWidth) * kMovieHeight, 0xFFFFFFFFu);
}

void GifMovie::AddFrame(const machine::Screen& screen, int64_t at_ms) {
    if (finished_ || !status_) {
        return;
    }
    const machine::Screen frame = MovieFrame(screen);
    // True for the first frame alone: later calls that get past the guard find the frame stored by
    // an earlier one.
    if (!have_pending_) {
        Begin(frame);
    }
    // The rectangle around every pixel whose colour changes.
    int left = kMovieWidth, right = -1, top = kMovieHeight, bottom = -1;
    for (int y = 0; y < kMovieHeight; ++y) {
        const size_t row = static_cast<size_t>(y) * kMovieWidth;
        for (int x = 0; x < kMovieWidth; ++x) {
            // Colours are compared, not colour numbers, so a palette change alone marks the pixels
            // it recolours. The mask keeps the number within the 16 entries.
            if (Rgb(frame.Palette[frame.Pixels[row + x] & 15]) != shown_[row + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return;  // the frame before simply lasts longer
    }
    // Has to run before pending_ is overwritten: the frame held there ends where this one starts.
    WritePending(at_ms);
    pending_.Left = left;
    pending_.Top = top;
    pending_.Width = right - left + 1;
    pending_.Height = bottom - top + 1;
    pending_.Palette = frame.Palette;
    pending_.AtMs = at_ms;
    pending_.Pixels.resize(static_cast<size_t>(pending_.Width) * pending_.Height);
    for (int y = 0; y < pending_.Height; ++y) {
        const size_t row = static_cast<size_t>(top + y) * kMovieWidth;
        for (int x = 0; x < pending_.Width; ++x) {
            const uint8_t colour = frame.Pixels[row + left + x] & 15;
            pending_.Pixels[static_cast<size_t>(y) * pending_.Width + x] = colour;
        }
    }
    for (size_t i = 0; i < shown_.size(); ++i) {
        shown_[i] = Rgb(frame.Palette[frame.Pixels[i] & 15]);
    }
    have_pending_ = true;
}

void GifMovie::WritePending(int64_t until_ms) {
    if (!have_pending_ || !status_) {
        return;
    }
    have_pending_ = false;
    if (deferred_) {
        waiting_.push_back({std::move(pending_), until_ms});
        // Starts afresh, as the move has left the old contents unspecified.
        pending_ = Pending{};
        return;
    }
    Encode(pending_, until_ms);
    WriteOut();
}

void GifMovie::Encode(const Pending& frame, int64_t until_ms) {
    // A frame's delay has 16 bits, 655.35 s at most: a longer wait goes on
    // in frames that change nothing, a transparent pixel each.
    constexpr int kMaxDelayCs = 65535;
    // Not negative as long as the times handed in never decrease.
    const int delay_cs = Centiseconds(until_ms) - Centiseconds(frame.AtMs);
    gif_.Delay(std::min(delay_cs, kMaxDelayCs));
    std::span<const GifColour> local;
    if (frame.Palette != global_palette_) {
        local = frame.Palette;
    }
    gif_.Image(frame.Left, frame.Top, frame.Width, frame.Height, local, frame.Pixels);
    // A wait of 700 s is 70000 hundredths: 65535 go to the frame itself and the remaining 4465 to
    // one filler frame.
    for (int rest = delay_cs - kMaxDelayCs; rest > 0; rest -= kMaxDelayCs) {
        constexpr uint8_t kSeeThrough = 0;
        gif_.Delay(std::min(rest, kMaxDelayCs), kSeeThrough);
        gif_.Image(0, 0, 1, 1, {}, std::span(&kSeeThrough, 1));
    }
}

// An error ends the loop early and leaves the remaining frames in the queue. Once Finish has been
// called, the call that empties the queue also closes the movie.
void GifMovie::EncodeSome(size_t count) {
    for (; count > 0 && !waiting_.empty() && status_; --count) {
        Encode(waiting_.front().Frame, waiting_.front().UntilMs);
        waiting_.pop_front();
        WriteOut();
    }
    if (finished_ && waiting_.empty()) {
        Close();
    }
}

void GifMovie::Close() {
    if (closed_ || !status_) {
        return;
    }
    // Set before the last write, so the end is encoded once even if that write fails; status_
    // tells whether it worked.
    closed_ = true;
    gif_.End();
    WriteOut();
    if (sink_ && status_) {
        if (result::Result<void> committed = sink_->Commit(); !committed) {
            Fail(committed.Error());
        }
    }
    sink_.reset();  // an incomplete movie goes with its temporary file
}

const result::Result<void>& GifMovie::Finish(int64_t end_ms) {
    if (finished_) {
        return status_;
    }
    finished_ = true;
    WritePending(end_ms);
    // Deferred frames still have to go before the end mark, so with any waiting the closing is
    // left to EncodeSome.
    if (waiting_.empty()) {
        Close();
    }
    return status_;
}

void MovieClock::HoldText(bool text, int64_t at_ms) {
    if (text) {
        // Only the start of a run of text screens is kept, so the minimum time covers the run and
        // not each screen.
        if (text_since_ms_ < 0) {
            text_since_ms_ = at_ms;
        }
        return;
    }
    if (text_since_ms_ >= 0) {
        // Text from 1000 ms followed by graphics at 1800 adds 1000 + 3000 - 1800 = 2200, which
        // moves the graphics to 4000. A run longer than kTextMs adds nothing.
        held_ms_ += std::max<int64_t>(0, text_since_ms_ + kTextMs - at_ms);
        text_since_ms_ = -1;
    }
}

void MovieClock::Frame(const machine::Screen& screen, int64_t clock_ms, int64_t keys) {
    HoldText(screen.Width != kMovieWidth || screen.Height != kMovieHeight, At(clock_ms, keys));
    // The time is worked out again because HoldText may just have raised held_ms_.
    movie_.AddFrame(screen, At(clock_ms, keys));
}

const result::Result<void>& MovieClock::Finish(int64_t clock_ms, int64_t keys) {
    // Ends a text run still open, so a movie that closes on text gets its minimum time too.
    HoldText(false, At(clock_ms, keys));
    return movie_.Finish(At(clock_ms, keys) + kEndMs);
}

}  // namespace host
