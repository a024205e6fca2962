// The landscape record: grid position from INTV (CellX first in the file, as in the cell's DATA), the DATA
// value, the raw blocks kept as read, and what damaged blocks do to them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "items/ItemTestKit.h"
#include "support/ErrorHandler.h"

using namespace itemkit;

namespace {

// Builds landscape records byte by byte, loads them through the item kit, and checks what the
// record reports and what it writes back. Grid position and DATA value are read through field
// texts and getters, compared between records, and set. The damaged cases send a record through
// load, write, copy and edit and expect its size to hold. Grid packs two values in file order, so
// the first argument is CellX.
Bytes Grid(int32_t first, int32_t second) { return Cat({I32(first), I32(second)}); }

// Recomputes the size from the subrecords as they stand now and only then writes, so an edited or
// copied record goes out with a size that fits its content.
Bytes Written(CEsmRecord& record) {
  record.SetSize(record.CalculateSize());
  return esmbytes::WriteRecord(record);
}

TEST(LandFields, CellXIsTheFirstValueOfIntv) {
  Loaded<CEsmLand> loaded = LoadOne<CEsmLand>(Rec("LAND", {Sub("INTV", Grid(3, -2)), Sub("DATA", I32(-7))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmLand& land = *loaded.Record;
  const struct {
    int32_t Field;
    const char* Text;
    // clang-format off
  } fields[] = {
      {ESM_FIELD_CELLX, "3"},    {ESM_FIELD_CELLY, "-2"}, {ESM_FIELD_GRID, "3, -2"},
      {ESM_FIELD_CELL, "3, -2"}, {ESM_FIELD_DATA, "-7"},  {ESM_FIELD_NAME, ""},
  };
  // clang-format on
  for (const auto& field : fields) {
    // The NAME row expects an empty text because this record has no NAME subrecord.
    SCOPED_TRACE(field.Field);
    EXPECT_STREQ(land.GetFieldString(field.Field), field.Text);
  }
  EXPECT_STREQ(land.GetItemType(), "Land");
  // The fields are read-only.
  EXPECT_FALSE(land.SetFieldValue(ESM_FIELD_CELLX, "5"));
  EXPECT_EQ(land.GetCellX(), 3);
  EXPECT_EQ(land.GetCellY(), -2);
  // Empties the shared error handler after the refused set, so nothing left there carries into a
  // later test.
  SystemErrorHandler.ClearErrors();
}

// Every file gives a landscape the grid position of its cell in the same order.
TEST(LandFields, GridAgreesWithTheCellsData) {
  // The cell's DATA has one value ahead of its grid, so 3 and -2 are its second and third values,
  // while INTV starts with CellX straight away.
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Rec("CELL", {Sub("NAME", Text("")), Sub("DATA", Cat({I32(0), I32(3), I32(-2)}))}),
      Rec("LAND", {Sub("INTV", Grid(3, -2))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 2);
  auto* pCell = dynamic_cast<CEsmCell*>(file->GetRecord(0));
  auto* pLand = dynamic_cast<CEsmLand*>(file->GetRecord(1));
  ASSERT_NE(pCell, nullptr);
  ASSERT_NE(pLand, nullptr);
  EXPECT_EQ(pLand->GetCellX(), pCell->GetGridX());
  EXPECT_EQ(pLand->GetCellY(), pCell->GetGridY());
  EXPECT_STREQ(pLand->GetFieldString(ESM_FIELD_GRID), "3, -2");
}

TEST(LandFields, CompareAndSameness) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Rec("LAND", {Sub("INTV", Grid(1, 0)), Sub("DATA", I32(9))}),    // CellX 1, CellY 0
      Rec("LAND", {Sub("INTV", Grid(0, 150)), Sub("DATA", I32(4))}),  // CellX 0, CellY 150
      Rec("LAND", {Sub("INTV", Grid(0, 0))}),
      Rec("LAND", {}),
      Rec("LAND", {}),
      Rec("CELL", {Sub("NAME", Text("")), Sub("DATA", Cat({I32(0), I32(0), I32(0)}))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 6);
  CEsmRecord *pA = file->GetRecord(0), *pB = file->GetRecord(1), *pZero = file->GetRecord(2);
  CEsmRecord *pNone = file->GetRecord(3), *pNone2 = file->GetRecord(4), *pCell = file->GetRecord(5);

  // The grid result fits 100 times the CellX difference plus the CellY difference: 100 * (1 - 0) +
  // (0 - 150) = -50. A large CellY difference can therefore outweigh a step in CellX. The other
  // fields are plain differences, such as 9 - 4 = 5 for DATA.
  const struct {
    int32_t Field;
    int32_t Result;
  } compares[] = {
      {ESM_FIELD_GRID, -50}, {ESM_FIELD_CELL, -50}, {ESM_FIELD_CELLX, 1}, {ESM_FIELD_CELLY, -150}, {ESM_FIELD_DATA, 5},
  };
  for (const auto& c : compares) {
    SCOPED_TRACE(c.Field);
    EXPECT_EQ(pA->CompareFields(c.Field, pB), c.Result);
  }
  // A record without INTV or DATA compares as if it held zeros, which gives 150 - 0 and 9 - 0.
  EXPECT_EQ(pB->CompareFields(ESM_FIELD_GRID, pNone), 150);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_DATA, pNone), 9);

  // Sameness goes by grid position, with a missing INTV counting as 0, 0. The cell also lies at 0,
  // 0 but is another record type, so it does not match.
  EXPECT_TRUE(pNone->IsSame(pNone2));
  EXPECT_TRUE(pNone->IsSame(pZero));
  EXPECT_TRUE(pZero->IsSame(pNone));
  EXPECT_FALSE(pA->IsSame(pB));
  EXPECT_FALSE(pZero->IsSame(pCell));
}

TEST(LandCreate, NewLandHasDefaultBlocks) {
  CEsmFile file;
  auto* pLand = dynamic_cast<CEsmLand*>(NewRecord(file, "LAND"));
  ASSERT_NE(pLand, nullptr);
  const std::vector<WrittenSub> subs = WriteRecord(*pLand);
  EXPECT_EQ(Types(subs), (std::vector<std::string>{"NAME", "INTV", "DATA", "VNML", "VHGT", "WNAM"}));
  ASSERT_EQ(subs.size(), 6u);
  EXPECT_EQ(subs[1].Data, Grid(0, 0));
  EXPECT_EQ(subs[2].Data, I32(9));
  EXPECT_EQ(subs[3].Data, Fill(12675));
  // The offset comes first, then 65 * 65 = 4225 steps and 3 more bytes, 4228 in all.
  EXPECT_EQ(subs[4].Data, Cat({F32(-256.0f), Fill(4228)}));
  EXPECT_EQ(subs[5].Data, Fill(81));
  // A new land gets no VCLR block, and the getter reports that as null.
  EXPECT_EQ(pLand->GetColors(), nullptr);

  pLand->SetCell(-4, 6);
  pLand->SetDataValue(1);
  EXPECT_EQ(WriteRecord(*pLand)[1].Data, Grid(-4, 6));
  EXPECT_STREQ(pLand->GetFieldString(ESM_FIELD_GRID), "-4, 6");
  EXPECT_STREQ(pLand->GetFieldString(ESM_FIELD_DATA), "1");
}

// Damaged blocks are read within their size and written back with it; the values of
// a short INTV or DATA read what is there and zero for the rest.
TEST(LandDamagedBlocks, BlocksOfAnySizeKeepTheirSize) {
  const struct {
    const char* Label;
    Bytes Block;
    const char* Grid;
    const char* Data;
    // clang-format off
  } cases[] = {
      {"INTV empty", Sub("INTV", {}), "0, 0", "0"},
      {"INTV 4 bytes", Sub("INTV", I32(5)), "5, 0", "0"},
      {"INTV 6 bytes", Sub("INTV", Cat({I32(5), Fill(2, 0)})), "5, 0", "0"},
      {"INTV 12 bytes", Sub("INTV", Cat({Grid(1, 2), Fill(4)})), "1, 2", "0"},
      {"DATA 2 bytes", Sub("DATA", Fill(2, 1)), "0, 0", "257"},
      {"DATA 6 bytes", Sub("DATA", Cat({I32(3), Fill(2)})), "0, 0", "3"},
      {"VCLR empty", Sub("VCLR", {}), "0, 0", "0"},
      {"VCLR 7 bytes", Sub("VCLR", Fill(7, 0x55)), "0, 0", "0"},
      {"VHGT 3 bytes", Sub("VHGT", Fill(3, 0x66)), "0, 0", "0"},
      {"VTEX 513 bytes", Sub("VTEX", Fill(513, 0x77)), "0, 0", "0"},
      {"WNAM 80 bytes", Sub("WNAM", Fill(80, 0x88)), "0, 0", "0"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A short value is filled up with zero bytes: DATA of 01 01 reads as 0x0101 = 257, and a
    // 4-byte INTV gives CellX 5 and CellY 0. Bytes past the expected size do not affect the values
    // but are still written back.
    SCOPED_TRACE(c.Label);
    const Bytes record = Rec("LAND", {c.Block});
    Loaded<CEsmLand> loaded = LoadOne<CEsmLand>(record);
    ASSERT_NE(loaded.Record, nullptr);
    CEsmLand& land = *loaded.Record;
    EXPECT_STREQ(land.GetFieldString(ESM_FIELD_GRID), c.Grid);
    EXPECT_STREQ(land.GetFieldString(ESM_FIELD_DATA), c.Data);
    EXPECT_TRUE(esmbytes::SameBytes(Written(land), record));
    CEsmLand copy;
    copy.Copy(&land);
    EXPECT_TRUE(esmbytes::SameBytes(Written(copy), record));
    // Setting values must neither lengthen a short block nor add a missing one. The DATA cases
    // have no INTV, for example, and the record size still has to stay the same.
    land.SetCell(7, 8);
    land.SetDataValue(-1);
    EXPECT_EQ(Written(land).size(), record.size());
  }
}

TEST(LandDamagedBlocks, ABlockLongerThanTheFileFailsTheRead) {
  for (const char* type : {"INTV", "DATA", "VNML", "VCLR"}) {
    SCOPED_TRACE(type);
    // The second block claims 5000 bytes but only 10 follow. The record header below carries the
    // true body size, so the block's own size is the only wrong one.
    const Bytes body = Cat({Sub("INTV", Grid(1, 2)), esmbytes::SubSized(type, 5000, Fill(10, 1))});
    const Bytes record = Cat({esmbytes::Type("LAND"), I32(static_cast<int32_t>(body.size())), I32(0), I32(0), body});
    esmbytes::LoadedRecord loaded = esmbytes::LoadRecord(record);
    // A failed read still hands back the record object; the failure shows in Ok, and the read
    // position must not pass the end of the data.
    ASSERT_NE(loaded.pRecord, nullptr);
    EXPECT_FALSE(loaded.Ok);
    EXPECT_LE(loaded.EndPosition, static_cast<int64_t>(record.size()));
  }
  SystemErrorHandler.ClearErrors();
}

}  // namespace
