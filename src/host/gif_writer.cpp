#include "host/gif_writer.hpp"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// Text mode's cells are 9 dots wide and 16 high; the movie's are 8 by 19.2.
constexpr int kTextCellWidth = 9;
constexpr int kMovieCellWidth = 8;

uint32_t Rgb(const std::array<uint8_t, 3>& colour) {
    return (uint32_t{colour[0]} << 16) | (uint32_t{colour[1]} << 8) | colour[2];
}

// A frame's delay: the difference of both ends in hundredths of a second,
// so that rounding never adds up over a long movie.
int Centiseconds(int64_t ms) {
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
        const int sx = x / kMovieCellWidth * kTextCellWidth + x % kMovieCellWidth;
        source_x[x] = std::min(sx, screen.Width - 1);
    }
    for (int y = 0; y < kMovieHeight; ++y) {
        const int sy = y * screen.Height / kMovieHeight;
        const uint8_t* from = &screen.Pixels[static_cast<size_t>(sy) * screen.Width];
        uint8_t* to = &frame.Pixels[static_cast<size_t>(y) * kMovieWidth];
        for (int x = 0; x < kMovieWidth; ++x) {
            to[x] = from[source_x[x]];
        }
    }
    return frame;
}

void GifMovie::GifCloser::operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
}

GifMovie::GifMovie(const std::filesystem::path& path) : path_(path) {
    // Written under a temporary name (opened here rather than by giflib,
    // which would make the file private to its owner whatever the umask
    // allows) and put in place only once it is complete. giflib closes the
    // descriptor it is given, so it gets one of its own.
    result::Result<picture_import::PendingFile> file = picture_import::PendingFile::Create(path);
    if (!file) {
        status_ = result::Fail(file.Error());
        return;
    }
    file_.emplace(std::move(*file));
    const int fd = ::dup(file_->Descriptor());
    if (fd < 0) {
        status_ = result::Fail(path.string() + ": " + std::strerror(errno));
        return;
    }
    int error = 0;
    gif_.reset(EGifOpenFileHandle(fd, &error));
    if (!gif_) {
        ::close(fd);
        status_ = result::Fail(path.string() + ": " + GifErrorString(error));
    }
}

GifMovie::~GifMovie() = default;

void GifMovie::Fail(const char* what) {
    if (status_) {
        status_ = result::Fail(path_.string() + ": " + what + ": " + GifErrorString(gif_->Error));
    }
}

void GifMovie::Begin(const machine::Screen& first) {
    global_palette_ = first.Palette;
    ColorMapObject* map = GifMakeMapObject(16, nullptr);
    for (int k = 0; k < 16; ++k) {
        map->Colors[k] = {first.Palette[k][0], first.Palette[k][1], first.Palette[k][2]};
    }
    EGifSetGifVersion(gif_.get(), true);
    const bool ok =
        EGifPutScreenDesc(gif_.get(), kMovieWidth, kMovieHeight, 4, 0, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!ok) {
        Fail("the screen description could not be written");
        return;
    }
    // Played over and over, as a README's movie is.
    static const GifByteType kApplication[] = "NETSCAPE2.0";
    static const GifByteType kLoopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_.get(), 11, kApplication) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_.get(), 3, kLoopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_.get()) == GIF_ERROR) {
        Fail("the loop extension could not be written");
    }
    shown_.assign(static_cast<size_t>(kMovieWidth) * kMovieHeight, 0xFFFFFFFFu);
}

void GifMovie::AddFrame(const machine::Screen& screen, int64_t at_ms) {
    if (!gif_ || finished_ || !status_) {
        return;
    }
    const machine::Screen frame = MovieFrame(screen);
    if (!have_pending_) {
        Begin(frame);
    }
    // The rectangle around every pixel whose colour changes.
    int left = kMovieWidth, right = -1, top = kMovieHeight, bottom = -1;
    for (int y = 0; y < kMovieHeight; ++y) {
        const size_t row = static_cast<size_t>(y) * kMovieWidth;
        for (int x = 0; x < kMovieWidth; ++x) {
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
    // A frame's delay has 16 bits, 655.35 s at most: a longer wait goes on
    // in frames that change nothing, a transparent pixel each.
    const int delay_cs = Centiseconds(until_ms) - Centiseconds(pending_.AtMs);
    if (!PutDelay(std::min(delay_cs, kMaxDelayCs), NO_TRANSPARENT_COLOR)) {
        return;
    }
    ColorMapObject* local = nullptr;
    if (pending_.Palette != global_palette_) {
        local = GifMakeMapObject(16, nullptr);
        for (int k = 0; k < 16; ++k) {
            local->Colors[k] = {pending_.Palette[k][0], pending_.Palette[k][1],
                                pending_.Palette[k][2]};
        }
    }
    bool ok = EGifPutImageDesc(gif_.get(), pending_.Left, pending_.Top, pending_.Width,
                               pending_.Height, false, local) != GIF_ERROR;
    if (local != nullptr) {
        GifFreeMapObject(local);
    }
    for (int y = 0; ok && y < pending_.Height; ++y) {
        ok = EGifPutLine(gif_.get(), &pending_.Pixels[static_cast<size_t>(y) * pending_.Width],
                         pending_.Width) != GIF_ERROR;
    }
    if (!ok) {
        Fail("a frame could not be written");
        return;
    }
    have_pending_ = false;
    for (int rest = delay_cs - kMaxDelayCs; rest > 0; rest -= kMaxDelayCs) {
        constexpr GifPixelType kSeeThrough = 0;
        GifPixelType pixel = kSeeThrough;
        if (!PutDelay(std::min(rest, kMaxDelayCs), kSeeThrough) ||
            EGifPutImageDesc(gif_.get(), 0, 0, 1, 1, false, nullptr) == GIF_ERROR ||
            EGifPutLine(gif_.get(), &pixel, 1) == GIF_ERROR) {
            Fail("a frame could not be written");
            return;
        }
    }
}

bool GifMovie::PutDelay(int delay_cs, int transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay_cs;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) {
        Fail("a frame's delay could not be written");
        return false;
    }
    return true;
}

const result::Result<void>& GifMovie::Finish(int64_t end_ms) {
    if (!gif_ || finished_) {
        return status_;
    }
    finished_ = true;
    WritePending(end_ms);
    int error = 0;
    const int result = EGifCloseFile(gif_.release(), &error);
    if (result == GIF_ERROR && status_) {
        status_ = result::Fail(path_.string() +
                               ": the file could not be completed: " + GifErrorString(error));
    }
    if (status_) {
        status_ = file_->Commit();
    }
    file_.reset();  // an incomplete movie goes with its temporary file
    return status_;
}

}  // namespace host
