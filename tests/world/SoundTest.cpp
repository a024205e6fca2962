// Sounds (SOUN): volume and ranges held to a byte; sound generators (SNDG): the
// generator type names and the optional creature.
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"

using namespace itemkit;
using esmbytes::Str;

namespace {

// The DATA bytes are volume, minimum range and maximum range, in that order. The sounds built here
// share one FNAM, so two of them compare as equal by name. DATA comes last because
// SoundDamagedBlocks looks at the last block written.
Bytes Sound(const char* pID, const Bytes& data) {
  return Rec("SOUN", {Sub("NAME", Text(pID)), Sub("FNAM", Text("fx\\a.wav")), Sub("DATA", data)});
}

// The third record has a NAME alone: its missing DATA reads as zeros and its missing FNAM as an
// empty text.
TEST(SoundRecord, VolumeAndRangesReadAndCompare) {
  std::unique_ptr<CEsmFile> file = LoadFile(
      Cat({Sound("loud", {255, 10, 200}), Sound("half", {128, 30, 100}), Rec("SOUN", {Sub("NAME", Text("bare"))})}));
  ASSERT_EQ(file->GetNumRecords(), 3);
  CEsmRecord* pLoud = file->GetRecord(0);
  CEsmRecord* pHalf = file->GetRecord(1);
  CEsmRecord* pBare = file->GetRecord(2);
  EXPECT_STREQ(pLoud->GetFieldString(ESM_FIELD_VOLUME), "1.00");
  // 128 / 255 is about 0.502, shown with two decimals.
  EXPECT_STREQ(pHalf->GetFieldString(ESM_FIELD_VOLUME), "0.50");
  EXPECT_STREQ(pLoud->GetFieldString(ESM_FIELD_MINRANGE), "10");
  EXPECT_STREQ(pLoud->GetFieldString(ESM_FIELD_MAXRANGE), "200");
  EXPECT_STREQ(pLoud->GetFieldString(ESM_FIELD_NAME), "fx\\a.wav");
  EXPECT_STREQ(pBare->GetFieldString(ESM_FIELD_VOLUME), "0.00");
  EXPECT_STREQ(pBare->GetFieldString(ESM_FIELD_MINRANGE), "0");
  EXPECT_STREQ(pBare->GetFieldString(ESM_FIELD_NAME), "");
  EXPECT_STREQ(pLoud->GetItemType(), "Sound");

  // Volumes are compared in hundredths cut to a whole number: (255 - 128) / 255 * 100 is about
  // 49.8, which gives 49. The ranges below subtract their bytes directly.
  EXPECT_EQ(pLoud->CompareFields(ESM_FIELD_VOLUME, pHalf), 49);
  EXPECT_EQ(pHalf->CompareFields(ESM_FIELD_MINRANGE, pLoud), 20);
  EXPECT_EQ(pLoud->CompareFields(ESM_FIELD_MAXRANGE, pBare), 200);
  EXPECT_EQ(pLoud->CompareFields(ESM_FIELD_NAME, pHalf), 0);
  EXPECT_GT(pLoud->CompareFields(ESM_FIELD_NAME, pBare), 0);
}

TEST(SoundRecord, SettingHoldsValuesToAByte) {
  CEsmFile file;
  auto* pSound = dynamic_cast<CEsmSound*>(NewRecord(file, "SOUN"));
  ASSERT_NE(pSound, nullptr);
  EXPECT_EQ(SubTypes(*pSound), (std::vector<std::string>{"NAME", "FNAM", "DATA"}));
  EXPECT_EQ(BlockOf(*pSound, "DATA"), Fill(3));
  EXPECT_STREQ(pSound->GetID(), "");
  // The new FNAM takes the file name; the ID stays the NAME's.
  EXPECT_TRUE(pSound->SetFieldValue(ESM_FIELD_NAME, "fx\\new.wav"));
  EXPECT_STREQ(pSound->GetSoundFile(), "fx\\new.wav");
  EXPECT_STREQ(pSound->GetID(), "");
  // The steps run in order on one sound, so each expected block includes what earlier steps left:
  // the 255 from volume "1" stays in front through all the range steps. A volume is multiplied by
  // 255 and cut, so 0.5 gives 127.5 and is stored as 127. Values out of range are held at 0 or
  // 255, as with 300 and -5, and "42x" counts as its leading number.
  const struct {
    int32_t Field;
    const char* Text;
    Bytes Data;
    // clang-format off
  } steps[] = {
      {ESM_FIELD_VOLUME, "0.5", {127, 0, 0}},   {ESM_FIELD_VOLUME, "1.5", {255, 0, 0}},
      {ESM_FIELD_VOLUME, "-0.2", {0, 0, 0}},    {ESM_FIELD_VOLUME, "1", {255, 0, 0}},
      {ESM_FIELD_MINRANGE, "300", {255, 255, 0}}, {ESM_FIELD_MINRANGE, "-5", {255, 0, 0}},
      {ESM_FIELD_MAXRANGE, "42x", {255, 0, 42}},  {ESM_FIELD_MAXRANGE, "255", {255, 0, 255}},
  };
  // clang-format on
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Text);
    EXPECT_TRUE(pSound->SetFieldValue(step.Field, step.Text));
    EXPECT_EQ(BlockOf(*pSound, "DATA"), step.Data);
  }
  EXPECT_TRUE(pSound->SetFieldValue(ESM_FIELD_NAME, "x.wav"));
  EXPECT_STREQ(pSound->GetFieldString(ESM_FIELD_NAME), "x.wav");
  // The second file name replaced the text of the existing FNAM instead of adding another one.
  EXPECT_EQ(Types(WriteRecord(*pSound)), (std::vector<std::string>{"NAME", "FNAM", "DATA"}));
}

// DATA holds the type as a number. A number without a name, such as 9, reads as "Unknown", and a
// record without DATA reads as type 0, "Left Foot".
TEST(SoundGen, TypeNamesSetByNameAndCompareByNumber) {
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({Rec("SNDG", {Sub("NAME", Text("a")), Sub("DATA", I32(7)), Sub("SNAM", Text("land"))}),
                    Rec("SNDG", {Sub("NAME", Text("b")), Sub("DATA", I32(4)), Sub("SNAM", Text("moan"))}),
                    Rec("SNDG", {Sub("NAME", Text("c")), Sub("DATA", I32(9))}),
                    Rec("SNDG", {Sub("NAME", Text("d")), Sub("DATA", I32(6)), Sub("CNAM", Text("rat"))}),
                    Rec("SNDG", {Sub("NAME", Text("e"))})}));
  ASSERT_EQ(file->GetNumRecords(), 5);
  CEsmRecord* pLand = file->GetRecord(0);
  CEsmRecord* pMoan = file->GetRecord(1);
  EXPECT_STREQ(pLand->GetFieldString(ESM_FIELD_TYPE), "Land");
  EXPECT_STREQ(file->GetRecord(2)->GetFieldString(ESM_FIELD_TYPE), "Unknown");
  EXPECT_STREQ(file->GetRecord(3)->GetFieldString(ESM_FIELD_TYPE), "Scream");
  EXPECT_STREQ(file->GetRecord(4)->GetFieldString(ESM_FIELD_TYPE), "Left Foot");
  EXPECT_STREQ(file->GetRecord(3)->GetFieldString(ESM_FIELD_CREATURE), "rat");
  EXPECT_STREQ(pLand->GetFieldString(ESM_FIELD_SOUND), "land");
  EXPECT_STREQ(pLand->GetItemType(), "Sound Gen");
  // The type numbers are subtracted, 7 - 4 = 3, so the order is not alphabetical. A missing DATA
  // counts as 0 in the next line, which gives -4.
  EXPECT_EQ(pLand->CompareFields(ESM_FIELD_TYPE, pMoan), 3);
  EXPECT_EQ(file->GetRecord(4)->CompareFields(ESM_FIELD_TYPE, pMoan), -4);
  EXPECT_LT(pLand->CompareFields(ESM_FIELD_SOUND, pMoan), 0);
  EXPECT_LT(pLand->CompareFields(ESM_FIELD_CREATURE, file->GetRecord(3)), 0);

  // Letter case is ignored when setting, and the name reads back in its standard spelling.
  EXPECT_TRUE(pLand->SetFieldValue(ESM_FIELD_TYPE, "swim right"));
  EXPECT_STREQ(pLand->GetFieldString(ESM_FIELD_TYPE), "Swim Right");
  // "Jump" is not a type name. The call still returns true, but the 3 stored for "Swim Right"
  // stays.
  EXPECT_TRUE(pLand->SetFieldValue(ESM_FIELD_TYPE, "Jump"));
  EXPECT_EQ(dynamic_cast<CEsmSoundGen*>(pLand)->GetGenType(), 3);
  // This record has no DATA to hold the number and none is added, so the type still reads as 0. A
  // missing CNAM is treated differently and is created when a creature is set.
  EXPECT_TRUE(file->GetRecord(4)->SetFieldValue(ESM_FIELD_TYPE, "Roar"));
  EXPECT_STREQ(file->GetRecord(4)->GetFieldString(ESM_FIELD_TYPE), "Left Foot");
}

TEST(SoundGen, CreatureIsAddedAtTheEndAndClearedEverywhere) {
  CEsmFile file;
  CEsmRecord* pGen = NewRecord(file, "SNDG");
  ASSERT_NE(dynamic_cast<CEsmSoundGen*>(pGen), nullptr);
  const std::vector<WrittenSub> fresh = WriteRecord(*pGen);
  // A new generator has no CNAM, since the creature is optional.
  EXPECT_EQ(Types(fresh), (std::vector<std::string>{"NAME", "SNAM", "DATA"}));
  ASSERT_EQ(fresh.size(), 3u);
  EXPECT_EQ(fresh[2].Data, I32(0));

  EXPECT_TRUE(pGen->SetFieldValue(ESM_FIELD_CREATURE, "mudcrab"));
  EXPECT_TRUE(pGen->SetFieldValue(ESM_FIELD_SOUND, "crab moan"));
  EXPECT_EQ(SubTypes(*pGen), (std::vector<std::string>{"NAME", "SNAM", "DATA", "CNAM"}));
  EXPECT_STREQ(pGen->GetFieldString(ESM_FIELD_CREATURE), "mudcrab");
  EXPECT_STREQ(pGen->GetFieldString(ESM_FIELD_SOUND), "crab moan");

  // Of the two CNAM blocks the later one is read. Clearing the creature has to remove both, or
  // "one" would take its place; the DATA between them stays and still reads as type 1, "Right
  // Foot".
  std::unique_ptr<CEsmFile> loaded = LoadFile(
      Rec("SNDG", {Sub("NAME", Text("g")), Sub("CNAM", Text("one")), Sub("DATA", I32(1)), Sub("CNAM", Text("two"))}));
  ASSERT_EQ(loaded->GetNumRecords(), 1);
  CEsmRecord* pTwo = loaded->GetRecord(0);
  EXPECT_STREQ(pTwo->GetFieldString(ESM_FIELD_CREATURE), "two");
  EXPECT_TRUE(pTwo->SetFieldValue(ESM_FIELD_CREATURE, ""));
  EXPECT_EQ(SubTypes(*pTwo), (std::vector<std::string>{"NAME", "DATA"}));
  EXPECT_STREQ(pTwo->GetFieldString(ESM_FIELD_CREATURE), "");
  EXPECT_STREQ(pTwo->GetFieldString(ESM_FIELD_TYPE), "Right Foot");
}

// Sound blocks of the wrong size: fields past the end read as 0 and are not
// stored; each block is written back with its size.
TEST(SoundDamagedBlocks, FieldsStayInsideTheBlockAndSizesAreKept) {
  // A maximum range is the third byte, so a DATA of 1 byte reads it as 0 and stays {200} after the
  // set. In the block of 5 bytes the third byte becomes 7 and the two extra bytes are kept. A type
  // in 2 bytes, {5, 0}, still reads as 5, "Roar", and is stored back as {7, 0}.
  const struct {
    const char* Label;
    Bytes Record;
    int32_t Field;
    const char* Text;
    Bytes Expected;  // the DATA written back after setting the field to 7
    // clang-format off
  } cases[] = {
      {"SOUN DATA of 1 byte", Sound("s", {200}), ESM_FIELD_MAXRANGE, "0", {200}},
      {"SOUN DATA of 0 bytes", Sound("s", {}), ESM_FIELD_VOLUME, "0.00", {}},
      {"SOUN DATA of 5 bytes", Sound("s", {1, 2, 3, 4, 5}), ESM_FIELD_MAXRANGE, "3", {1, 2, 7, 4, 5}},
      {"SNDG DATA of 2 bytes", Rec("SNDG", {Sub("NAME", Text("g")), Sub("DATA", {5, 0})}), ESM_FIELD_TYPE, "Roar",
       {7, 0}},
      {"SNDG DATA of 6 bytes", Rec("SNDG", {Sub("NAME", Text("g")), Sub("DATA", {2, 0, 0, 0, 9, 9})}),
       ESM_FIELD_TYPE, "Swim Left", {7, 0, 0, 0, 9, 9}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::unique_ptr<CEsmFile> file = LoadFile(c.Record);
    ASSERT_EQ(file->GetNumRecords(), 1);
    CEsmRecord& record = *file->GetRecord(0);
    EXPECT_STREQ(record.GetFieldString(c.Field), c.Text);
    // "Land" is the name of type 7, so the type cases store the same number as the range cases. A
    // volume of "7" would be held at full volume, but the block in that case is empty and takes
    // nothing.
    EXPECT_TRUE(record.SetFieldValue(c.Field, c.Field == ESM_FIELD_TYPE ? "Land" : "7"));
    const std::vector<WrittenSub> written = WriteRecord(record);
    ASSERT_FALSE(written.empty());
    // Each record in the table has DATA as its last subrecord, so the last block written is the
    // one to check.
    EXPECT_EQ(written.back().Type, "DATA");
    EXPECT_EQ(written.back().Data, c.Expected);
  }
}

}  // namespace
