// The small-object pool: blocks of every size class are aligned, disjoint and
// reused after being freed, also when one thread makes them and another frees them;
// larger sizes still work.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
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
    for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{100}, size_t{256}, size_t{257},
                        size_t{4000}}) {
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
  // Another allocator behind the pool's functions may hand out another block.
  if (std::string(PoolAllocatorName()) == "pool") {
    EXPECT_EQ(pAgain, pFirst);
  }
  PoolFree(pAgain, 48);
  PoolFree(nullptr, 16);  // nothing happens
}

int64_t ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

// A worker makes the objects (a file loaded on a thread of its own), this thread
// frees them, again and again: the worker must get the freed blocks back instead of
// taking fresh memory each round, or memory grows without end.
TEST(Pool, BlocksMadeOnOneThreadAndFreedOnAnotherAreReused) {
  constexpr size_t COUNT = 200000;
  constexpr size_t SIZE = 64;
  std::vector<void*> blocks(COUNT);
  [[maybe_unused]] int64_t afterFirst = 0;  // not read in the sanitizer builds
  for (int round = 0; round < 10; ++round) {
    std::thread worker([&] {
      for (size_t i = 0; i < COUNT; ++i) {
        blocks[i] = PoolAllocate(SIZE);
        std::memset(blocks[i], round, SIZE);
      }
    });
    worker.join();
    for (void* pBlock : blocks) {
      ASSERT_EQ(*static_cast<uint8_t*>(pBlock), static_cast<uint8_t>(round));
      PoolFree(pBlock, SIZE);
    }
    if (round == 0) afterFirst = ResidentKilobytes();
  }
  // Each round touches 12.5 MB; ten rounds of fresh memory would add 110 MB.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LT(ResidentKilobytes() - afterFirst, 3 * int64_t{COUNT * SIZE / 1024});
#endif
}
}  // namespace
