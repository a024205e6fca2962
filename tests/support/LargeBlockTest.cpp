// Large blocks: small ones share slabs, large ones are mappings of their own. Every
// block keeps its bytes whatever is freed around it, and nothing stays mapped once
// every block is freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/LargeBlock.h"

// The sanitizers map memory of their own as a program runs.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ESM_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ESM_SANITIZED_BUILD 1
#endif
#endif

namespace {
size_t CountMappings() {
  std::ifstream maps("/proc/self/maps");
  size_t count = 0;
  for (std::string line; std::getline(maps, line);) ++count;
  return count;
}

struct Block {
  uint8_t* p;
  size_t size;
  uint8_t fill;
};

bool Keeps(const Block& block) {
  return std::all_of(block.p, block.p + block.size, [&](uint8_t b) { return b == block.fill; });
}

// Sizes around the limit between carved and mapped blocks, and enough of them to
// fill several slabs.
// `kinds` limits the sizes to the first ones (the threads carve small blocks only).
std::vector<Block> AllocateMany(uint32_t seed, size_t kinds = 10) {
  const size_t sizes[] = {
      1, 63, 64, 65, 4096, 300000, (size_t{4} << 20) - 1, size_t{4} << 20, (size_t{4} << 20) + 1, size_t{9} << 20};
  std::mt19937 random(seed);
  std::vector<Block> blocks;
  for (int i = 0; i < 60; ++i) {
    const size_t size = sizes[random() % std::min(kinds, std::size(sizes))];
    Block block{AllocateLargeBlock(size), size, static_cast<uint8_t>(random())};
    EXPECT_NE(block.p, nullptr);
    if (block.p == nullptr) continue;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.p) % 64, 0u);
    std::fill(block.p, block.p + size, block.fill);
    blocks.push_back(block);
  }
  return blocks;
}

TEST(LargeBlock, BlocksKeepTheirBytesAndAreAllUnmappedWhenFreed) {
  const size_t before = CountMappings();
  std::vector<Block> blocks = AllocateMany(7);
  // Free every other block first: slabs still hold live neighbours.
  for (size_t i = 0; i < blocks.size(); i += 2) FreeLargeBlock(blocks[i].p, blocks[i].size);
  for (size_t i = 1; i < blocks.size(); i += 2) EXPECT_TRUE(Keeps(blocks[i])) << "block " << i;
  for (size_t i = 1; i < blocks.size(); i += 2) FreeLargeBlock(blocks[i].p, blocks[i].size);
    // The slab still taking blocks may stay; nothing else does.
#if !defined(ESM_SANITIZED_BUILD)
  EXPECT_LE(CountMappings(), before + 1);
#else
  (void)before;
#endif
  EXPECT_EQ(AllocateLargeBlock(0), nullptr);
}

// Threads' own stacks and heaps stay mapped after they end, so only the bytes are
// checked here (the thread sanitizer build checks the locking).
TEST(LargeBlock, ThreadsCarveAndFreeAtOnce) {
  std::vector<std::thread> threads;
  std::vector<char> kept(4, 0);
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([t, &kept] {
      bool ok = true;
      for (int round = 0; round < 3; ++round) {
        std::vector<Block> blocks = AllocateMany(t * 10 + static_cast<uint32_t>(round), 6);
        for (const Block& block : blocks) ok = ok && Keeps(block);
        for (const Block& block : blocks) FreeLargeBlock(block.p, block.size);
      }
      kept[t] = ok ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(kept, std::vector<char>(4, 1));
}
}  // namespace
