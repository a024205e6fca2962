#include "support/Pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ESM_POOL_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ESM_POOL_CHECKED 1
#endif

#if defined(ESM_POOL_CHECKED)
// Under AddressSanitizer every block is its own heap block, so that it is checked.
void* PoolAllocate(size_t bytes) { return std::malloc(bytes != 0 ? bytes : 1); }
void PoolFree(void* pBlock, size_t) { std::free(pBlock); }
#else
namespace {
constexpr size_t GRAIN = 16;
constexpr size_t MAX_POOLED = 256;
constexpr size_t CLASSES = MAX_POOLED / GRAIN;
constexpr size_t CHUNK = size_t{4} << 20;
constexpr size_t HUGE_PAGE = size_t{2} << 20;

struct CFreeBlock {
  CFreeBlock* pNext;
};

CFreeBlock* s_FreeLists[CLASSES];
uint8_t* s_pCursor = nullptr;
uint8_t* s_pEnd = nullptr;

// A new chunk on a huge-page boundary, so that the system can back it with few
// large pages: touching many small blocks then costs few page faults.
bool NewChunk() {
  void* pMapping = mmap(nullptr, CHUNK + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pMapping == MAP_FAILED) return false;
  uint8_t* pStart = static_cast<uint8_t*>(pMapping);
  uint8_t* pAligned =
      reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pStart) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1));
  if (pAligned > pStart) munmap(pStart, static_cast<size_t>(pAligned - pStart));
  uint8_t* pTail = pAligned + CHUNK;
  const size_t tail = static_cast<size_t>(pStart + CHUNK + HUGE_PAGE - pTail);
  if (tail > 0) munmap(pTail, tail);
  madvise(pAligned, CHUNK, MADV_HUGEPAGE);
  s_pCursor = pAligned;
  s_pEnd = pAligned + CHUNK;
  return true;
}
}  // namespace

void* PoolAllocate(size_t bytes) {
  if (bytes > MAX_POOLED) return std::malloc(bytes);
  const size_t sizeClass = bytes == 0 ? 0 : (bytes - 1) / GRAIN;
  if (CFreeBlock* pBlock = s_FreeLists[sizeClass]) {
    s_FreeLists[sizeClass] = pBlock->pNext;
    return pBlock;
  }
  const size_t size = (sizeClass + 1) * GRAIN;
  if (static_cast<size_t>(s_pEnd - s_pCursor) < size && !NewChunk()) return nullptr;
  void* pBlock = s_pCursor;
  s_pCursor += size;
  return pBlock;
}

void PoolFree(void* pBlock, size_t bytes) {
  if (pBlock == nullptr) return;
  if (bytes > MAX_POOLED) {
    std::free(pBlock);
    return;
  }
  const size_t sizeClass = bytes == 0 ? 0 : (bytes - 1) / GRAIN;
  CFreeBlock* pFree = static_cast<CFreeBlock*>(pBlock);
  pFree->pNext = s_FreeLists[sizeClass];
  s_FreeLists[sizeClass] = pFree;
}
#endif
