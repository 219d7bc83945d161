// Every reader at its real caps, held to the memory budget. The fuzzing
// build's readers keep their caps at a 256th, where no small file can
// claim a picture whose decoding would be costly; these are built at the
// real ones (affine_picture_import_real_caps), and small files claiming
// the largest pictures are exactly what they get. The first byte picks the
// reader and the extent the converter asks for (the screen, or its
// top-left part); the rest goes behind the format's signature. What must
// hold: the heap the reader takes at its peak, counted from every
// allocation and release the sanitizer sees (the decoders' threads
// included), together with the file, stays within what the budget leaves
// beside the process itself; a refusal says why. Any failed check aborts.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "picture_import/picture_import.hpp"

static_assert(picture_import::kCapShift == 0, "this target holds the real caps to the budget");

namespace {

std::atomic<long long> heap_now{0};
std::atomic<long long> heap_peak{0};

void OnMalloc(const volatile void*, size_t size) {
    const long long now =
        heap_now.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long peak = heap_peak.load();
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
    }
}

void OnFree(const volatile void* pointer) {
    heap_now.fetch_sub(
        static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer))));
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_budget: %s (heap peak %lld bytes)\n", what, heap_peak.load());
        std::abort();
    }
}

// The signatures the readers are told by, as KindOf tells them; a WebP's
// and a HEIF file's need their size fields from the data, as the reader
// targets frame them.
std::vector<std::uint8_t> Framed(int format, const uint8_t* data, size_t size) {
    std::vector<std::uint8_t> bytes;
    auto append = [&](const uint8_t* from, size_t n) { bytes.insert(bytes.end(), from, from + n); };
    const size_t head = std::min<size_t>(size, 4);
    switch (format) {
        case 0:
            bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            break;
        case 1:
            bytes = {0xFF, 0xD8, 0xFF};
            break;
        case 2:
            bytes = {'G', 'I', 'F', '8', '9', 'a'};
            break;
        case 3:
            bytes = {'R', 'I', 'F', 'F'};
            append(data, head);
            bytes.resize(8, 0);
            bytes.insert(bytes.end(), {'W', 'E', 'B', 'P'});
            append(data + head, size - head);
            return bytes;
        case 4:
            append(data, head);
            bytes.resize(4, 0);
            bytes.insert(bytes.end(), {'f', 't', 'y', 'p'});
            append(data + head, size - head);
            return bytes;
        default:
            bytes = {'P', static_cast<std::uint8_t>('1' + format % 6)};
            break;
    }
    append(data, size);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int format = data[0] % 11;  // PNG, JPEG, GIF, WebP, HEIF, netpbm P1 to P6
    const auto extent =
        data[0] / 11 % 2 == 0 ? picture_import::Extent::Screen : picture_import::Extent::TopLeft;
    const std::vector<std::uint8_t> file = Framed(format, data + 1, size - 1);
    // The process's own share of the budget: what the readers leave it.
    constexpr long long kProcessBytes = 16LL << 20;
    heap_peak.store(heap_now.load());
    const long long before = heap_now.load();
    {
        const picture_import::Result<picture_import::Image> read =
            picture_import::DecodeImage(file, extent);
        Check(read.Ok() || !read.Error().empty(), "a refusal without a reason");
    }
    const long long taken = heap_peak.load() - before;
    Check(taken + static_cast<long long>(file.size()) <=
              picture_import::kMemoryBudgetBytes - kProcessBytes,
          "a reader passed the memory budget");
    return 0;
}
