#include "support/SharedBlock.h"

#include <mutex>
#include <vector>

#include "support/LargeBlock.h"

namespace {
struct CSharedBlock {
  uint8_t* pBytes;
  size_t Size;
  int64_t Holds;
};

// Few blocks live at once (one per loaded file), so a list searched in order is
// enough; it is touched only when a block is made or freed and when a piece takes or
// drops a hold, never per byte read.
struct CSharedBlocks {
  std::mutex Lock;
  std::vector<CSharedBlock> Blocks;

  CSharedBlock* Find(const uint8_t* pInside) {
    for (CSharedBlock& block : Blocks) {
      if (pInside >= block.pBytes && pInside < block.pBytes + block.Size) return &block;
    }
    return nullptr;
  }
};

CSharedBlocks& SharedBlocks() {
  static CSharedBlocks* s_pBlocks = new CSharedBlocks;  // outlives every static user
  return *s_pBlocks;
}
}  // namespace

uint8_t* AllocateSharedBlock(size_t bytes) {
  uint8_t* pBytes = AllocateLargeBlock(bytes);
  if (pBytes == nullptr) return nullptr;
  CSharedBlocks& blocks = SharedBlocks();
  std::lock_guard<std::mutex> guard(blocks.Lock);
  blocks.Blocks.push_back({pBytes, bytes, 1});
  return pBytes;
}

bool RetainSharedBlock(const uint8_t* pInside) {
  if (pInside == nullptr) return false;
  CSharedBlocks& blocks = SharedBlocks();
  std::lock_guard<std::mutex> guard(blocks.Lock);
  CSharedBlock* pBlock = blocks.Find(pInside);
  if (pBlock == nullptr) return false;
  ++pBlock->Holds;
  return true;
}

void ReleaseSharedBlock(const uint8_t* pInside) {
  if (pInside == nullptr) return;
  CSharedBlocks& blocks = SharedBlocks();
  CSharedBlock freed{nullptr, 0, 0};
  {
    std::lock_guard<std::mutex> guard(blocks.Lock);
    CSharedBlock* pBlock = blocks.Find(pInside);
    if (pBlock == nullptr || --pBlock->Holds > 0) return;
    freed = *pBlock;
    *pBlock = blocks.Blocks.back();
    blocks.Blocks.pop_back();
  }
  FreeLargeBlock(freed.pBytes, freed.Size);
}

size_t CountSharedBlocks() {
  CSharedBlocks& blocks = SharedBlocks();
  std::lock_guard<std::mutex> guard(blocks.Lock);
  return blocks.Blocks.size();
}
