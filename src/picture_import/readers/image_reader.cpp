// Reading the input picture: the whole file into memory, its kind from the
// first bytes, then the reader of that kind.
#include <fcntl.h>
#include <libheif/heif.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "picture_import/readers/picture_builder.hpp"

namespace picture_import {

namespace {

// libheif's own test, on the first bytes that hold the file type box.
bool IsHeif(std::span<const std::uint8_t> bytes) {
    return heif_check_filetype(bytes.data(), static_cast<int>(std::min<std::size_t>(
                                                 bytes.size(), 256))) != heif_filetype_no;
}

}  // namespace

Extent ExtentFor(const ConvertOptions& options) {
    return options.FitScale ? Extent::Screen : Extent::TopLeft;
}

PictureKind KindOf(std::span<const std::uint8_t> bytes) {
    return KindFrom(bytes, IsHeif);
}

Result<Image> DecodeImage(std::span<const std::uint8_t> bytes, Extent extent) {
    if (bytes.empty()) {
        return Fail(kEmptyFile);
    }
    switch (KindOf(bytes)) {
        case PictureKind::Png:
            return DecodePng(bytes, extent);
        case PictureKind::Jpeg:
            return DecodeJpeg(bytes, extent);
        case PictureKind::Gif:
            return DecodeGif(bytes, extent);
        case PictureKind::Webp:
            return DecodeWebp(bytes, extent);
        case PictureKind::Heif:
            return DecodeHeif(bytes, extent);
        case PictureKind::Netpbm:
            return DecodeNetpbm(bytes, extent);
        case PictureKind::Pcx:
            return Fail("a PCX file, which the program shows as it is: nothing to convert");
        case PictureKind::Unknown:
            break;
    }
    return Fail(kNotAPicture);
}

namespace {

// Larger than any picture file worth converting; a file beyond it is
// refused before it is read.
constexpr off_t kMaxFileBytes = off_t{1} << 31;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

// Only a regular file is read: a FIFO would wait for a writer and a device
// could give bytes for ever. The open does not block (a FIFO opened for
// reading waits otherwise), and the file's size and time, taken before and
// after, tell a file that changed while it was read.
Result<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return Fail(std::strerror(errno));
    }
    std::string error;
    struct stat before {};
    if (fstat(fd, &before) != 0) {
        error = std::strerror(errno);
    } else if (S_ISDIR(before.st_mode)) {
        error = std::strerror(EISDIR);
    } else if (!S_ISREG(before.st_mode)) {
        error = S_ISFIFO(before.st_mode) ? "a FIFO, not a picture file"
                                         : "a device, not a picture file";
    } else if (before.st_size > kMaxFileBytes) {
        error = "the file is too large (more than 2 GiB)";
    }
    if (!error.empty()) {
        close(fd);
        return Fail(error);
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(before.st_size));
    std::uint8_t block[65536];
    bool whole = true;  // false: stopped at the first bytes of no picture
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = std::strerror(errno);
            break;
        }
        if (n == 0) {
            break;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(before.st_size)) {
            error = "the file changed while it was read";
            break;
        }
        bytes.insert(bytes.end(), block, block + n);
        // The kind is told from the first bytes: a file that is no picture
        // (a film, say) is not read on to its end to be refused.
        if (bytes.size() == static_cast<std::size_t>(n) && n >= 256 &&
            KindOf(bytes) == PictureKind::Unknown) {
            whole = false;
            break;
        }
    }
    struct stat after {};
    if (error.empty() && (fstat(fd, &after) != 0 || !SameFile(before, after) ||
                          (whole && bytes.size() != static_cast<std::size_t>(before.st_size)))) {
        error = "the file changed while it was read";
    }
    close(fd);
    if (!error.empty()) {
        return Fail(error);
    }
    return bytes;
}

Result<Image> ReadImage(const std::filesystem::path& path, Extent extent) {
    const Result<std::vector<std::uint8_t>> file = ReadFileBytes(path);
    if (!file) {
        return Fail(file.Error());
    }
    return DecodeImage(*file, extent);
}

Result<std::vector<std::uint8_t>> MakePcx(std::span<const std::uint8_t> bytes,
                                          const ConvertOptions& options, bool pcx_as_is) {
    if (pcx_as_is && KindOf(bytes) == PictureKind::Pcx) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    const Result<Image> read = DecodeImage(bytes, ExtentFor(options));
    if (!read) {
        return Fail(read.Error());
    }
    return ConvertToPcx(*read, options);
}

Result<std::vector<std::uint8_t>> ReadAsPcx(const std::filesystem::path& path,
                                            const ConvertOptions& options, bool pcx_as_is) {
    Result<std::vector<std::uint8_t>> file = ReadFileBytes(path);
    if (!file || (pcx_as_is && KindOf(*file) == PictureKind::Pcx)) {
        return file;
    }
    return MakePcx(*file, options, pcx_as_is);
}

}  // namespace picture_import
