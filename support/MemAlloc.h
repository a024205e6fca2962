// The allocation rule: every allocation of the system goes through these helpers.
// When memory runs out, "Failed to allocate %u bytes!" goes to the log and to the
// standard error stream and the text "Out of Memory!" is thrown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

[[noreturn]] void OutOfMemory(size_t bytes);

template <class T, class... Args>
T* NewObject(Args&&... args) {
  T* pObject = new (std::nothrow) T(std::forward<Args>(args)...);
  if (pObject == nullptr) OutOfMemory(sizeof(T));
  return pObject;
}

// An array of `count` elements of T (default-initialised), freed with delete[].
template <class T>
T* NewArray(size_t count) {
  T* pArray = new (std::nothrow) T[count];
  if (pArray == nullptr) OutOfMemory(count * sizeof(T));
  return pArray;
}

// A large block for bulk data (a whole file's bytes), backed by huge pages where the
// system offers them. Null when it cannot be had: the caller has a slower way that
// needs no such block. Freed with FreeLargeBlock and the same size.
uint8_t* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(uint8_t* pBlock, size_t bytes);
// Bytes of large blocks alive in the process.
int64_t LargeBlockBytesInUse();

// A fresh zero-filled mapping of `bytes` starting on a multiple of `alignment` (a
// power of two), backed by huge pages where the system offers them; null when it
// cannot be had. Freed with munmap.
uint8_t* MapAligned(size_t bytes, size_t alignment);
