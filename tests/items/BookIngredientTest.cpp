// Books (scroll flag, taught skill, text subrecord, enchantment points) and
// ingredients (four magic effect slots shown by name, and the effects they use).
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"
#include "support/ErrorHandler.h"

using namespace itemkit;

namespace {

// Builds the 20-byte BKDT: weight at 0, value at 4, scroll flag at 8, skill at 12, enchantment
// points at 16. Weight 1 and value 10 are fixed, so a set that strays into them shows.
Bytes BookBlock(int32_t scroll, int32_t skill, int32_t points = 0) {
  return Cat({F32(1.0f), I32(10), I32(scroll), I32(skill), I32(points)});
}

// A new book comes with an empty TEXT, no scroll flag and no skill. The set fills the TEXT it
// finds, which is why it stays last in the written order.
TEST(BookText, SetsTheExistingTextSubrecord) {
  CEsmFile file;
  auto* pBook = dynamic_cast<CEsmBook*>(NewRecord(file, "BOOK"));
  ASSERT_NE(pBook, nullptr);
  EXPECT_STREQ(pBook->GetFieldString(ESM_FIELD_TEXT), "");
  EXPECT_STREQ(pBook->GetFieldString(ESM_FIELD_SCROLL), "No");
  EXPECT_STREQ(pBook->GetFieldString(ESM_FIELD_TEACHES), "");
  EXPECT_TRUE(pBook->SetFieldValue(ESM_FIELD_TEXT, "Once upon a time"));
  EXPECT_STREQ(pBook->GetFieldString(ESM_FIELD_TEXT), "Once upon a time");
  EXPECT_STREQ(pBook->GetText(), "Once upon a time");
  const std::vector<WrittenSub> written = WriteRecord(*pBook);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "FNAM", "MODL", "ITEX", "BKDT", "TEXT"}));
  ASSERT_EQ(written.size(), 6u);
  EXPECT_EQ(written[5].Data, Text("Once upon a time"));
}

// TEXT is not made on demand: the set returns true, yet the field stays empty and no subrecord is
// added. Callers cannot take the result as proof that the words were kept.
TEST(BookText, ABookWithoutTextGetsNoneFromSetField) {
  const Bytes bytes = Rec("BOOK", {Sub("NAME", Text("b")), Sub("BKDT", BookBlock(0, -1))});
  Loaded<CEsmBook> loaded = LoadOne<CEsmBook>(bytes);
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_TEXT, "words"));
  EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_TEXT), "");
  EXPECT_EQ(SubTypes(*loaded.Record), (std::vector<std::string>{"NAME", "BKDT"}));
}

TEST(BookText, TextsCompareThroughTheBaseIgnoringCase) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({Rec("BOOK", {Sub("NAME", Text("a")), Sub("TEXT", Text("beta"))}),
                                                 Rec("BOOK", {Sub("NAME", Text("b")), Sub("TEXT", Text("ALPHA"))}),
                                                 Rec("BOOK", {Sub("NAME", Text("c")), Sub("TEXT", Text("Beta"))})}));
  ASSERT_EQ(file->GetNumRecords(), 3);
  EXPECT_GT(file->GetRecord(0)->CompareFields(ESM_FIELD_TEXT, file->GetRecord(1)), 0);
  // "beta" and "Beta" are equal, which a comparison by bytes would not give.
  EXPECT_EQ(file->GetRecord(0)->CompareFields(ESM_FIELD_TEXT, file->GetRecord(2)), 0);
}

// Unlike the potion's auto-calculated flag, the scroll flag is reduced to yes or no before it is
// compared: 5 against 1 gives 0, where the potion gives 4.
TEST(BookScroll, AnyNonZeroFlagIsAScroll) {
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({Rec("BOOK", {Sub("NAME", Text("five")), Sub("BKDT", BookBlock(5, -1))}),
                    Rec("BOOK", {Sub("NAME", Text("one")), Sub("BKDT", BookBlock(1, -1))}),
                    Rec("BOOK", {Sub("NAME", Text("none"))})}));
  ASSERT_EQ(file->GetNumRecords(), 3);
  auto* pFive = dynamic_cast<CEsmBook*>(file->GetRecord(0));
  ASSERT_NE(pFive, nullptr);
  EXPECT_STREQ(pFive->GetFieldString(ESM_FIELD_SCROLL), "Yes");
  EXPECT_TRUE(pFive->IsScroll());
  EXPECT_EQ(pFive->CompareFields(ESM_FIELD_SCROLL, file->GetRecord(1)), 0);
  // A book without data counts as no scroll.
  EXPECT_EQ(pFive->CompareFields(ESM_FIELD_SCROLL, file->GetRecord(2)), 1);
  EXPECT_EQ(file->GetRecord(2)->CompareFields(ESM_FIELD_SCROLL, pFive), -1);

  // A text that does not mean yes clears the flag instead of leaving it. The set writes 1 or 0
  // over the 5 that was read, and the skill of -1 behind it is untouched.
  EXPECT_TRUE(pFive->SetFieldValue(ESM_FIELD_SCROLL, "maybe"));
  EXPECT_EQ(BlockOf(*pFive, "BKDT"), BookBlock(0, -1));
  pFive->SetScroll(true);
  EXPECT_EQ(BlockOf(*pFive, "BKDT"), BookBlock(1, -1));
}

// ESM_FIELD_TEACHES and ESM_FIELD_SKILL read and write the same four bytes at offset 12, so a
// value set through one id is seen through the other.
TEST(BookSkill, TeachesAndSkillAreOneField) {
  CEsmFile file;
  auto* pBook = dynamic_cast<CEsmBook*>(NewRecord(file, "BOOK"));
  auto* pOther = dynamic_cast<CEsmBook*>(NewRecord(file, "BOOK"));
  ASSERT_TRUE(pBook != nullptr && pOther != nullptr);
  EXPECT_TRUE(pBook->SetFieldValue(ESM_FIELD_TEACHES, "alchemy"));
  EXPECT_EQ(pBook->GetSkill(), 16);
  EXPECT_STREQ(pBook->GetFieldString(ESM_FIELD_SKILL), "Alchemy");
  // A text that is no skill name leaves the skill in place, through either id.
  EXPECT_TRUE(pBook->SetFieldValue(ESM_FIELD_SKILL, "Basket Weaving"));
  EXPECT_TRUE(pBook->SetFieldValue(ESM_FIELD_TEACHES, ""));
  // An unknown name is ignored here, while armour and clothing store a fallback type for one. The
  // empty text is ignored too, so these fields cannot take a skill away again.
  EXPECT_EQ(pBook->GetSkill(), 16);
  EXPECT_EQ(BlockOf(*pBook, "BKDT"), Cat({Fill(12), I32(16), Fill(4)}));

  EXPECT_TRUE(pOther->SetFieldValue(ESM_FIELD_SKILL, "Block"));
  // By name, not by index: "Alchemy" (16) sorts before "Block" (0).
  EXPECT_LT(pBook->CompareFields(ESM_FIELD_TEACHES, pOther), 0);
  EXPECT_GT(pOther->CompareFields(ESM_FIELD_SKILL, pBook), 0);
}

// Index 26 still has a name and 27 does not. An index past the end, a negative one and a book
// without BKDT all show an empty text, so they compare equal to each other and sort before a named
// skill.
TEST(BookSkill, IndexesOutsideTheSkillTableShowEmptyAndSortFirst) {
  std::unique_ptr<CEsmFile> file = LoadFile(
      Cat({Rec("BOOK", {Sub("NAME", Text("a")), Sub("BKDT", BookBlock(0, 27))}),
           Rec("BOOK", {Sub("NAME", Text("b")), Sub("BKDT", BookBlock(0, 26))}), Rec("BOOK", {Sub("NAME", Text("c"))}),
           Rec("BOOK", {Sub("NAME", Text("d")), Sub("BKDT", BookBlock(0, -5))})}));
  ASSERT_EQ(file->GetNumRecords(), 4);
  CEsmRecord* pOutside = file->GetRecord(0);
  EXPECT_STREQ(pOutside->GetFieldString(ESM_FIELD_TEACHES), "");
  EXPECT_STRNE(file->GetRecord(1)->GetFieldString(ESM_FIELD_TEACHES), "");
  EXPECT_LT(pOutside->CompareFields(ESM_FIELD_TEACHES, file->GetRecord(1)), 0);
  EXPECT_EQ(pOutside->CompareFields(ESM_FIELD_TEACHES, file->GetRecord(2)), 0);
  EXPECT_EQ(file->GetRecord(3)->CompareFields(ESM_FIELD_SKILL, file->GetRecord(2)), 0);
}

TEST(BookEnchantPts, FieldAndVirtualUseOffsetSixteen) {
  CEsmFile file;
  auto* pBook = dynamic_cast<CEsmBook*>(NewRecord(file, "BOOK"));
  ASSERT_NE(pBook, nullptr);
  // The number is read up to the first character that does not belong to it, so "12abc" stores 12
  // and the rest is dropped without an error.
  EXPECT_TRUE(pBook->SetFieldValue(ESM_FIELD_ENCHANTPTS, "12abc"));
  EXPECT_EQ(pBook->GetEnchantPts(), 12);
  EXPECT_EQ(BlockOf(*pBook, "BKDT"), Cat({Fill(12), I32(-1), I32(12)}));
  // Calling through the item base must still reach the book's own place for the points, offset 16,
  // and leave the skill of -1 at offset 12 alone.
  CEsmItem3* pItem = pBook;
  pItem->SetEnchantPts(-300);
  EXPECT_EQ(BlockOf(*pBook, "BKDT"), Cat({Fill(12), I32(-1), I32(-300)}));
  EXPECT_STREQ(pBook->GetFieldString(ESM_FIELD_ENCHANTPTS), "-300");
}

// A book remembers its text and its data block, so a copy has to point at its own subrecords. The
// source is changed after the copy: a copy that still pointed at the source would show "changed"
// and "No".
TEST(BookCopy, TheCopyRemembersItsOwnTextAndData) {
  CEsmFile first;
  auto* pBook = dynamic_cast<CEsmBook*>(NewRecord(first, "BOOK"));
  ASSERT_NE(pBook, nullptr);
  ASSERT_TRUE(pBook->SetFieldValue(ESM_FIELD_TEXT, "original"));
  ASSERT_TRUE(pBook->SetFieldValue(ESM_FIELD_SCROLL, "yes"));
  auto second = std::make_unique<CEsmFile>();
  CEsmRecord* pCopy = second->AllocNewRecord(MakeEsmType("BOOK"));
  ASSERT_NE(pCopy, nullptr);
  pCopy->Copy(pBook);
  ASSERT_TRUE(pBook->SetFieldValue(ESM_FIELD_TEXT, "changed"));
  ASSERT_TRUE(pBook->SetFieldValue(ESM_FIELD_SCROLL, "no"));
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_TEXT), "original");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_SCROLL), "Yes");
  // After Destroy the copy must have forgotten both. Its fields fall back to empty and "No", and a
  // set finds no TEXT to write to and makes none.
  pCopy->Destroy();
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_TEXT), "");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_SCROLL), "No");
  EXPECT_TRUE(pCopy->SetFieldValue(ESM_FIELD_TEXT, "nothing to hold it"));
  EXPECT_EQ(pCopy->GetNumSubRecords(), 0);
}

// ---- ingredients ----

Bytes IngredientBlock(std::initializer_list<int32_t> effects, int32_t skill = -1, int32_t attribute = -1) {
  // Weight and value take the first 8 bytes, then come the effects, four skills and four
  // attributes. The effects are written as given, so a caller must pass four of them: with fewer,
  // the skills would move up into effect slots. Four make 8 + 16 + 16 + 16 = 56 bytes.
  Bytes block = Cat({F32(0.5f), I32(3)});
  for (int32_t effect : effects) block = Cat({block, I32(effect)});
  for (int i = 0; i < 4; ++i) block = Cat({block, I32(skill)});
  for (int i = 0; i < 4; ++i) block = Cat({block, I32(attribute)});
  return block;
}

// The fields count from 1 and the accessor from 0, so ESM_FIELD_EFFECT3 is GetEffect(2). Water
// Breathing has index 0; a new ingredient does not use it because its empty slots hold -1.
TEST(IngredientEffects, SetByNameIsUsedByName) {
  CEsmFile file;
  auto* pIngredient = dynamic_cast<CEsmIngrediant*>(NewRecord(file, "INGR"));
  ASSERT_NE(pIngredient, nullptr);
  pIngredient->SetID("ingred_kelp");
  EXPECT_FALSE(pIngredient->IsUsed("Water Breathing"));
  EXPECT_TRUE(pIngredient->SetFieldValue(ESM_FIELD_EFFECT3, "water breathing"));
  EXPECT_EQ(pIngredient->GetEffect(2), 0);
  EXPECT_TRUE(pIngredient->IsUsed("WATER BREATHING"));
  EXPECT_FALSE(pIngredient->IsUsed("Water"));
  EXPECT_FALSE(pIngredient->IsUsed("Swift Swim"));
  EXPECT_FALSE(pIngredient->IsUsed("ingred_kelp"));
}

TEST(IngredientEffects, OnlyValidEffectSlotsAreUsed) {
  // Slot 1 empty, slot 2 outside the effect table, slot 3 Swift Swim, slot 4 empty;
  // the skill and attribute slots hold 0 (the index of Water Breathing) but are
  // not effects.
  Loaded<CEsmIngrediant> loaded = LoadOne<CEsmIngrediant>(
      Rec("INGR", {Sub("NAME", Text("i")), Sub("IRDT", IngredientBlock({-1, 500, 1, -1}, 0, 0))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmIngrediant& ingredient = *loaded.Record;
  EXPECT_STREQ(ingredient.GetFieldString(ESM_FIELD_EFFECT1), "");
  EXPECT_STREQ(ingredient.GetFieldString(ESM_FIELD_EFFECT2), "");
  EXPECT_STREQ(ingredient.GetFieldString(ESM_FIELD_EFFECT3), "Swift Swim");
  EXPECT_TRUE(ingredient.IsUsed("swift swim"));
  EXPECT_FALSE(ingredient.IsUsed("Water Breathing"));

  int32_t position;
  // The subrecord is asked directly as well, since the effects an ingredient uses are found in its
  // IRDT.
  CEsmSubRecord* pData = ingredient.FindFirstSubRecord(MakeEsmType("IRDT"), position);
  ASSERT_NE(pData, nullptr);
  EXPECT_NE(dynamic_cast<CEsmSubIRDT*>(pData), nullptr);
  EXPECT_TRUE(pData->IsUsed("SWIFT SWIM"));
  // The index outside the table names no effect, not even an empty one.
  EXPECT_FALSE(pData->IsUsed(""));
}

// The block is 18 bytes long: the first two slots end at 16, and the third has just two of its
// four bytes. A slot cut off like this reads as -1. Taking its two zero bytes as an index would
// give 0 and make the ingredient use Water Breathing.
TEST(IngredientEffects, ShortBlockIsUsedOnlyThroughTheSlotsItHolds) {
  Loaded<CEsmIngrediant> loaded = LoadOne<CEsmIngrediant>(
      Rec("INGR", {Sub("NAME", Text("i")), Sub("IRDT", Cat({F32(1), I32(2), I32(-1), I32(1), I16(0)}))}));
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_TRUE(loaded.Record->IsUsed("Swift Swim"));
  EXPECT_FALSE(loaded.Record->IsUsed("Water Breathing"));
  EXPECT_EQ(loaded.Record->GetEffect(2), -1);
}

// Slots 0 to 3 lie at 8 + 4 * slot. Setting slot 4 or -1 does nothing; without that check, 4 would
// write to offset 24, the first skill, and -1 to offset 4, the value.
TEST(IngredientEffects, NamedAccessorsAddressTheFourSlots) {
  CEsmFile file;
  auto* pIngredient = dynamic_cast<CEsmIngrediant*>(NewRecord(file, "INGR"));
  ASSERT_NE(pIngredient, nullptr);
  pIngredient->SetEffect(0, 14);
  pIngredient->SetEffect(3, 1);
  pIngredient->SetEffect(4, 2);
  pIngredient->SetEffect(-1, 2);
  // The value is still 0 and the 32 bytes of skills and attributes are still 0xFF, which shows
  // that both sets outside the range were dropped.
  EXPECT_EQ(BlockOf(*pIngredient, "IRDT"), Cat({Fill(8), I32(14), I32(-1), I32(-1), I32(1), Fill(32, 0xFF)}));
  EXPECT_EQ(pIngredient->GetEffect(0), 14);
  EXPECT_EQ(pIngredient->GetEffect(1), -1);
  EXPECT_EQ(pIngredient->GetEffect(3), 1);
  // Reading outside the range gives -1, the same as an empty slot.
  EXPECT_EQ(pIngredient->GetEffect(4), -1);
  EXPECT_STREQ(pIngredient->GetFieldString(ESM_FIELD_EFFECT4), "Swift Swim");
}

// No field here reaches the skill and attribute slots, so they must survive edits to other parts
// of the block, even next to an effect that was changed.
TEST(IngredientEffects, SkillAndAttributeSlotsAreKeptAsRead) {
  const Bytes block = IngredientBlock({3, -1, -1, -1}, 7, 2);
  Loaded<CEsmIngrediant> loaded = LoadOne<CEsmIngrediant>(Rec("INGR", {Sub("NAME", Text("i")), Sub("IRDT", block)}));
  ASSERT_NE(loaded.Record, nullptr);
  ASSERT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_EFFECT2, "Swift Swim"));
  ASSERT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_WEIGHT, "2"));
  const std::vector<WrittenSub> written = WriteRecord(*loaded.Record);
  ASSERT_EQ(written.size(), 2u);
  Bytes expected = block;
  const Bytes weight = F32(2.0f);
  // The expected block is the one read with two patches: the weight at offset 0 and the second
  // effect at 8 + 4 = 12. A change to any other byte fails the comparison.
  std::copy(weight.begin(), weight.end(), expected.begin());
  const Bytes effect = I32(1);
  std::copy(effect.begin(), effect.end(), expected.begin() + 12);
  EXPECT_EQ(written[1].Data, expected);
}

// Ingredients lack both enchantment fields: each set is refused with one error, reading gives an
// empty text, and the five subrecords of a new ingredient stay as they are.
TEST(IngredientFields, AnIngredientHasNoEnchantment) {
  CEsmFile file;
  CEsmRecord* pIngredient = NewRecord(file, "INGR");
  ASSERT_NE(pIngredient, nullptr);
  SystemErrorHandler.ClearErrors();
  EXPECT_FALSE(pIngredient->SetFieldValue(ESM_FIELD_ENCHANT, "x"));
  EXPECT_FALSE(pIngredient->SetFieldValue(ESM_FIELD_ENCHANTPTS, "5"));
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 2);
  SystemErrorHandler.ClearErrors();
  EXPECT_STREQ(pIngredient->GetFieldString(ESM_FIELD_ENCHANTPTS), "");
  EXPECT_EQ(pIngredient->GetNumSubRecords(), 5);
}

}  // namespace
