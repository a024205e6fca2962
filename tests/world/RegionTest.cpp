// The region record: display name and creature texts, the WEAT block kept as read,
// and the SNAM entries that each name an ID.
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"

using namespace itemkit;

namespace {

// Creates or loads region records and checks their texts, colour, weather block and sound entries
// through reading, editing, writing and copying. Setters act on the subrecords the region holds,
// so the written bytes show each change. Sound builds an SNAM block: the ID padded to 32 bytes,
// then one more byte that changing the ID must leave alone.
Bytes Sound(const char* pID, uint8_t last = 0) { return Cat({Padded(pID, 32), {last}}); }

TEST(RegionRecord, ANewRegionHoldsNameWeatherAndColourOnly) {
  CEsmFile file;
  auto* pRegion = dynamic_cast<CEsmRegion*>(NewRecord(file, "REGN"));
  ASSERT_NE(pRegion, nullptr);
  const std::vector<WrittenSub> written = WriteRecord(*pRegion);
  // BNAM is missing from a new region, so the creature text reads as empty until one is set.
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "FNAM", "WEAT", "CNAM"}));
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[1].Data, Fill(1));
  EXPECT_EQ(written[2].Data, Fill(8));
  EXPECT_EQ(written[3].Data, Fill(4));
  EXPECT_STREQ(pRegion->GetItemType(), "Region");
  EXPECT_STREQ(pRegion->GetFieldString(ESM_FIELD_NAME), "");
  EXPECT_STREQ(pRegion->GetFieldString(ESM_FIELD_CREATURE), "");
  EXPECT_EQ(pRegion->GetClassType(), ESM_CLASSTYPE_RECORD);

  pRegion->SetName("Ascadian Isles");
  // Setting the creature adds the missing BNAM behind the existing subrecords, which leaves CNAM
  // at position 3.
  pRegion->SetCreature("ex_ascadian_sleep");
  pRegion->SetColor(0x00FF8040);
  EXPECT_STREQ(pRegion->GetFieldString(ESM_FIELD_NAME), "Ascadian Isles");
  EXPECT_STREQ(pRegion->GetFieldString(ESM_FIELD_CREATURE), "ex_ascadian_sleep");
  const std::vector<WrittenSub> changed = WriteRecord(*pRegion);
  EXPECT_EQ(Types(changed), (std::vector<std::string>{"NAME", "FNAM", "WEAT", "CNAM", "BNAM"}));
  ASSERT_EQ(changed.size(), 5u);
  EXPECT_EQ(changed[3].Data, I32(0x00FF8040));
  // Region fields cannot be set from text: SetFieldValue is the record base's.
  EXPECT_FALSE(pRegion->SetFieldValue(ESM_FIELD_NAME, "x"));
  SystemErrorHandler.ClearErrors();
}

TEST(RegionRecord, AFileRegionIsWrittenBackUnchangedAndUsesItsIds) {
  // This ID fills all 32 bytes and leaves no room for a terminating zero, so reading it must stop
  // at the field's size and not run on into the last byte.
  const std::string id32 = "abcdefghijklmnopqrstuvwxyz012345";
  // Ten bytes, where a new region has eight, show that the block keeps the size it was read with.
  const Bytes weather = {10, 20, 30, 40, 0, 0, 0, 0, 0, 5};
  const Bytes bytes =
      Rec("REGN", {Sub("NAME", Text("ascadian isles region")), Sub("FNAM", Text("Ascadian Isles")),
                   Sub("WEAT", weather), Sub("BNAM", Text("ex_ascadian_sleep")), Sub("CNAM", U32(0x12345678)),
                   Sub("SNAM", Sound("Birds", 40)), Sub("SNAM", Sound(id32.c_str(), 7))});
  Loaded<CEsmRegion> loaded = LoadOne<CEsmRegion>(bytes);
  ASSERT_NE(loaded.Record, nullptr);
  CEsmRegion& region = *loaded.Record;
  EXPECT_STREQ(region.GetFieldString(ESM_FIELD_NAME), "Ascadian Isles");
  EXPECT_STREQ(region.GetFieldString(ESM_FIELD_CREATURE), "ex_ascadian_sleep");
  EXPECT_EQ(region.GetColor(), 0x12345678);
  ASSERT_NE(region.GetWeather(), nullptr);
  EXPECT_EQ(region.GetWeather()->GetDataSize(), 10);

  // Sound IDs and the creature text count as uses, ignoring case. The whole ID has to match, so
  // neither a shorter "Bird" nor a 33rd character is accepted, and the region's own name is not a
  // use.
  EXPECT_TRUE(region.IsUsed("BIRDS"));
  EXPECT_TRUE(region.IsUsed(id32.c_str()));
  EXPECT_FALSE(region.IsUsed((id32 + "6").c_str()));
  EXPECT_FALSE(region.IsUsed("Bird"));
  EXPECT_TRUE(region.IsUsed("EX_ascadian_sleep"));
  EXPECT_FALSE(region.IsUsed("ascadian isles region"));

  auto* pSound = dynamic_cast<CEsmSubRegionSNAM*>(region.GetSubRecord(6));
  ASSERT_NE(pSound, nullptr);
  // One character more than the ID field, for the terminator that a full-length ID lacks in the
  // file.
  char buffer[CEsmSubRegionSNAM::ID_SIZE + 1];
  EXPECT_EQ(std::string(pSound->GetSoundID(buffer)), id32);
  pSound->SetSoundID("wind");
  EXPECT_TRUE(region.IsUsed("Wind"));

  const std::vector<WrittenSub> written = WriteRecord(region);
  ASSERT_EQ(written.size(), 7u);
  EXPECT_EQ(written[2].Data, weather);
  // The shorter ID is padded again, so nothing of the old one remains, while the last byte is
  // still 7.
  EXPECT_EQ(written[6].Data, Sound("wind", 7));

  // A copy in a fresh record writes the same bytes and remembers its own subrecords.
  CEsmFile other;
  CEsmRecord* pCopy = other.AllocNewRecord(MakeEsmType("REGN"));
  ASSERT_NE(pCopy, nullptr);
  pCopy->Copy(&region);
  // Releases the source region, so the checks below pass only if the copy owns its subrecords.
  loaded.File.reset();
  pCopy->SetSize(pCopy->CalculateSize());
  const std::vector<WrittenSub> copied = WriteRecord(*pCopy);
  ASSERT_EQ(copied.size(), 7u);
  EXPECT_EQ(copied[2].Data, weather);
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_CREATURE), "ex_ascadian_sleep");
  EXPECT_EQ(dynamic_cast<CEsmRegion*>(pCopy)->GetColor(), 0x12345678);
}

TEST(RegionRecord, NameAndCreatureCompareAsTextsAMissingOneAsEmpty) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Rec("REGN", {Sub("NAME", Text("a")), Sub("FNAM", Text("bitter Coast")), Sub("BNAM", Text("b_sleep"))}),
      Rec("REGN", {Sub("NAME", Text("b")), Sub("FNAM", Text("Bitter coast"))}),
      Rec("REGN", {Sub("NAME", Text("c")), Sub("FNAM", Text("Azura's Coast")), Sub("BNAM", Text("A_SLEEP"))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 3);
  CEsmRecord* pA = file->GetRecord(0);
  CEsmRecord* pB = file->GetRecord(1);
  CEsmRecord* pC = file->GetRecord(2);
  // The names differ only in case and so compare as equal.
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_NAME, pB), 0);
  EXPECT_GT(pA->CompareFields(ESM_FIELD_NAME, pC), 0);
  // The second region has no BNAM. It counts as an empty text and sorts before both of the others.
  EXPECT_GT(pA->CompareFields(ESM_FIELD_CREATURE, pB), 0);
  EXPECT_LT(pB->CompareFields(ESM_FIELD_CREATURE, pC), 0);
  EXPECT_GT(pA->CompareFields(ESM_FIELD_CREATURE, pC), 0);
  EXPECT_STREQ(pB->GetFieldString(ESM_FIELD_CREATURE), "");
  EXPECT_LT(pA->CompareFields(ESM_FIELD_ID, pB), 0);
}

}  // namespace
