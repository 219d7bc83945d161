// The output file appears whole or not at all: a temporary file beside it,
// renamed into place once every byte is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "picture_import/picture_import.hpp"

namespace picture_import {

Result<void> WriteFileAtomically(const std::filesystem::path& path,
                                 std::span<const std::uint8_t> bytes) {
    const std::filesystem::path directory =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    std::string temp = (directory / name).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        return Fail(path.string() + ": " + std::strerror(errno));
    }
    auto fail = [&](int error) {
        close(fd);
        unlink(temp.c_str());
        return Fail(path.string() + ": " + std::strerror(error));
    };
    // mkstemp makes the file private; give it the mode a plain creation would.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        return fail(errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        return Fail(path.string() + ": " + std::strerror(error));
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        return Fail(path.string() + ": " + std::strerror(error));
    }
    return {};
}

}  // namespace picture_import
