// The ceiling is the soft limit of the address space (RLIMIT_AS): what is
// mapped now, from /proc/self/statm, and the budget on top; the limit as it
// was comes back when the decode is over.
#include "picture_import/readers/memory_ceiling.hpp"

#include <unistd.h>

#include <cstdio>

#include "picture_import/picture_import.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define AFFINE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AFFINE_ADDRESS_SANITIZER 1
#endif
#endif

namespace picture_import {

#if !defined(AFFINE_ADDRESS_SANITIZER)
namespace {

// A decoder's thread: its stack, and the arena glibc's allocator maps for
// it (64 MB, taken whole from the address space though barely used).
constexpr unsigned long long kDecoderRoom = 80ULL << 20;

// Bytes of address space mapped now; 0 when it cannot be told.
unsigned long long MappedBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return 0;
    }
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    return read ? pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace
#endif

MemoryCeiling::MemoryCeiling() {
#if !defined(AFFINE_ADDRESS_SANITIZER)
    const unsigned long long mapped = MappedBytes();
    if (mapped == 0 || getrlimit(RLIMIT_AS, &saved_) != 0) {
        return;
    }
    const unsigned long long ceiling =
        mapped + static_cast<unsigned long long>(kMemoryBudgetBytes) + kDecoderRoom;
    if (saved_.rlim_cur != RLIM_INFINITY && saved_.rlim_cur <= ceiling) {
        return;  // already as low: left as it is
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(ceiling);
    lowered_ = setrlimit(RLIMIT_AS, &lowered) == 0;
#endif
}

MemoryCeiling::~MemoryCeiling() {
    if (lowered_) {
        setrlimit(RLIMIT_AS, &saved_);
    }
}

}  // namespace picture_import
