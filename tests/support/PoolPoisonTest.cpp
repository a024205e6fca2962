// In an AddressSanitizer build the pool and the slabs of large blocks poison every
// byte they hold and have not handed out, so that a stale pointer to a pooled object or
// into a freed file's bytes is reported as it would be for a heap block. Skipped in
// other builds; the pool's cases also when the build puts another allocator behind the
// pool's functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/LargeBlock.h"
#include "support/Pool.h"
#include "support/PoolPoison.h"

namespace {
#if defined(ESM_POISONING)
bool IsPoisoned(const uint8_t* pByte) { return __asan_address_is_poisoned(pByte) != 0; }
#endif

#define ESM_SKIP_UNLESS_POISONED_POOL()                                             \
  do {                                                                              \
    if (std::string(PoolAllocatorName()) != "pool") GTEST_SKIP() << "not the pool"; \
  } while (false)

TEST(PoolPoison, HandedOutBytesAreOpenSlackAndFreedBlocksArePoisoned) {
#if !defined(ESM_POISONING)
  GTEST_SKIP() << "an AddressSanitizer build only";
#else
  ESM_SKIP_UNLESS_POISONED_POOL();
  // Sizes at and off the 8-byte granules of the sanitizer and the 16-byte classes.
  for (const size_t size : {size_t{1}, size_t{8}, size_t{20}, size_t{33}, size_t{100}, size_t{250}, size_t{256}}) {
    SCOPED_TRACE(size);
    const size_t blockBytes = (size + 15) / 16 * 16;
    // Twice: a block carved from a chunk, then the same block again from its free list.
    for (int round = 0; round < 2; ++round) {
      auto* p = static_cast<uint8_t*>(PoolAllocate(size));
      ASSERT_NE(p, nullptr);
      for (size_t i = 0; i < size; ++i) ASSERT_FALSE(IsPoisoned(p + i)) << i;
      // The slack of the size class, past the bytes asked for.
      for (size_t i = size; i < blockBytes; ++i) ASSERT_TRUE(IsPoisoned(p + i)) << i;
      PoolFree(p, size);
      for (size_t i = 0; i < blockBytes; ++i) ASSERT_TRUE(IsPoisoned(p + i)) << i;
    }
  }
#endif
}

// A file's bytes are carved from shared slabs: a freed file's bytes are poisoned while
// the slab lives on for others.
TEST(PoolPoison, FreedLargeBlockInALiveSlabIsPoisoned) {
#if !defined(ESM_POISONING)
  GTEST_SKIP() << "an AddressSanitizer build only";
#else
  uint8_t* pFreed = AllocateLargeBlock(1000);
  uint8_t* pKept = AllocateLargeBlock(1000);
  ASSERT_NE(pFreed, nullptr);
  ASSERT_NE(pKept, nullptr);
  EXPECT_FALSE(IsPoisoned(pFreed + 999));
  EXPECT_TRUE(IsPoisoned(pKept + 1000));  // the slab's tail past the newest block
  FreeLargeBlock(pFreed, 1000);
  EXPECT_TRUE(IsPoisoned(pFreed));
  EXPECT_TRUE(IsPoisoned(pFreed + 999));
  EXPECT_FALSE(IsPoisoned(pKept));
  EXPECT_FALSE(IsPoisoned(pKept + 999));
  FreeLargeBlock(pKept, 1000);
#endif
}

// The pooled object's first bytes are where a class keeps its table pointer: a read
// there after the free is what a call through a stale record pointer does.
TEST(PoolPoisonDeathTest, ReadingAFreedBlockIsReported) {
#if !defined(ESM_POISONING)
  GTEST_SKIP() << "an AddressSanitizer build only";
#else
  ESM_SKIP_UNLESS_POISONED_POOL();
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile uint64_t*>(PoolAllocate(48));
        p[0] = 1;
        PoolFree(const_cast<uint64_t*>(p), 48);
        std::fprintf(stderr, "%llu\n", static_cast<unsigned long long>(p[0]));
      },
      "use-after-poison");
#endif
}
}  // namespace
