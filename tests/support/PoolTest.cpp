// The small-object pool: blocks of every size class are aligned, disjoint and
// reused after being freed; larger sizes still work.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/Pool.h"

namespace {
struct Block {
  uint8_t* p;
  size_t size;
  uint8_t fill;
};

TEST(Pool, BlocksAreAlignedDisjointAndKeepTheirBytes) {
  std::vector<Block> blocks;
  for (size_t round = 0; round < 3000; ++round) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{100}, size_t{256},
                        size_t{257}, size_t{4000}}) {
      auto* p = static_cast<uint8_t*>(PoolAllocate(size));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
      const uint8_t fill = static_cast<uint8_t>(blocks.size() * 7 + 1);
      std::memset(p, fill, size);
      blocks.push_back({p, size, fill});
    }
  }
  // Every block still holds what was written into it: no two overlap.
  for (const Block& block : blocks) {
    for (size_t i = 0; i < block.size; ++i) ASSERT_EQ(block.p[i], block.fill);
  }
  for (const Block& block : blocks) PoolFree(block.p, block.size);
}

TEST(Pool, FreedBlocksAreReusedByTheirSizeClass) {
  void* pFirst = PoolAllocate(40);
  PoolFree(pFirst, 40);
  void* pAgain = PoolAllocate(48);  // the same class of 16 bytes
  // Under the sanitizers every block is a heap block of its own and may differ.
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(pAgain, pFirst);
#endif
  PoolFree(pAgain, 48);
  PoolFree(nullptr, 16);  // nothing happens
}
}  // namespace
