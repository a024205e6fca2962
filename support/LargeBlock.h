// Large blocks for bulk data, outside the small-object pool and the heap. Private to
// the library: the public headers reach none of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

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

// The bytes of a buffer that is filled whole and kept (a window on a file): a mapping
// of its own backed by huge pages, so that filling it faults in a few large pages
// rather than hundreds of small ones, each of which costs as much as copying several.
// Its size is best a multiple of a huge page (2 MiB), which it takes in any case; a
// buffer below 1 MiB comes from the heap. Not set to zero.
class CHugeBytes {
 public:
  CHugeBytes() = default;
  explicit CHugeBytes(size_t size);
  ~CHugeBytes() { Free(); }
  CHugeBytes(CHugeBytes&& other) noexcept
      : m_pData(std::exchange(other.m_pData, nullptr)), m_Mapped(std::exchange(other.m_Mapped, 0)) {}
  CHugeBytes& operator=(CHugeBytes&& other) noexcept {
    if (this != &other) {
      Free();
      m_pData = std::exchange(other.m_pData, nullptr);
      m_Mapped = std::exchange(other.m_Mapped, 0);
    }
    return *this;
  }
  CHugeBytes(const CHugeBytes&) = delete;
  CHugeBytes& operator=(const CHugeBytes&) = delete;

  char* get() const { return m_pData; }

 private:
  void Free();

  char* m_pData = nullptr;
  size_t m_Mapped = 0;  // the mapping's size; 0 for the heap's
};
