#include "support/MemAlloc.h"

#include <sys/mman.h>

#include <cstdio>

#include "support/LogFile.h"

void OutOfMemory(size_t bytes) {
  LogAndEcho(SystemLog, stderr, "Failed to allocate %u bytes!", static_cast<unsigned>(bytes));
  throw "Out of Memory!";
}

uint8_t* AllocateLargeBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* pBlock = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pBlock == MAP_FAILED) return nullptr;
  // Fewer, larger pages make filling the block cheaper; without them it still works.
  madvise(pBlock, bytes, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(pBlock);
}

void FreeLargeBlock(uint8_t* pBlock, size_t bytes) {
  if (pBlock != nullptr) munmap(pBlock, bytes);
}
