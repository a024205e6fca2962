// The allocation rule: every allocation of the system goes through these helpers.
// When memory runs out, "Failed to allocate %u bytes!" goes to the log and to the
// standard error stream and the text "Out of Memory!" is thrown. (Large blocks for
// bulk data are in support/LargeBlock.h.)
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
