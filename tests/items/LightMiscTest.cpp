// Lights (sound subrecord, the icon kept even when empty, colour and flags kept as
// read) and miscellaneous items (the unnamed third number, the usual icon rule).
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"

using namespace itemkit;

namespace {

// A new LIGH already carries five subrecords, from NAME to LHDT. The first sound adds SNAM behind
// them and the second replaces the text inside it, so the written record has six subrecords and
// not seven.
TEST(LightSound, SettingTheSoundAddsOneSnamAfterTheData) {
  CEsmFile file;
  auto* pLight = dynamic_cast<CEsmLight*>(NewRecord(file, "LIGH"));
  ASSERT_NE(pLight, nullptr);
  EXPECT_STREQ(pLight->GetFieldString(ESM_FIELD_SOUND), "");
  EXPECT_TRUE(pLight->SetFieldValue(ESM_FIELD_SOUND, "Fire"));
  EXPECT_TRUE(pLight->SetFieldValue(ESM_FIELD_SOUND, "Torch Crackle"));
  EXPECT_STREQ(pLight->GetFieldString(ESM_FIELD_SOUND), "Torch Crackle");
  const std::vector<WrittenSub> written = WriteRecord(*pLight);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "FNAM", "MODL", "ITEX", "LHDT", "SNAM"}));
  ASSERT_EQ(written.size(), 6u);
  EXPECT_EQ(written[5].Data, Text("Torch Crackle"));
  // The sound name counts as something the light refers to, and the lookup ignores case.
  EXPECT_TRUE(pLight->IsUsed("torch crackle"));

  // An empty text keeps an empty SNAM; only no text at all removes it.
  EXPECT_TRUE(pLight->SetFieldValue(ESM_FIELD_SOUND, ""));
  // Five subrecords of the new record plus the empty SNAM make six.
  EXPECT_EQ(pLight->GetNumSubRecords(), 6);
  EXPECT_STREQ(pLight->GetSound(), "");
  pLight->SetSound(nullptr);
  EXPECT_EQ(SubTypes(*pLight), (std::vector<std::string>{"NAME", "FNAM", "MODL", "ITEX", "LHDT"}));
  // With SNAM just removed, an empty text has to create it again, which brings the count back from
  // five to six.
  pLight->SetSound("");
  EXPECT_EQ(pLight->GetNumSubRecords(), 6);
}

// The three records differ in the sound alone as far as this comparison goes: "fire", "FIRE" and
// no SNAM. The missing one sorts like an empty text, before any name, and the last two checks ask
// for that in both directions.
TEST(LightSound, SoundsCompareIgnoringCaseAndMissingIsEmpty) {
  std::unique_ptr<CEsmFile> file = LoadFile(
      Cat({Rec("LIGH", {Sub("NAME", Text("a")), Sub("SNAM", Text("fire"))}),
           Rec("LIGH", {Sub("NAME", Text("b")), Sub("SNAM", Text("FIRE"))}), Rec("LIGH", {Sub("NAME", Text("c"))})}));
  ASSERT_EQ(file->GetNumRecords(), 3);
  EXPECT_EQ(file->GetRecord(0)->CompareFields(ESM_FIELD_SOUND, file->GetRecord(1)), 0);
  EXPECT_GT(file->GetRecord(0)->CompareFields(ESM_FIELD_SOUND, file->GetRecord(2)), 0);
  EXPECT_LT(file->GetRecord(2)->CompareFields(ESM_FIELD_SOUND, file->GetRecord(0)), 0);
}

// The same steps run on five kinds of item. The flag in the table says whether ITEX survives an
// empty icon text.
TEST(LightIcon, AnEmptyIconIsKeptByALightAndRemovedByOtherItems) {
  const struct {
    const char* Type;
    bool KeepsEmpty;
  } kinds[] = {{"LIGH", true}, {"MISC", false}, {"WEAP", false}, {"INGR", false}, {"LOCK", false}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.Type);
    CEsmFile file;
    auto* pItem = dynamic_cast<CEsmItem2*>(NewRecord(file, kind.Type));
    ASSERT_NE(pItem, nullptr);
    EXPECT_TRUE(pItem->SetFieldValue(ESM_FIELD_ICON, "icon.dds"));
    // Counted after the icon is set, so ITEX is included: a light must keep this count, and the
    // other items must end one below it.
    const int32_t count = pItem->GetNumSubRecords();
    EXPECT_TRUE(pItem->SetFieldValue(ESM_FIELD_ICON, ""));
    int32_t position;
    const CEsmSubRecord* pIcon = pItem->FindFirstSubRecord(MakeEsmType("ITEX"), position);
    if (kind.KeepsEmpty) {
      ASSERT_NE(pIcon, nullptr);
      EXPECT_EQ(pItem->GetNumSubRecords(), count);
      EXPECT_STREQ(pItem->GetFieldString(ESM_FIELD_ICON), "");
      // Index 3 is ITEX, after NAME, FNAM and MODL. Its data is one byte, the terminating zero of
      // the empty text, so the subrecord is written with size 1 and not 0.
      EXPECT_EQ(WriteRecord(*pItem)[3].Data, Bytes{0});
    } else {
      EXPECT_EQ(pIcon, nullptr);
      EXPECT_EQ(pItem->GetNumSubRecords(), count - 1);
    }
    // No text at all removes it from every item; a text then adds it at the end.
    pItem->SetIcon(nullptr);
    // For the items other than the light ITEX is already gone here, so this also covers removing
    // an icon that does not exist.
    EXPECT_EQ(pItem->FindFirstSubRecord(MakeEsmType("ITEX"), position), nullptr);
    pItem->SetIcon("again.dds");
    // The new ITEX does not return to its old place behind MODL; it is appended after the data
    // subrecord.
    EXPECT_EQ(SubTypes(*pItem).back(), "ITEX");
    EXPECT_STREQ(pItem->GetIcon(), "again.dds");
  }
  // A light without ITEX gets an empty one from an empty icon text.
  CEsmFile file;
  auto* pLight = dynamic_cast<CEsmLight*>(NewRecord(file, "LIGH"));
  ASSERT_NE(pLight, nullptr);
  // Taking out the ITEX of the new record first forces the empty text to create one, which then
  // lands behind LHDT.
  pLight->SetIcon(nullptr);
  EXPECT_TRUE(pLight->SetFieldValue(ESM_FIELD_ICON, ""));
  EXPECT_EQ(SubTypes(*pLight), (std::vector<std::string>{"NAME", "FNAM", "MODL", "LHDT", "ITEX"}));
}

// LHDT holds weight at byte 0, value at 4, time at 8 and radius at 12, followed by four bytes of
// colour and a 32-bit flag word. The setters below change the first sixteen bytes, and the last
// eight must come out exactly as they were read.
TEST(LightData, ColourAndFlagsAreKeptAsRead) {
  const Bytes colourAndFlags = Cat({{0x12, 0x34, 0x56, 0x78}, U32(0x00000341)});
  Loaded<CEsmLight> loaded = LoadOne<CEsmLight>(
      Rec("LIGH", {Sub("NAME", Text("torch")), Sub("LHDT", Cat({F32(1), I32(5), I32(600), I32(128), colourAndFlags})),
                   Sub("SNAM", Text("Fire"))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmLight& light = *loaded.Record;
  EXPECT_EQ(light.GetTime(), 600);
  EXPECT_EQ(light.GetRadius(), 128);
  EXPECT_STREQ(light.GetSound(), "Fire");
  // Time and radius are set twice, first through the text interface and then through the named
  // setters. The written block therefore holds 3600 and 512, not -1 and 256.
  EXPECT_TRUE(light.SetFieldValue(ESM_FIELD_TIME, "-1"));
  EXPECT_TRUE(light.SetFieldValue(ESM_FIELD_RADIUS, "256"));
  EXPECT_TRUE(light.SetFieldValue(ESM_FIELD_WEIGHT, "2"));
  EXPECT_TRUE(light.SetFieldValue(ESM_FIELD_VALUE, "9"));
  light.SetTime(3600);
  light.SetRadius(512);
  EXPECT_STREQ(light.GetFieldString(ESM_FIELD_RADIUS), "512");
  const std::vector<WrittenSub> written = WriteRecord(light);
  ASSERT_EQ(written.size(), 3u);
  // Index 1 is LHDT, between NAME and SNAM. Comparing the whole block catches a setter that writes
  // at the wrong offset as well as a change to colour or flags.
  EXPECT_EQ(written[1].Data, Cat({F32(2), I32(9), I32(3600), I32(512), colourAndFlags}));
}

// A record may remember where its sound and data subrecords are. After a copy those references
// must lead to the copy's own subrecords, not to those of the source.
TEST(LightData, ACopyRemembersItsOwnSoundAndData) {
  CEsmFile first;
  CEsmRecord* pLight = NewRecord(first, "LIGH");
  ASSERT_NE(pLight, nullptr);
  ASSERT_TRUE(pLight->SetFieldValue(ESM_FIELD_SOUND, "Fire"));
  ASSERT_TRUE(pLight->SetFieldValue(ESM_FIELD_RADIUS, "100"));
  CEsmFile second;
  CEsmRecord* pCopy = second.AllocNewRecord(MakeEsmType("LIGH"));
  ASSERT_NE(pCopy, nullptr);
  pCopy->Copy(pLight);
  // The source goes away before the copy is read, so pLight must not be used from here on and the
  // copy has to answer from its own data.
  first.Destroy();
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_SOUND), "Fire");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_RADIUS), "100");
  EXPECT_TRUE(pCopy->SetFieldValue(ESM_FIELD_SOUND, "Water"));
  // Still one SNAM: the copy changed the sound it had taken over instead of appending a second
  // one.
  EXPECT_EQ(SubTypes(*pCopy), (std::vector<std::string>{"NAME", "FNAM", "MODL", "ITEX", "LHDT", "SNAM"}));
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_SOUND), "Water");
}

// MCDT is a float weight, an integer value and a third integer at byte 8. The stored -7 must come
// back signed, both as a number and as text.
TEST(MiscData, TheThirdNumberIsAPlainInteger) {
  Loaded<CEsmMisc> loaded =
      LoadOne<CEsmMisc>(Rec("MISC", {Sub("NAME", Text("gold")), Sub("MCDT", Cat({F32(0), I32(1), I32(-7)}))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmMisc& misc = *loaded.Record;
  EXPECT_EQ(misc.GetUnknown(), -7);
  EXPECT_STREQ(misc.GetFieldString(ESM_FIELD_UNKNOWN), "-7");
  misc.SetUnknown(1);
  EXPECT_EQ(BlockOf(misc, "MCDT"), Cat({F32(0), I32(1), I32(1)}));
  // 99999999999 does not fit in 32 bits. The text is still accepted, and the stored number stops
  // at 2147483647 instead of wrapping.
  EXPECT_TRUE(misc.SetFieldValue(ESM_FIELD_UNKNOWN, "99999999999"));
  EXPECT_EQ(misc.GetUnknown(), INT32_MAX);
}

}  // namespace
