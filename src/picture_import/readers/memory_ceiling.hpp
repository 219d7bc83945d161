// The memory budget as a ceiling the system keeps while a picture is
// decoded. Each reader works out beforehand what its decoder will hold
// (PictureBuilder::Afford), but some decoders take more than a header can
// tell: libwebp sizes its tables for a lossless picture's prefix codes by
// a count deep in the coded data, hundreds of megabytes for a file of a
// hundred bytes. While a MemoryCeiling lives, the process's address space
// may grow by the budget and a little room for the decoder's own (a
// thread's stack and its allocator's arena) and no more: an allocation
// beyond it fails, and the decoder gives up, as it does when memory runs
// out. Under the address sanitizer, whose shadow takes the address space
// a ceiling would measure, it does nothing (the fuzz targets keep single
// allocations to the budget through the sanitizer's own options).
#pragma once

#include <sys/resource.h>

namespace picture_import {

class MemoryCeiling {
  public:
    MemoryCeiling();
    ~MemoryCeiling();
    MemoryCeiling(const MemoryCeiling&) = delete;
    MemoryCeiling& operator=(const MemoryCeiling&) = delete;

  private:
    rlimit saved_{};
    bool lowered_ = false;
};

}  // namespace picture_import
