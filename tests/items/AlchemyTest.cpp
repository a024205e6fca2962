// Potions: the icon held in TEXT, the auto-calculated flag, and the ENAM magic
// effect entries (CEsmSubENAM) they list.
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"

using namespace itemkit;

namespace {

// Builds one 24-byte ENAM: a 16-bit index, one byte each for skill and attribute, then five 32-bit
// values. The last two follow from magnitude, so 20 gives 20 and 25. The defaults of 0xFF mean no
// skill and no attribute.
Bytes Effect(int32_t index, uint8_t skill = 0xFF, uint8_t attribute = 0xFF, int32_t range = 0, int32_t magnitude = 0) {
  return Cat({I16(index), {skill, attribute}, I32(range), I32(0), I32(30), I32(magnitude), I32(magnitude + 5)});
}

// Index 0 is a real effect, Water Breathing, so an entry of zeros alone would claim to use it. A
// new entry therefore starts with 0xFF in its first four bytes, which reads as index -1 with no
// skill and no attribute, and zeros in the other 20.
TEST(AlchemyEffect, NewEntryHasNoEffectSkillOrAttribute) {
  CEsmSubENAM entry;
  entry.CreateNew();
  ASSERT_EQ(entry.GetDataSize(), 24);
  EXPECT_EQ(Bytes(entry.GetData(), entry.GetData() + 24), Cat({Fill(4, 0xFF), Fill(20)}));
  EXPECT_EQ(entry.GetEffect(), -1);
  EXPECT_FALSE(entry.IsUsed("Water Breathing"));
}

// Loads three effects, changes a field in another subrecord and checks that the entries come back
// byte for byte. The third has a skill, an attribute and a range of its own, so a loss in those
// bytes would show.
TEST(AlchemyEffect, EntriesAreWrittenBackUnchangedInOrder) {
  const Bytes first = Effect(0, 0xFF, 0xFF, 0, 10);
  const Bytes second = Effect(14, 0xFF, 0xFF, 2, 20);
  const Bytes third = Effect(1, 4, 2, 1, 1);
  Loaded<CEsmAlchemy> loaded =
      LoadOne<CEsmAlchemy>(Rec("ALCH", {Sub("NAME", Text("p_potion")), Sub("MODL", Text("m.nif")),
                                        Sub("TEXT", Text("p.dds")), Sub("ALDT", Cat({F32(1), I32(20), I32(0)})),
                                        Sub("ENAM", first), Sub("ENAM", second), Sub("ENAM", third)}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmAlchemy& potion = *loaded.Record;
  // NAME, MODL, TEXT and ALDT take positions 0 to 3, so the effect entries are 4 to 6.
  for (int32_t i = 4; i < 7; ++i) EXPECT_NE(dynamic_cast<CEsmSubENAM*>(potion.GetSubRecord(i)), nullptr);
  ASSERT_TRUE(potion.SetFieldValue(ESM_FIELD_VALUE, "25"));
  const std::vector<WrittenSub> written = WriteRecord(potion);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "MODL", "TEXT", "ALDT", "ENAM", "ENAM", "ENAM"}));
  ASSERT_EQ(written.size(), 7u);
  // The set changes just the second value of ALDT, 20 to 25; the weight before it and the flag
  // after it stay.
  EXPECT_EQ(written[3].Data, Cat({F32(1), I32(25), I32(0)}));
  EXPECT_EQ(written[4].Data, first);
  EXPECT_EQ(written[5].Data, second);
  EXPECT_EQ(written[6].Data, third);

  // The potion uses every effect it lists, whatever the letter case.
  EXPECT_TRUE(potion.IsUsed("water breathing"));
  // The entries hold the indexes 0, 14 and 1, which are Water Breathing, Fire Damage and Swift
  // Swim. A part of a name such as "Fire" is no match, and neither is the potion's own ID.
  EXPECT_TRUE(potion.IsUsed("FIRE DAMAGE"));
  EXPECT_TRUE(potion.IsUsed("Swift Swim"));
  EXPECT_FALSE(potion.IsUsed("Fire"));
  EXPECT_FALSE(potion.IsUsed("p_potion"));
}

// The index needs two bytes. A block of none or one gives -1, while two or three bytes are enough
// to read it, so 1 is found as Swift Swim. The index 600 is read as stored but has no effect in
// the table, so it uses nothing.
TEST(AlchemyEffect, EntriesShorterThanTheirLayoutAreReadSafely) {
  const struct {
    Bytes Block;
    int32_t Effect;
    bool UsesSwiftSwim;
    // clang-format off
  } cases[] = {
      {{}, -1, false},
      {{1}, -1, false},
      {I16(1), 1, true},
      {Cat({I16(1), {0xFF}}), 1, true},
      {I16(600), 600, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Block.size());
    Loaded<CEsmAlchemy> loaded = LoadOne<CEsmAlchemy>(Rec("ALCH", {Sub("NAME", Text("p")), Sub("ENAM", c.Block)}));
    ASSERT_NE(loaded.Record, nullptr);
    auto* pEntry = dynamic_cast<CEsmSubENAM*>(loaded.Record->GetSubRecord(1));
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->GetEffect(), c.Effect);
    EXPECT_EQ(pEntry->IsUsed("swift swim"), c.UsesSwiftSwim);
    // The record gives the same answer as its entry, since a potion uses what its entries use.
    EXPECT_EQ(loaded.Record->IsUsed("Swift Swim"), c.UsesSwiftSwim);
    const std::vector<WrittenSub> written = WriteRecord(*loaded.Record);
    ASSERT_EQ(written.size(), 2u);
    // A short block is written at the length it was read; padding it to 24 bytes would change a
    // file that was merely loaded and saved.
    EXPECT_EQ(written[1].Data, c.Block);
  }
}

// A new potion already has a TEXT between MODL and ALDT, so the first icon fills it in place. The
// order changes once the TEXT has been removed and made again.
TEST(AlchemyIcon, TheIconIsTheTextSubrecord) {
  CEsmFile file;
  auto* pPotion = dynamic_cast<CEsmAlchemy*>(NewRecord(file, "ALCH"));
  ASSERT_NE(pPotion, nullptr);
  EXPECT_TRUE(pPotion->SetFieldValue(ESM_FIELD_ICON, "first.dds"));
  EXPECT_STREQ(pPotion->GetFieldString(ESM_FIELD_ICON), "first.dds");
  EXPECT_EQ(SubTypes(*pPotion), (std::vector<std::string>{"NAME", "FNAM", "MODL", "TEXT", "ALDT"}));

  // An empty icon removes the TEXT; a new icon then comes at the end.
  EXPECT_TRUE(pPotion->SetFieldValue(ESM_FIELD_ICON, ""));
  EXPECT_EQ(SubTypes(*pPotion), (std::vector<std::string>{"NAME", "FNAM", "MODL", "ALDT"}));
  EXPECT_STREQ(pPotion->GetFieldString(ESM_FIELD_ICON), "");
  EXPECT_TRUE(pPotion->SetFieldValue(ESM_FIELD_ICON, "x.dds"));
  const std::vector<WrittenSub> written = WriteRecord(*pPotion);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "FNAM", "MODL", "ALDT", "TEXT"}));
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(written[4].Data, Text("x.dds"));
  // A null icon works like an empty one and removes the TEXT, 5 subrecords to 4.
  pPotion->SetIcon(nullptr);
  EXPECT_EQ(pPotion->GetNumSubRecords(), 4);
}

// An ITEX has no kind in a potion's table: it stays a raw subrecord and the TEXT
// before it remains the icon.
TEST(AlchemyIcon, ARawItexDoesNotReplaceTheTextIcon) {
  // The ITEX comes after the TEXT, so a potion that took the last icon-like subrecord would answer
  // "x".
  Loaded<CEsmAlchemy> loaded = LoadOne<CEsmAlchemy>(
      Rec("ALCH", {Sub("NAME", Text("p")), Sub("TEXT", Text("icon.dds")), Sub("ITEX", Text("x"))}));
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_ICON), "icon.dds");
}

// Only an entry naming an effect of the table uses anything, the empty ID included.
TEST(AlchemyEffect, EntriesOutsideTheEffectTableUseNothing) {
  for (int32_t index : {-1, 138, 600}) {
    SCOPED_TRACE(index);
    Loaded<CEsmAlchemy> loaded =
        LoadOne<CEsmAlchemy>(Rec("ALCH", {Sub("NAME", Text("p")), Sub("ENAM", Effect(index))}));
    ASSERT_NE(loaded.Record, nullptr);
    // If an index without an effect were looked up as an empty name, it would match the empty ID;
    // the entry has to be rejected before any names are compared.
    EXPECT_FALSE(loaded.Record->IsUsed(""));
  }
}

TEST(AlchemyIcon, IconsCompareAsTexts) {
  std::unique_ptr<CEsmFile> file = LoadFile(
      Cat({Rec("ALCH", {Sub("NAME", Text("a")), Sub("TEXT", Text("b.dds"))}),
           Rec("ALCH", {Sub("NAME", Text("b")), Sub("TEXT", Text("A.DDS"))}), Rec("ALCH", {Sub("NAME", Text("c"))})}));
  ASSERT_EQ(file->GetNumRecords(), 3);
  EXPECT_GT(file->GetRecord(0)->CompareFields(ESM_FIELD_ICON, file->GetRecord(1)), 0);
  // The third potion has no TEXT and sorts before one that has an icon.
  EXPECT_GT(file->GetRecord(1)->CompareFields(ESM_FIELD_ICON, file->GetRecord(2)), 0);
  EXPECT_STREQ(file->GetRecord(1)->GetFieldString(ESM_FIELD_ICON), "A.DDS");
}

// The comparison subtracts the stored numbers and does not reduce them to yes or no first: 5
// against 1 gives 4 although both show "Yes". A potion without ALDT counts as 0, which gives 5 one
// way and -5 the other. The scroll flag of books compares differently.
TEST(AlchemyAutoCalc, ComparesTheStoredValues) {
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({Rec("ALCH", {Sub("NAME", Text("five")), Sub("ALDT", Cat({F32(1), I32(2), I32(5)}))}),
                    Rec("ALCH", {Sub("NAME", Text("one")), Sub("ALDT", Cat({F32(1), I32(2), I32(1)}))}),
                    Rec("ALCH", {Sub("NAME", Text("none"))})}));
  ASSERT_EQ(file->GetNumRecords(), 3);
  auto* pFive = dynamic_cast<CEsmAlchemy*>(file->GetRecord(0));
  ASSERT_NE(pFive, nullptr);
  EXPECT_STREQ(pFive->GetFieldString(ESM_FIELD_AUTOCALC), "Yes");
  EXPECT_TRUE(pFive->IsAutoCalc());
  EXPECT_EQ(pFive->CompareFields(ESM_FIELD_AUTOCALC, file->GetRecord(1)), 4);
  EXPECT_EQ(pFive->CompareFields(ESM_FIELD_AUTOCALC, file->GetRecord(2)), 5);
  EXPECT_EQ(file->GetRecord(2)->CompareFields(ESM_FIELD_AUTOCALC, pFive), -5);
  // Setting stores 1 or 0.
  EXPECT_TRUE(pFive->SetFieldValue(ESM_FIELD_AUTOCALC, "7"));
  // The text "7" counts as true and is stored as 1, so the 5 that was read is gone after a set;
  // weight and value stay.
  EXPECT_EQ(BlockOf(*pFive, "ALDT"), Cat({F32(1), I32(2), I32(1)}));
  pFive->SetAutoCalc(false);
  EXPECT_EQ(BlockOf(*pFive, "ALDT"), Cat({F32(1), I32(2), I32(0)}));
  EXPECT_FALSE(pFive->IsAutoCalc());
}

// The class of a subrecord depends on the type of its record as well as on its own type: the same
// ENAM is an effect entry in a potion and a plain name, the enchantment, in a weapon. Reading one
// as the other would take text for numbers.
TEST(AlchemyFields, ENAMIsAnEffectEntryOnlyInPotions) {
  const Bytes entry = Effect(0);
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({Rec("ALCH", {Sub("NAME", Text("p")), Sub("ENAM", entry)}),
                                                 Rec("WEAP", {Sub("NAME", Text("w")), Sub("ENAM", Text("ench"))})}));
  ASSERT_EQ(file->GetNumRecords(), 2);
  EXPECT_NE(dynamic_cast<CEsmSubENAM*>(file->GetRecord(0)->GetSubRecord(1)), nullptr);
  EXPECT_NE(dynamic_cast<CEsmSubName*>(file->GetRecord(1)->GetSubRecord(1)), nullptr);
  // A potion has no enchantment field.
  EXPECT_STREQ(file->GetRecord(0)->GetFieldString(ESM_FIELD_ENCHANT), "");
  EXPECT_STREQ(file->GetRecord(1)->GetFieldString(ESM_FIELD_ENCHANT), "ench");
}

}  // namespace
