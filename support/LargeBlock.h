// Large blocks for bulk data, outside the small-object pool and the heap. Private to
// the library: the public headers reach none of it.
#pragma once
#include <cstddef>
#include <cstdint>

// A large block for bulk data (a whole file's bytes), backed by huge pages where the
// system offers them. Null when it cannot be had: the caller has a slower way that
// needs no such block. Freed with FreeLargeBlock and the same size.
uint8_t* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(uint8_t* pBlock, size_t bytes);
// Bytes of large blocks alive in the process.
int64_t LargeBlockBytesInUse();

// A fresh zero-filled mapping of `bytes` starting on a multiple of `alignment` (a
// power of two), backed by huge pages where the system offers them unless
// `hugePages` is false; null when it cannot be had. Freed with munmap.
uint8_t* MapAligned(size_t bytes, size_t alignment, bool hugePages = true);
