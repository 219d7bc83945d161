// Files as the hosts read them: a picture file (picture_import::ReadFileBytes,
// what --picture, a drop and the converter read) and a key script file
// (host::headless::ReadScript). The first byte picks what stands at the
// name: the rest of the bytes as a file, that file grown sparse to a size
// the next bytes give (beyond the memory budget too), a folder, a FIFO, a
// device, a symlink to the file, to a device, or to nothing. What must
// hold: nothing waits (a FIFO is refused at once); a regular file gives
// exactly the bytes its kind can need, read from its start, and a script
// file its whole text; everything else is refused with the words that say
// what it is. Any failed check aborts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/headless/command_line.hpp"
#include "host/key_script.hpp"
#include "picture_import/picture_import.hpp"

namespace {

namespace fs = std::filesystem;

std::string directory;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_files: %s\n", what);
        std::abort();
    }
}

bool Says(const std::string& text, const char* words) {
    return text.find(words) != std::string::npos;
}

void RemoveDirectory() {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}

// Whether bytes read from the start of a file are what it holds: the
// content written, then the zeros of its sparse part. Compared in blocks
// by memcmp, as a file grown sparse can give hundreds of megabytes, which
// a loop over each byte (every comparison traced for the fuzzer) would
// take seconds over.
bool SameAsFile(std::span<const uint8_t> bytes, const std::vector<uint8_t>& content) {
    static const std::vector<uint8_t> zeros(1 << 16, 0);
    const size_t written = std::min(bytes.size(), content.size());
    if (written > 0 && std::memcmp(bytes.data(), content.data(), written) != 0) {
        return false;
    }
    for (size_t at = written; at < bytes.size(); at += zeros.size()) {
        const size_t n = std::min(zeros.size(), bytes.size() - at);
        if (std::memcmp(bytes.data() + at, zeros.data(), n) != 0) {
            return false;
        }
    }
    return true;
}

// How much of a file of size bytes whose first block is first a reader can
// need, worked out here on its own.
uint64_t Needed(const std::vector<uint8_t>& first, uint64_t size) {
    switch (picture_import::KindOf(first)) {
        case picture_import::PictureKind::Unknown:
            return first.size();
        case picture_import::PictureKind::Pcx:
            return std::min<uint64_t>(size, picture_import::kMostPcxBytesRead);
        case picture_import::PictureKind::Webp: {
            uint64_t riff = 0;
            for (int i = 0; i < 4; ++i) {
                riff |= static_cast<uint64_t>(first[4 + i]) << (8 * i);
            }
            return std::min<uint64_t>(size, riff + 8);
        }
        default:
            return size;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/affine-fuzz-files-XXXXXX";
    Check(::mkdtemp(templ.data()) != nullptr, "mkdtemp failed");
    directory = templ;
    std::atexit(RemoveDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    const int kind = data[0] % 8;
    // Sparse sizes reach a few times the budget: 0 to 4 times it, in steps.
    const uint64_t grown = static_cast<uint64_t>(data[1] | data[2] << 8) *
                           static_cast<uint64_t>(picture_import::kMemoryBudgetBytes) / 16384;
    const std::vector<uint8_t> content(data + 3, data + size);
    RemoveDirectory();
    Check(fs::create_directory(directory), "cannot make the folder");
    const fs::path path = fs::path(directory) / "x";
    const fs::path file = fs::path(directory) / "file";
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Check(fd >= 0 && ::write(fd, content.data(), content.size()) ==
                             static_cast<ssize_t>(content.size()),
              "cannot write the file");
        if (kind == 1 && grown > content.size()) {
            Check(::ftruncate(fd, static_cast<off_t>(grown)) == 0, "cannot grow the file");
        }
        ::close(fd);
    }
    uint64_t file_size = fs::file_size(file);
    bool regular = true;
    const char* refusal = nullptr;  // what a refusal of no file must say
    switch (kind) {
        case 0:
        case 1:
            fs::rename(file, path);
            break;
        case 2:
            fs::create_directory(path);
            regular = false;
            refusal = "irectory";  // "Is a directory", "a directory, not ..."
            break;
        case 3:
            Check(::mkfifo(path.c_str(), 0600) == 0, "cannot make a FIFO");
            regular = false;
            refusal = "a FIFO";
            break;
        case 4:
            fs::create_symlink("/dev/zero", path);
            regular = false;
            refusal = "a device";
            break;
        case 5:
            fs::create_symlink(file, path);
            break;
        case 6:
            fs::create_symlink(fs::path(directory) / "nowhere", path);
            regular = false;
            refusal = "No such file";
            break;
        default:
            regular = false;
            refusal = "No such file";  // nothing there at all
            break;
    }

    const picture_import::Result<std::vector<uint8_t>> bytes = picture_import::ReadFileBytes(path);
    const result::Result<std::string> script = host::headless::ReadScript(path.string());
    if (!regular) {
        Check(!bytes && Says(bytes.Error(), refusal), "a picture file that is none was read");
        Check(!script && Says(script.Error(), refusal), "a script file that is none was read");
        return 0;
    }
    std::vector<uint8_t> first(
        content.begin(),
        content.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(content.size(), 65536)));
    first.resize(static_cast<size_t>(std::min<uint64_t>(file_size, 65536)), 0);
    const uint64_t needed = Needed(first, file_size);
    if (needed > static_cast<uint64_t>(picture_import::kMemoryBudgetBytes)) {
        Check(!bytes && Says(bytes.Error(), "the file is too large"),
              "a file beyond the budget was read");
    } else {
        Check(bytes.Ok(), "a regular file within the budget was refused");
        Check(bytes->size() == needed, "another length than the kind needs");
        Check(SameAsFile(*bytes, content), "a byte differs from the file's");
    }
    if (file_size > host::kMaxScriptBytes) {
        Check(!script && Says(script.Error(), "longer than"), "an overlong script was read");
    } else {
        Check(script.Ok(), "a script file was refused");
        Check(script->size() == file_size, "the script is not the whole file");
        Check(
            SameAsFile(std::span(reinterpret_cast<const uint8_t*>(script->data()), script->size()),
                       content),
            "the script differs from the file");
    }
    return 0;
}
