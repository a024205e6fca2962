// The named values of a landscape, its textures and a path grid: a land built here
// with known steps decodes to known heights, its texture patches are read in the
// order the file keeps them, and an edit by path lands on its byte; the real land,
// texture and path grid of the corpus read by path as the file holds them; a path
// grid cut inside a point lists what it holds whole and sets back the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "esm/core/EsmValues.h"
#include "esm/world/EsmLand.h"
#include "items/ItemTestKit.h"

using namespace itemkit;

namespace {
const std::filesystem::path kPlugin =
    std::filesystem::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus" / "all_types.esp";

constexpr int32_t kSide = ESM_LAND_GRID;

// Steps of a known land: the offset 10, the first step 2, then each row one higher
// than the one south of it, and the northern row rising one a column eastward.
Bytes KnownHeights() {
  Bytes steps(kSide * kSide, 0);
  steps[0] = 2;
  for (int32_t row = 1; row < kSide; ++row) steps[row * kSide] = 1;
  for (int32_t column = 1; column < kSide; ++column) steps[(kSide - 1) * kSide + column] = 1;
  return Cat({F32(10.0f), steps, Fill(3)});
}

CEsmSubRecord* BlockOf(CEsmRecord& record, const char* pType) {
  for (CEsmSubRecord* pSub : record.GetSubRecords()) {
    if (pSub->IsType(MakeEsmType(pType))) return pSub;
  }
  return nullptr;
}
}  // namespace

TEST(LandValues, StepsDecodeToHeightsAndTexturePatchesAreReadBlockByBlock) {
  Bytes textures(512, 0);
  for (int32_t i = 0; i < 256; ++i) textures[2 * i] = static_cast<uint8_t>(i);  // each patch its stored place
  Loaded<CEsmLand> loaded = LoadOne<CEsmLand>(Rec("LAND", {Sub("INTV", Cat({I32(3), I32(-2)})), Sub("DATA", I32(5)),
                                                           Sub("VHGT", KnownHeights()), Sub("VTEX", textures)}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmLand& land = *loaded.Record;

  double heights[kSide * kSide];
  ASSERT_TRUE(land.GetHeights(heights));
  const struct {
    int32_t Row, Column;
    double Height;
  } vertices[] = {{0, 0, 12}, {0, 64, 12}, {5, 0, 17}, {5, 40, 17}, {63, 9, 75}, {64, 0, 76}, {64, 64, 140}};
  for (const auto& v : vertices) EXPECT_EQ(heights[v.Row * kSide + v.Column], v.Height) << v.Row << ", " << v.Column;

  // Patch (x east, y north) lies in 4 x 4 block (x / 4, y / 4), stored block by block.
  const struct {
    int32_t X, Y, Stored;
  } patches[] = {{0, 0, 0}, {3, 0, 3}, {0, 1, 4}, {4, 0, 16}, {0, 4, 64}, {5, 6, 89}, {15, 15, 255}};
  for (const auto& p : patches) EXPECT_EQ(land.GetTextureIndex(p.X, p.Y), p.Stored) << p.X << ", " << p.Y;
  EXPECT_EQ(land.GetTextureIndex(16, 0), -1);

  // An edit by path lands on the bytes of its element.
  const struct {
    const char* pPath;
    const char* pText;
    const char* pType;
    int32_t Offset;
    Bytes Stored;
  } edits[] = {
      {"VHGT.HeightDeltas[70]", "-3", "VHGT", 4 + 70, {0xfd}}, {"HeightOffset", "-7.5", "VHGT", 0, F32(-7.5f)},
      {"VTEX.Textures[17]", "513", "VTEX", 34, {0x01, 0x02}},  {"INTV.GridY", "9", "INTV", 4, I32(9)},
      {"DATA.Flags", "Colours, Textures", "DATA", 0, I32(6)},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.pPath);
    ASSERT_EQ(SetEsmRecordValue(&land, e.pPath, e.pText), "");
    const CEsmSubRecord* pBlock = BlockOf(land, e.pType);
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(Bytes(pBlock->GetData() + e.Offset, pBlock->GetData() + e.Offset + e.Stored.size()), e.Stored);
    std::string text;
    EXPECT_TRUE(GetEsmRecordValue(&land, e.pPath, text));
    EXPECT_EQ(text, e.pText);
  }
  EXPECT_EQ(land.GetCellY(), 9);
  EXPECT_EQ(land.GetDataValue(), 6);
  ASSERT_TRUE(land.GetHeights(heights));
  EXPECT_EQ(heights[70], -7.5 + 2 + 1 - 3);  // row 1, column 5: its row's start, then the new step
}

TEST(LandValues, TheCorpusLandTextureAndPathGridReadByPath) {
  if (!std::filesystem::exists(kPlugin)) GTEST_SKIP() << "no plugin at " << kPlugin;
  CEsmFile file;
  ASSERT_TRUE(file.Read(kPlugin.string().c_str()));
  const struct {
    const char* pType;
    const char* pPath;
    const char* pText;
    // clang-format off
  } cases[] = {
      {"LAND", "INTV.GridX",             "-15"},
      {"LAND", "GridY",                  "-8"},
      {"LAND", "DATA.Flags",             "Heights, Colours, Textures, 0x8"},
      {"LAND", "VHGT.HeightOffset",      "-256"},
      {"LAND", "VHGT.Unused",            "0 0 0"},
      {"LAND", "WNAM.MapHeights[40]",    "2"},
      {"LAND", "WNAM.MapHeights[0]",     "-128"},
      {"LAND", "VNML.NormalZ[0]",        "127"},
      {"LAND", "VCLR.Red[0]",            "255"},
      {"LTEX", "INTV.Index",             "0"},
      {"PGRD", "DATA.Granularity",       "1024"},
      {"PGRD", "DATA.PointCount",        "4"},
      {"PGRD", "PGRP.X",                 "4009 4195 71 -75"},
      {"PGRD", "PGRP.Z[1]",              "15892"},
      {"PGRD", "PGRP.ConnectionCount",   "1 1 1 1"},
      {"PGRD", "PGRC.Connections",       "1 0 3 2"},
  };
  // clang-format on
  CEsmLand* pLand = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pType) + " " + c.pPath);
    CEsmRecord* pRecord = nullptr;
    for (CEsmRecord* pCandidate : file.GetRecords()) {
      if (pCandidate->IsType(MakeEsmType(c.pType))) pRecord = pCandidate;
    }
    ASSERT_NE(pRecord, nullptr);
    if (pLand == nullptr) pLand = dynamic_cast<CEsmLand*>(pRecord);
    std::string text;
    EXPECT_TRUE(GetEsmRecordValue(pRecord, c.pPath, text));
    EXPECT_EQ(text, c.pText);
  }
  // Its island rises from the sea; its one texture (index 0, stored as 1) lies on the
  // four patches under it only when the patches are read block by block.
  ASSERT_NE(pLand, nullptr);
  double heights[kSide * kSide];
  ASSERT_TRUE(pLand->GetHeights(heights));
  EXPECT_EQ(*std::min_element(std::begin(heights), std::end(heights)), -256);
  EXPECT_EQ(*std::max_element(std::begin(heights), std::end(heights)), 46);
  for (int32_t y = 0; y < ESM_LAND_TEXTURE_GRID; ++y) {
    for (int32_t x = 0; x < ESM_LAND_TEXTURE_GRID; ++x) {
      const bool island = (x == 7 || x == 8) && (y == 6 || y == 7);
      EXPECT_EQ(pLand->GetTextureIndex(x, y), island ? 1 : 0) << x << ", " << y;
    }
  }
}

TEST(LandValues, APathGridCutInsideAPointListsItsWholeElementsAndTheRestAsBytes) {
  // One point and one byte of the next: the cut point has no element, only a byte.
  const Bytes points = Cat({I32(100), I32(-200), I32(300), Bytes{0x01, 0x02, 0xaa, 0xbb}, Bytes{0x77}});
  const Bytes record = Rec("PGRD", {Sub("DATA", Cat({I32(0), I32(0), I16(1024), I16(1)})), Sub("PGRP", points),
                                    Sub("PGRC", Bytes{5, 0, 0, 0, 9})});
  esmbytes::LoadedRecord loaded = esmbytes::LoadRecord(record);
  ASSERT_NE(loaded.pRecord, nullptr);
  std::vector<CEsmRecordValue> values;
  ListEsmRecordValues(loaded.pRecord.get(), values);
  std::vector<std::string> listed;
  for (const CEsmRecordValue& value : values) listed.push_back(value.Path + " = " + value.Text);
  const std::vector<std::string> expected = {
      "DATA.GridX = 0",       "DATA.GridY = 0", "DATA.Granularity = 1024",
      "DATA.PointCount = 1",  "PGRP.X = 100",   "PGRP.Y = -200",
      "PGRP.Z = 300",         "PGRP.Flags = 1", "PGRP.ConnectionCount = 2",
      "PGRP.Padding = 48042", "PGRP.@16 = 77",  "PGRC.Connections = 5",
      "PGRC.@4 = 09",
  };
  EXPECT_EQ(listed, expected);
  // Set back onto zeros, every value gives the bytes read.
  for (const CEsmRecordValue& value : values) {
    std::memset(value.pBlock->GetData() + value.Offset, 0, static_cast<size_t>(value.Width));
  }
  for (const CEsmRecordValue& value : values) {
    EXPECT_EQ(SetEsmRecordValue(loaded.pRecord.get(), value.Path, value.Text), "") << value.Path;
  }
  EXPECT_TRUE(esmbytes::SameBytes(esmbytes::WriteRecord(*loaded.pRecord), record));
}
