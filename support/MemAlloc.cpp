#include "support/MemAlloc.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "support/LargeBlock.h"
#include "support/LogFile.h"
#include "support/PoolPoison.h"

void OutOfMemory(size_t bytes) {
  LogAndEcho(SystemLog, stderr, "Failed to allocate %u bytes!", static_cast<unsigned>(bytes));
  throw "Out of Memory!";
}

namespace {
constexpr size_t HUGE_PAGE = size_t{2} << 20;
constexpr size_t SLAB = size_t{32} << 20;
// Blocks up to this size share slabs; larger ones are mappings of their own.
constexpr size_t MAX_CARVED = size_t{4} << 20;
constexpr size_t CARVE_ALIGN = 64;

// Smaller blocks (the bytes of a plugin) are carved one after another from shared
// slabs: a mapping of their own would be too small for huge pages, and filling it
// would fault in every 4 KB page. A slab starts on a multiple of its size, so a
// block finds its slab's header by rounding its address down; the slab is unmapped
// when its last block is freed and it no longer takes new ones.
struct CSlab {
  size_t Live;  // blocks not yet freed, plus one while the slab is the current one
  uint8_t* pCursor;
};
std::mutex s_SlabLock;
CSlab* s_pCurrentSlab = nullptr;
std::atomic<int64_t> s_LargeBytes{0};

CSlab* SlabOf(const uint8_t* pBlock) {
  return reinterpret_cast<CSlab*>(reinterpret_cast<uintptr_t>(pBlock) & ~(SLAB - 1));
}

// Drops one of the slab's counts; the caller holds the lock. True when the slab is
// to be unmapped.
bool DropSlabCount(CSlab* pSlab) { return --pSlab->Live == 0; }

void UnmapSlab(CSlab* pSlab) {
  // A later mapping at the same addresses starts open.
  ESM_UNPOISON(pSlab, SLAB);
  munmap(pSlab, SLAB);
}

uint8_t* CarveBlock(size_t bytes) {
  const size_t rounded = (bytes + CARVE_ALIGN - 1) & ~(CARVE_ALIGN - 1);
  CSlab* pRetired = nullptr;
  uint8_t* pBlock = nullptr;
  {
    const std::lock_guard<std::mutex> guard(s_SlabLock);
    CSlab* pSlab = s_pCurrentSlab;
    if (pSlab == nullptr || static_cast<size_t>(reinterpret_cast<uint8_t*>(pSlab) + SLAB - pSlab->pCursor) < rounded) {
      uint8_t* pMapping = MapAligned(SLAB, SLAB);
      if (pMapping == nullptr) return nullptr;
      if (pSlab != nullptr && DropSlabCount(pSlab)) pRetired = pSlab;
      pSlab = reinterpret_cast<CSlab*>(pMapping);
      pSlab->Live = 1;
      pSlab->pCursor = pMapping + CARVE_ALIGN;
      ESM_POISON(pSlab->pCursor, SLAB - CARVE_ALIGN);  // the slab's unused tail
      s_pCurrentSlab = pSlab;
    }
    pBlock = pSlab->pCursor;
    pSlab->pCursor += rounded;
    ++pSlab->Live;
  }
  ESM_UNPOISON(pBlock, bytes);
  if (pRetired != nullptr) UnmapSlab(pRetired);
  return pBlock;
}

void FreeCarvedBlock(uint8_t* pBlock, size_t bytes) {
  // The slab may live on for other blocks: a stale pointer into this one is reported.
  ESM_POISON(pBlock, bytes);
  CSlab* pSlab = SlabOf(pBlock);
  {
    const std::lock_guard<std::mutex> guard(s_SlabLock);
    if (!DropSlabCount(pSlab)) return;
  }
  UnmapSlab(pSlab);
}
}  // namespace

uint8_t* MapAligned(size_t bytes, size_t alignment, bool hugePages) {
  void* pMapping = mmap(nullptr, bytes + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pMapping == MAP_FAILED) return nullptr;
  uint8_t* pStart = static_cast<uint8_t*>(pMapping);
  uint8_t* pAligned =
      reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pStart) + alignment - 1) & ~(alignment - 1));
  if (pAligned > pStart) munmap(pStart, static_cast<size_t>(pAligned - pStart));
  uint8_t* pTail = pAligned + bytes;
  const size_t tail = static_cast<size_t>(pStart + bytes + alignment - pTail);
  if (tail > 0) munmap(pTail, tail);
  // Fewer, larger pages make filling the block cheaper; without them it still works.
  if (hugePages) madvise(pAligned, bytes, MADV_HUGEPAGE);
  return pAligned;
}

uint8_t* AllocateLargeBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  uint8_t* pBlock =
      bytes <= MAX_CARVED ? CarveBlock(bytes) : MapAligned((bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1), HUGE_PAGE);
  if (pBlock != nullptr) s_LargeBytes += static_cast<int64_t>(bytes);
  return pBlock;
}

int64_t LargeBlockBytesInUse() { return s_LargeBytes; }

CHugeBytes::CHugeBytes(size_t size) {
  if (size >= HUGE_PAGE / 2) {
    const size_t mapped = (size + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    m_pData = reinterpret_cast<char*>(MapAligned(mapped, HUGE_PAGE));
    if (m_pData != nullptr) m_Mapped = mapped;
  }
  if (m_pData == nullptr && size > 0) m_pData = new char[size];
}

void CHugeBytes::Free() {
  if (m_Mapped > 0) {
    munmap(m_pData, m_Mapped);
  } else {
    delete[] m_pData;
  }
  m_pData = nullptr;
  m_Mapped = 0;
}

void FreeLargeBlock(uint8_t* pBlock, size_t bytes) {
  if (pBlock == nullptr) return;
  s_LargeBytes -= static_cast<int64_t>(bytes);
  if (bytes <= MAX_CARVED) {
    FreeCarvedBlock(pBlock, bytes);
    return;
  }
  munmap(pBlock, (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1));
}
