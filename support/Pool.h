// The small-object pool. Records, subrecords and their texts are many and small:
// they come from large chunks in size classes of 16 bytes (up to 256) instead of
// one heap block each, and a freed block waits on its class's free list for the next
// allocation of that class. Larger sizes go to the heap. Each thread allocates from
// chunks and lists of its own, so separate threads need no lock; a block may be
// freed by any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "support/MemAlloc.h"

// A block of at least `bytes` bytes, aligned to 16; null when memory runs out.
void* PoolAllocate(size_t bytes);
// Returns a block; `bytes` is the size it was allocated with.
void PoolFree(void* pBlock, size_t bytes);
// Bytes of pooled blocks this thread took less those it gave back (0 in builds where
// every block is a heap block of its own): how much a load costs, for tests.
int64_t PoolBytesInUse();
// What stands behind these functions in this build: "pool", "system" or "mimalloc"
// (CMake's ESM_ALLOCATOR).
const char* PoolAllocatorName();

// Class-level allocation through the pool, with the allocation-failure rule.
#define ESM_POOLED_CLASS                                                                                  \
  static void* operator new(size_t bytes) {                                                               \
    void* pBlock = PoolAllocate(bytes);                                                                   \
    if (pBlock == nullptr) OutOfMemory(bytes);                                                            \
    return pBlock;                                                                                        \
  }                                                                                                       \
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return PoolAllocate(bytes); } \
  static void operator delete(void* pBlock, size_t bytes) noexcept { PoolFree(pBlock, bytes); }           \
  static void operator delete(void* pBlock, size_t bytes, const std::nothrow_t&) noexcept { PoolFree(pBlock, bytes); }
