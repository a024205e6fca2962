// What a load costs in memory, on the inputs that cost the most per byte: every byte
// the load allocates (the file's bytes, pooled objects, heap blocks) is bounded by a
// fixed multiple of the file's size, and the multiple does not grow with the input.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "MasterWriter.h"
#include "esm/core/EsmFile.h"
#include "support/LargeBlock.h"
#include "support/Pool.h"

namespace {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ESM_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ESM_SANITIZED_HEAP 1
#endif

int64_t AllocatedBytes() {
  const struct mallinfo2 heap = mallinfo2();
  return PoolBytesInUse() + LargeBlockBytesInUse() + static_cast<int64_t>(heap.uordblks + heap.hblkhd);
}

// Bytes a load of the file allocates, over the file's size.
double LoadFactor(const std::string& path) {
  const auto size = static_cast<double>(std::filesystem::file_size(path));
  const int64_t before = AllocatedBytes();
  CEsmFile file;
  EXPECT_TRUE(file.Read(path.c_str())) << path;
  return static_cast<double>(AllocatedBytes() - before) / size;
}

// Every shape stays within 8 times its size (empty subrecords, the worst of them, cost
// 6) but two, whose cost per byte is set by the size of the objects the record model
// keeps, not by the reader: actor records without a subrecord (16 bytes in the file
// become an NPC_ object, which holds the header's fields, its subrecord list and
// fifteen pointers to known subrecords) and a cell of references that are bare 8-byte
// headers (each becomes a reference object, its own subrecord list, and an FRMR
// object). Both measure about 16; their bound catches any growth.
double BoundOf(EInputShape shape) {
  return shape == EInputShape::EmptyRecords || shape == EInputShape::BareReferences ? 17.0 : 8.0;
}

TEST(EsmMemoryBound, EveryShapeStaysWithinTheBoundAtEverySize) {
#if defined(ESM_SANITIZED_HEAP)
  GTEST_SKIP() << "the sanitizer's heap has redzones and a quarantine of its own";
#endif
  const std::string path = (std::filesystem::temp_directory_path() / "esm_memory_bound.esm").string();
  for (const EInputShape shape : ALL_INPUT_SHAPES) {
    double factors[2] = {};
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(WriteInputShape(path.c_str(), shape, (int64_t{1} << 20) << (2 * i)));
      factors[i] = LoadFactor(path);
      EXPECT_LE(factors[i], BoundOf(shape)) << InputShapeName(shape);
    }
    // Four times the input costs no more per byte (within slack for array growth).
    EXPECT_LE(factors[1], factors[0] * 1.25 + 0.1) << InputShapeName(shape);
    std::printf("[ memory   ] %-18s %5.2f x file size at 1 MB, %5.2f x at 4 MB\n", InputShapeName(shape), factors[0],
                factors[1]);
  }
  std::filesystem::remove(path);
}

// A master-shaped file, the common case, costs far less.
TEST(EsmMemoryBound, MasterShapedFileCostsLittleMoreThanItsBytes) {
#if defined(ESM_SANITIZED_HEAP)
  GTEST_SKIP() << "the sanitizer's heap has redzones and a quarantine of its own";
#endif
  const std::string path = (std::filesystem::temp_directory_path() / "esm_memory_master.esm").string();
  ASSERT_TRUE(WriteMasterShaped(path.c_str(), 0.05));
  const double factor = LoadFactor(path);
  std::printf("[ memory   ] master-shaped      %5.2f x file size\n", factor);
  EXPECT_LE(factor, 2.5);
  std::filesystem::remove(path);
}
}  // namespace
