// Armour and clothing records: type name tables and their fallbacks, the field
// widths of CTDT against AODT, the armour's own fields, and the body-part list
// kept as read.
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"
#include "support/ErrorHandler.h"

using namespace itemkit;

namespace {

// The type index is the first four bytes of the 24-byte AODT. The table ends with Right Bracer at
// 10, so 11 and -1 show as "Unknown".
TEST(ArmorType, NamesFromTheTableAndUnknownOutsideIt) {
  const struct {
    int32_t Stored;
    const char* Name;
  } cases[] = {{0, "Helmet"},        {3, "Right Pauldron"}, {6, "Left Gauntlet"}, {8, "Shield"},
               {10, "Right Bracer"}, {11, "Unknown"},       {-1, "Unknown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    Loaded<CEsmArmor> loaded =
        LoadOne<CEsmArmor>(Rec("ARMO", {Sub("NAME", Text("a")), Sub("AODT", Cat({I32(c.Stored), Fill(20)}))}));
    ASSERT_NE(loaded.Record, nullptr);
    EXPECT_STREQ(loaded.Record->GetArmorType(), c.Name);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_TYPE), c.Name);
    // The index getter returns the stored number even where the name is "Unknown", so a bad index
    // is still visible to the caller.
    EXPECT_EQ(loaded.Record->GetTypeIndex(), c.Stored);
  }
}

// The clothing block is 12 bytes, the index and 8 more, and its table ends one entry earlier than
// the armour's: 9 is Amulet and 10 is already "Unknown".
TEST(ClothingType, NamesFromTheTableAndUnknownOutsideIt) {
  const struct {
    int32_t Stored;
    const char* Name;
  } cases[] = {{0, "Pants"}, {5, "R. Glove"}, {6, "L. Glove"}, {9, "Amulet"}, {10, "Unknown"}, {-1, "Unknown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    Loaded<CEsmClothing> loaded =
        LoadOne<CEsmClothing>(Rec("CLOT", {Sub("NAME", Text("c")), Sub("CTDT", Cat({I32(c.Stored), Fill(8)}))}));
    ASSERT_NE(loaded.Record, nullptr);
    EXPECT_STREQ(loaded.Record->GetClothingType(), c.Name);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_TYPE), c.Name);
  }
}

// The two tables are searched separately, so a name of one kind is not found in the other. The
// whole name has to match: "Shield " with a trailing space fails, as does the empty text.
TEST(ArmorType, FindFunctionsMatchIgnoringCase) {
  const struct {
    const char* Name;
    bool ArmorFound;
    int32_t ArmorIndex;
    bool ClothingFound;
    int32_t ClothingIndex;
    // clang-format off
  } cases[] = {
      {"left bracer", true, 9, false, 0}, {"HELMET", true, 0, false, 0},  {"Right Gauntlet", true, 7, false, 0},
      {"r. glove", false, 0, true, 5},    {"AMULET", false, 0, true, 9},  {"Pants", false, 0, true, 0},
      {"Bow", false, 0, false, 0},        {"", false, 0, false, 0},       {"Shield ", false, 0, false, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // No table entry has the index -99, so it shows whether the function wrote its result; on a
    // failed search the variable must keep what the caller put there.
    int32_t armor = -99;
    EXPECT_EQ(FindArmorType(c.Name, armor), c.ArmorFound);
    EXPECT_EQ(armor, c.ArmorFound ? c.ArmorIndex : -99);
    int32_t clothing = -99;
    EXPECT_EQ(FindClothingType(c.Name, clothing), c.ClothingFound);
    EXPECT_EQ(clothing, c.ClothingFound ? c.ClothingIndex : -99);
  }
}

// An unknown name is not refused: the set returns true and stores a fallback, 10 for armour and 0
// for clothing. Real types are set first, because a fallback of 0 could not be told from an index
// that was 0 all along.
TEST(ArmorType, AnUnknownNameStoresRightBracerForArmorAndPantsForClothing) {
  CEsmFile file;
  CEsmRecord* pArmor = NewRecord(file, "ARMO");
  CEsmRecord* pClothing = NewRecord(file, "CLOT");
  ASSERT_TRUE(pArmor != nullptr && pClothing != nullptr);
  ASSERT_TRUE(pArmor->SetFieldValue(ESM_FIELD_TYPE, "Boots"));
  ASSERT_TRUE(pClothing->SetFieldValue(ESM_FIELD_TYPE, "Ring"));
  // Boots is index 5 and Ring is index 8; the bytes after the index stay zero.
  EXPECT_EQ(BlockOf(*pArmor, "AODT"), Cat({I32(5), Fill(20)}));
  EXPECT_EQ(BlockOf(*pClothing, "CTDT"), Cat({I32(8), Fill(8)}));

  EXPECT_TRUE(pArmor->SetFieldValue(ESM_FIELD_TYPE, "Bow"));
  EXPECT_TRUE(pClothing->SetFieldValue(ESM_FIELD_TYPE, "Bow"));
  EXPECT_STREQ(pArmor->GetFieldString(ESM_FIELD_TYPE), "Right Bracer");
  EXPECT_STREQ(pClothing->GetFieldString(ESM_FIELD_TYPE), "Pants");
  EXPECT_EQ(BlockOf(*pArmor, "AODT"), Cat({I32(10), Fill(20)}));
  // Pants is index 0, so the whole clothing block is zero again.
  EXPECT_EQ(BlockOf(*pClothing, "CTDT"), Fill(12));
}

// The class is a fixed "?" that does not come from the data block: reading gives it for any armour
// here, two armours compare equal, and a set fails as an unknown field.
TEST(ArmorFields, ClassIsAlwaysAQuestionMarkAndCannotBeSet) {
  CEsmFile file;
  CEsmRecord* pArmor = NewRecord(file, "ARMO");
  CEsmRecord* pOther = NewRecord(file, "ARMO");
  ASSERT_TRUE(pArmor != nullptr && pOther != nullptr);
  EXPECT_STREQ(pArmor->GetFieldString(ESM_FIELD_CLASS), "?");
  SystemErrorHandler.ClearErrors();
  EXPECT_FALSE(pArmor->SetFieldValue(ESM_FIELD_CLASS, "Heavy"));
  ASSERT_NE(SystemErrorHandler.GetLastError(), nullptr);
  EXPECT_EQ(SystemErrorHandler.GetLastError()->Code, ERR_BADINPUT);
  // The number in the message is that of ESM_FIELD_CLASS, so this text changes if the field ids
  // are renumbered.
  EXPECT_STREQ(SystemErrorHandler.GetLastError()->pMessage, "Unknown field ID 14 specified!");
  SystemErrorHandler.ClearErrors();
  EXPECT_EQ(pArmor->CompareFields(ESM_FIELD_CLASS, pOther), 0);
  EXPECT_EQ(BlockOf(*pArmor, "AODT"), Fill(24));
  // Clothing has no class at all.
  CEsmRecord* pClothing = NewRecord(file, "CLOT");
  EXPECT_STREQ(pClothing->GetFieldString(ESM_FIELD_CLASS), "");
}

// Six different values go into the six 4-byte places of AODT, in the order type, weight, value,
// health, enchantment points, rating. Two accessors that shared an offset, or had theirs swapped,
// would show in the block.
TEST(ArmorFields, NamedAccessorsUseTheirOffsets) {
  CEsmFile file;
  auto* pArmor = dynamic_cast<CEsmArmor*>(NewRecord(file, "ARMO"));
  ASSERT_NE(pArmor, nullptr);
  pArmor->SetTypeIndex(8);
  pArmor->SetWeight(9.0f);
  pArmor->SetValue(120);
  pArmor->SetHealth(300);
  pArmor->SetEnchantPts(-4);
  pArmor->SetRating(25);
  EXPECT_EQ(BlockOf(*pArmor, "AODT"), Cat({I32(8), F32(9.0f), I32(120), I32(300), I32(-4), I32(25)}));
  EXPECT_EQ(pArmor->GetTypeIndex(), 8);
  EXPECT_STREQ(pArmor->GetArmorType(), "Shield");
  EXPECT_EQ(pArmor->GetHealth(), 300);
  EXPECT_EQ(pArmor->GetRating(), 25);
  EXPECT_EQ(pArmor->GetEnchantPts(), -4);
  EXPECT_EQ(pArmor->GetValue(), 120);
  EXPECT_STREQ(pArmor->GetFieldString(ESM_FIELD_ENCHANTPTS), "-4");
}

// Value and points hold the same 16 bits here, but the value is read as unsigned and the points as
// signed: 40000 stays 40000 in the first and becomes 40000 - 65536 = -25536 in the second. Armour
// keeps both in 32 bits.
TEST(ClothingFields, ValueIsUnsignedAndPointsSigned16Bit) {
  Loaded<CEsmClothing> loaded = LoadOne<CEsmClothing>(
      Rec("CLOT", {Sub("NAME", Text("c")), Sub("CTDT", Cat({I32(2), F32(1.0f), I16(40000), I16(40000)}))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmClothing& clothing = *loaded.Record;
  EXPECT_EQ(clothing.GetValue(), 40000);
  EXPECT_EQ(clothing.GetEnchantPts(), 40000 - 65536);
  EXPECT_STREQ(clothing.GetFieldString(ESM_FIELD_VALUE), "40000");
  EXPECT_STREQ(clothing.GetFieldString(ESM_FIELD_ENCHANTPTS), "-25536");

  // A number that does not fit keeps its low 16 bits and is not clamped: -1 becomes 65535, and
  // 70000 becomes 70000 - 65536 = 4464.
  clothing.SetValue(-1);
  clothing.SetEnchantPts(70000);
  EXPECT_EQ(clothing.GetValue(), 65535);
  EXPECT_EQ(clothing.GetEnchantPts(), 4464);
  const std::vector<WrittenSub> written = WriteRecord(clothing);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1].Data, Cat({I32(2), F32(1.0f), I16(0xFFFF), I16(4464)}));
}

// The body-part list: INDX bytes and BNAM/CNAM names stay in the order read.
Bytes BodyPartRecord(const char* type, const char* dataType, size_t dataSize) {
  // The first INDX is followed by both names and the second by BNAM alone, so the list cannot be
  // treated as groups of three.
  return Rec(type, {Sub("NAME", Text("gear")), Sub("MODL", Text("m.nif")), Sub(dataType, Fill(dataSize)),
                    Sub("INDX", {3}), Sub("BNAM", Text("part_male")), Sub("CNAM", Text("part_female")),
                    Sub("INDX", {7}), Sub("BNAM", Text("Part_Two"))});
}

// Armour and clothing share this list, so both run through the same checks; the record is loaded
// as the base class because just the type and the size of the data block differ.
TEST(ArmorBodyParts, ListIsWrittenBackUnchangedAndItsNamesAreUsed) {
  const struct {
    const char* Type;
    const char* DataType;
    size_t Size;
  } kinds[] = {{"ARMO", "AODT", 24}, {"CLOT", "CTDT", 12}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.Type);
    const Bytes bytes = BodyPartRecord(kind.Type, kind.DataType, kind.Size);
    Loaded<CEsmRecord> loaded = LoadOne<CEsmRecord>(bytes);
    ASSERT_NE(loaded.Record, nullptr);
    CEsmRecord& record = *loaded.Record;
    const std::vector<WrittenSub> written = WriteRecord(record);
    EXPECT_EQ(Types(written),
              (std::vector<std::string>{"NAME", "MODL", kind.DataType, "INDX", "BNAM", "CNAM", "INDX", "BNAM"}));
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ(written[3].Data, Bytes{3});
    EXPECT_EQ(written[4].Data, Text("part_male"));
    EXPECT_EQ(written[5].Data, Text("part_female"));
    EXPECT_EQ(written[6].Data, Bytes{7});
    EXPECT_EQ(written[7].Data, Text("Part_Two"));

    EXPECT_TRUE(record.IsUsed("PART_MALE"));
    EXPECT_TRUE(record.IsUsed("part_female"));
    EXPECT_TRUE(record.IsUsed("part_two"));
    EXPECT_FALSE(record.IsUsed("part"));
    EXPECT_FALSE(record.IsUsed("gear"));  // its own ID

    // A copy keeps the list and the data pointer.
    CEsmFile other;
    // The copy goes into a record of the same type that belongs to another file.
    CEsmRecord* pCopy = other.AllocNewRecord(MakeEsmType(kind.Type));
    ASSERT_NE(pCopy, nullptr);
    pCopy->Copy(&record);
    // Freeing the source file destroys the record behind the reference above, so nothing below may
    // use it. If the copy still shared a subrecord or a data pointer with it, the next calls would
    // touch freed memory.
    loaded.File.reset();
    EXPECT_EQ(SubTypes(*pCopy), Types(written));
    // This writes through the copy's own data block. Shield is no clothing type, so the clothing
    // copy stores Pants instead, and the set still returns true.
    EXPECT_TRUE(pCopy->SetFieldValue(ESM_FIELD_TYPE, "Shield"));
    EXPECT_TRUE(pCopy->IsUsed("Part_Male"));
  }
}

}  // namespace
