// A disk that takes its time, for tests of a window whose picture comes
// slowly: preloaded (LD_PRELOAD), every read of a file named my.pcx waits
// AFFINE_SLOW_READ_MS milliseconds first. Everything else reads as ever.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsPicture(int fd) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) {
        return false;
    }
    target[n] = '\0';
    const char* name = std::strrchr(target, '/');
    return name != nullptr && std::strcmp(name + 1, "my.pcx") == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    static const long wait_ms = [] {
        const char* ms = std::getenv("AFFINE_SLOW_READ_MS");
        return ms != nullptr ? std::atol(ms) : 0L;
    }();
    if (wait_ms > 0 && IsPicture(fd)) {
        const timespec wait{wait_ms / 1000, wait_ms % 1000 * 1000000};
        nanosleep(&wait, nullptr);
    }
    return real(fd, buffer, count);
}
