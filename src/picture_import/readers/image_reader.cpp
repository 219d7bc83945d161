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

// How much of a file of size bytes a picture of the kind that first shows
// can need.
std::uint64_t NeededBytes(std::span<const std::uint8_t> first, std::uint64_t size) {
    switch (KindOf(first)) {
        case PictureKind::Unknown:
            return first.size();
        case PictureKind::Pcx:
            return std::min<std::uint64_t>(size, kMostPcxBytesRead);
        case PictureKind::Webp: {
            // The RIFF chunk's size, little-endian after its name, counts
            // what follows it.
            const std::uint64_t riff = first[4] | first[5] << 8 | first[6] << 16 |
                                       static_cast<std::uint64_t>(first[7]) << 24;
            return std::min<std::uint64_t>(size, riff + 8);
        }
        default:
            return size;
    }
}

// Reads count bytes at offset (fewer only at the end of the file).
bool ReadAt(int fd, std::uint8_t* out, std::size_t count, off_t offset, std::size_t& got) {
    got = 0;
    while (got < count) {
        const ssize_t n = pread(fd, out + got, count - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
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
    struct FdCloser {
        int Fd;
        ~FdCloser() { close(Fd); }
    } closer{fd};
    struct stat before {};
    if (fstat(fd, &before) != 0) {
        return Fail(std::strerror(errno));
    }
    if (S_ISDIR(before.st_mode)) {
        return Fail(std::strerror(EISDIR));
    }
    if (!S_ISREG(before.st_mode)) {
        return Fail(S_ISFIFO(before.st_mode) ? "a FIFO, not a picture file"
                                             : "a device, not a picture file");
    }
    if (before.st_size > kMaxFileBytes) {
        return Fail("the file is too large (more than 2 GiB)");
    }
    const auto size = static_cast<std::uint64_t>(before.st_size);
    constexpr std::size_t kFirstBlock = 65536;
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, kFirstBlock)));
    std::size_t got = 0;
    if (!ReadAt(fd, bytes.data(), bytes.size(), 0, got)) {
        return Fail(std::strerror(errno));
    }
    if (got != bytes.size()) {
        return Fail("the file changed while it was read");
    }
    const std::uint64_t needed = NeededBytes(bytes, size);
    // The file is held in memory while it is decoded.
    if (needed > static_cast<std::uint64_t>(kMemoryBudgetBytes)) {
        return Fail("the file is too large: " + InMegabytes(static_cast<long long>(needed)) +
                    ", more than the memory this program takes (" +
                    std::to_string(kMemoryBudgetBytes >> 20) + " MB)");
    }
    if (needed > bytes.size()) {
        const std::size_t start = bytes.size();
        bytes.resize(static_cast<std::size_t>(needed));
        if (!ReadAt(fd, bytes.data() + start, bytes.size() - start, static_cast<off_t>(start),
                    got)) {
            return Fail(std::strerror(errno));
        }
        if (got != bytes.size() - start) {
            return Fail("the file changed while it was read");
        }
    } else {
        bytes.resize(static_cast<std::size_t>(needed));
    }
    struct stat after {};
    if (fstat(fd, &after) != 0 || !SameFile(before, after)) {
        return Fail("the file changed while it was read");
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
