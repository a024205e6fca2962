// Tools: apparatus (type names, quality), lock picks, probes and repair items
// (quality and uses, which change places in RIDT).
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"

using namespace itemkit;

namespace {

// Each block is 16 bytes. Lock picks and probes keep quality at byte 8 and uses at byte 12, repair
// items the other way round, and apparatus has its type at byte 0 and quality at byte 4. Swapping
// the two offsets for one kind would write a float where the integer belongs, which the comparison
// of the whole block shows.
TEST(ToolsQualityAndUses, SettingOneLeavesTheOtherAlone) {
  // Blocks read from a file with every number filled, then one field set.
  const struct {
    const char* Type;
    const char* DataType;
    Bytes Block;
    // The field to set; the text below it is the new value in the form SetFieldValue takes.
    int32_t Field;
    const char* Text;
    // The complete block after the change, so a write that spills into a neighbouring number fails
    // too.
    Bytes Expected;
    // clang-format off
  } cases[] = {
      {"LOCK", "LKDT", Cat({F32(0.25f), I32(20), F32(1.0f), I32(25)}), ESM_FIELD_QUALITY, "1.25",
       Cat({F32(0.25f), I32(20), F32(1.25f), I32(25)})},
      {"LOCK", "LKDT", Cat({F32(0.25f), I32(20), F32(1.0f), I32(25)}), ESM_FIELD_USES, "-2",
       Cat({F32(0.25f), I32(20), F32(1.0f), I32(-2)})},
      {"PROB", "PBDT", Cat({F32(0.25f), I32(20), F32(1.0f), I32(25)}), ESM_FIELD_QUALITY, "1.25",
       Cat({F32(0.25f), I32(20), F32(1.25f), I32(25)})},
      {"PROB", "PBDT", Cat({F32(0.25f), I32(20), F32(1.0f), I32(25)}), ESM_FIELD_USES, "30",
       Cat({F32(0.25f), I32(20), F32(1.0f), I32(30)})},
      {"REPA", "RIDT", Cat({F32(2.0f), I32(10), I32(25), F32(1.0f)}), ESM_FIELD_QUALITY, "1.25",
       Cat({F32(2.0f), I32(10), I32(25), F32(1.25f)})},
      {"REPA", "RIDT", Cat({F32(2.0f), I32(10), I32(25), F32(1.0f)}), ESM_FIELD_USES, "30",
       Cat({F32(2.0f), I32(10), I32(30), F32(1.0f)})},
      {"APPA", "AADT", Cat({I32(1), F32(1.0f), F32(6.0f), I32(90)}), ESM_FIELD_QUALITY, "1.25",
       Cat({I32(1), F32(1.25f), F32(6.0f), I32(90)})},
      {"APPA", "AADT", Cat({I32(1), F32(1.0f), F32(6.0f), I32(90)}), ESM_FIELD_TYPE, "RETORT",
       Cat({I32(3), F32(1.0f), F32(6.0f), I32(90)})},
      {"APPA", "AADT", Cat({I32(1), F32(1.0f), F32(6.0f), I32(90)}), ESM_FIELD_TYPE, "Bow",
       Cat({I32(1), F32(1.0f), F32(6.0f), I32(90)})},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " field " + std::to_string(c.Field));
    // Loaded as the base class because the table mixes four record classes; SetFieldValue has to
    // reach the right layout through the record itself.
    Loaded<CEsmRecord> loaded = LoadOne<CEsmRecord>(Rec(c.Type, {Sub("NAME", Text("t")), Sub(c.DataType, c.Block)}));
    ASSERT_NE(loaded.Record, nullptr);
    // True is expected for "Bow" as well, although it names no apparatus type: the field is
    // recognised, and the stored type 1 stays. "RETORT" matches without regard to case and stores
    // 3.
    EXPECT_TRUE(loaded.Record->SetFieldValue(c.Field, c.Text));
    EXPECT_EQ(BlockOf(*loaded.Record, c.DataType), c.Expected);
  }
}

// The named setters must reach the same bytes as the field ids do. Every record here starts from
// the block a new record gets, not from one read out of a file.
TEST(ToolsQualityAndUses, NamedAccessorsOfEachKind) {
  CEsmFile file;
  auto* pLock = dynamic_cast<CEsmLockPick*>(NewRecord(file, "LOCK"));
  auto* pProbe = dynamic_cast<CEsmProbe*>(NewRecord(file, "PROB"));
  auto* pRepair = dynamic_cast<CEsmRepair*>(NewRecord(file, "REPA"));
  auto* pApparatus = dynamic_cast<CEsmApparatus*>(NewRecord(file, "APPA"));
  ASSERT_TRUE(pLock && pProbe && pRepair && pApparatus);
  pLock->SetQuality(1.5f);
  pLock->SetUses(3);
  pProbe->SetQuality(0.5f);
  pProbe->SetUses(4);
  pRepair->SetQuality(2.5f);
  pRepair->SetUses(5);
  pApparatus->SetTypeIndex(2);
  pApparatus->SetQuality(0.75f);
  pApparatus->SetWeight(3.0f);
  pApparatus->SetValue(44);
  // The first eight bytes are weight and value. They are not set here, so this also relies on a
  // new record starting with zeros there.
  EXPECT_EQ(BlockOf(*pLock, "LKDT"), Cat({Fill(8), F32(1.5f), I32(3)}));
  EXPECT_EQ(BlockOf(*pProbe, "PBDT"), Cat({Fill(8), F32(0.5f), I32(4)}));
  // Uses come before quality in RIDT, so the 5 stands at byte 8 and the 2.5 at byte 12.
  EXPECT_EQ(BlockOf(*pRepair, "RIDT"), Cat({Fill(8), I32(5), F32(2.5f)}));
  EXPECT_EQ(BlockOf(*pApparatus, "AADT"), Cat({I32(2), F32(0.75f), F32(3.0f), I32(44)}));
  EXPECT_EQ(pLock->GetQuality(), 1.5f);
  EXPECT_EQ(pLock->GetUses(), 3);
  EXPECT_EQ(pRepair->GetQuality(), 2.5f);
  EXPECT_EQ(pRepair->GetUses(), 5);
  EXPECT_EQ(pApparatus->GetQuality(), 0.75f);
  EXPECT_EQ(pApparatus->GetWeight(), 3.0f);
  EXPECT_EQ(pApparatus->GetValue(), 44);
  // Weight and quality are shown as text with two decimals, so 3.0 gives "3.00" and 2.5 gives
  // "2.50"; value and uses are shown as whole numbers.
  EXPECT_STREQ(pApparatus->GetFieldString(ESM_FIELD_WEIGHT), "3.00");
  EXPECT_STREQ(pApparatus->GetFieldString(ESM_FIELD_VALUE), "44");
  EXPECT_STREQ(pRepair->GetFieldString(ESM_FIELD_QUALITY), "2.50");
  EXPECT_STREQ(pRepair->GetFieldString(ESM_FIELD_USES), "5");
}

// The table covers 0 to 3. 4 is the first number past its end and -1 lies before its start; both
// must give "Unknown" and not an access outside the table.
TEST(ToolsApparatusType, NamesAndUnknownOutsideTheTable) {
  const struct {
    int32_t Stored;
    const char* Name;
  } cases[] = {{0, "Mortar and Pestle"}, {1, "Albemic"}, {2, "Calcinator"}, {3, "Retort"},
               {4, "Unknown"},           {-1, "Unknown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    Loaded<CEsmApparatus> loaded = LoadOne<CEsmApparatus>(
        Rec("APPA", {Sub("NAME", Text("a")), Sub("AADT", Cat({I32(c.Stored), F32(1), F32(1), I32(1)}))}));
    ASSERT_NE(loaded.Record, nullptr);
    EXPECT_STREQ(loaded.Record->GetApparatusType(), c.Name);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_TYPE), c.Name);
  }
}

// Apart from case the whole name has to match the table's spelling: "Albemic" is found, "Alembic"
// is not. A trailing space or an empty text gives -1 too, which is distinct from the valid index
// 0.
TEST(ToolsApparatusType, FindApparatusTypeIgnoresCase) {
  EXPECT_EQ(FindApparatusType("mortar and pestle"), 0);
  EXPECT_EQ(FindApparatusType("ALBEMIC"), 1);
  EXPECT_EQ(FindApparatusType("Calcinator"), 2);
  EXPECT_EQ(FindApparatusType("retort"), 3);
  EXPECT_EQ(FindApparatusType("Alembic"), -1);
  EXPECT_EQ(FindApparatusType("Retort "), -1);
  EXPECT_EQ(FindApparatusType(""), -1);
}

// The order follows the type names shown to the user, not the stored numbers, so two numbers
// without a name count as equal.
TEST(ToolsApparatusType, TypesCompareByName) {
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({Rec("APPA", {Sub("NAME", Text("a")), Sub("AADT", Cat({I32(3), Fill(12)}))}),
                    Rec("APPA", {Sub("NAME", Text("b")), Sub("AADT", Cat({I32(2), Fill(12)}))}),
                    Rec("APPA", {Sub("NAME", Text("c")), Sub("AADT", Cat({I32(9), Fill(12)}))}),
                    Rec("APPA", {Sub("NAME", Text("d"))})}));
  ASSERT_EQ(file->GetNumRecords(), 4);
  // "Retort" (3) after "Calcinator" (2); "Unknown" after "Retort"; a missing block
  // and a stored 9 are both "Unknown".
  EXPECT_GT(file->GetRecord(0)->CompareFields(ESM_FIELD_TYPE, file->GetRecord(1)), 0);
  EXPECT_GT(file->GetRecord(2)->CompareFields(ESM_FIELD_TYPE, file->GetRecord(0)), 0);
  // The stored 9 and the missing AADT meet here: both have the name "Unknown", so the result is 0
  // even though one record has no data block at all.
  EXPECT_EQ(file->GetRecord(2)->CompareFields(ESM_FIELD_TYPE, file->GetRecord(3)), 0);
}

}  // namespace
