// The weapon record: its named accessors and their byte positions in WPDT, the
// type name table, the ignore-resistance bit within the flag word, and the
// enchantment name subrecord.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "items/ItemTestKit.h"
#include "support/ErrorHandler.h"

using namespace itemkit;

namespace {

// Gives null when the record could not be made or has another class, so callers assert on the
// result before using it.
CEsmWeapon* NewWeapon(CEsmFile& file) { return dynamic_cast<CEsmWeapon*>(NewRecord(file, "WEAP")); }

// Takes the block by value and returns the changed copy, so the caller's block stays as it was and
// calls can be chained. The bytes must fit: offset plus their count may not exceed the block size,
// because nothing here checks it. For example, I16(4464) at offset 10 puts 0x70 in byte 10 and
// 0x11 in byte 11.
Bytes WithAt(Bytes block, size_t offset, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
  return block;
}

// A named setter applied to a new weapon: the bytes it leaves in WPDT and what the
// matching getter then gives.
struct AccessorCase {
  const char* Name;
  std::function<void(CEsmWeapon&)> Set;
  // Returns double because that holds each 32-bit integer and each float exactly, so one table
  // serves both kinds of getter. The getters for enchant points, weight and value are not const,
  // which is why their entries cast the const away.
  std::function<double(const CEsmWeapon&)> Get;
  size_t Offset;
  // The stored bytes in file order. Their number is the width of the field: one byte for damage,
  // two for type, health and enchant points, four for the rest.
  Bytes Stored;
  double Expected;
};

// Values too large for their field keep the low bits. 70000 is 0x11170, so health stores 0x1170,
// which is 4464; 300 is 0x12C, so the chop minimum stores 0x2C, which is 44. A thrust maximum of
// -1 becomes 255 because damage bytes are unsigned. Type 13 is the last valid index, and 14 and -1
// leave 0 in the block.
TEST(WeaponAccessors, SettersStoreAtTheirOffsetWithTheFieldWidth) {
  // clang-format off
  const AccessorCase cases[] = {
      {"SetTypeIndex(13)", [](CEsmWeapon& w) { w.SetTypeIndex(13); }, [](const CEsmWeapon& w) { return w.GetTypeIndex(); }, 8,
       I16(13), 13},
      {"SetTypeIndex(14)", [](CEsmWeapon& w) { w.SetTypeIndex(14); }, [](const CEsmWeapon& w) { return w.GetTypeIndex(); }, 8,
       I16(0), 0},
      {"SetTypeIndex(-1)", [](CEsmWeapon& w) { w.SetTypeIndex(-1); }, [](const CEsmWeapon& w) { return w.GetTypeIndex(); }, 8,
       I16(0), 0},
      {"SetHealth(70000)", [](CEsmWeapon& w) { w.SetHealth(70000); },
       [](const CEsmWeapon& w) { return w.GetHealth(); }, 10, I16(4464), 4464},
      {"SetHealth(-2)", [](CEsmWeapon& w) { w.SetHealth(-2); }, [](const CEsmWeapon& w) { return w.GetHealth(); },
       10, I16(-2), -2},
      {"SetSpeed", [](CEsmWeapon& w) { w.SetSpeed(1.75f); }, [](const CEsmWeapon& w) { return w.GetSpeed(); }, 12,
       F32(1.75f), 1.75},
      {"SetReach", [](CEsmWeapon& w) { w.SetReach(0.5f); }, [](const CEsmWeapon& w) { return w.GetReach(); }, 16,
       F32(0.5f), 0.5},
      {"SetEnchantPts(-3)", [](CEsmWeapon& w) { w.SetEnchantPts(-3); },
       [](const CEsmWeapon& w) { return const_cast<CEsmWeapon&>(w).GetEnchantPts(); }, 20, I16(-3), -3},
      {"SetChopMin(300)", [](CEsmWeapon& w) { w.SetChopMin(300); },
       [](const CEsmWeapon& w) { return w.GetChopMin(); }, 22, {44}, 44},
      {"SetChopMax", [](CEsmWeapon& w) { w.SetChopMax(2); }, [](const CEsmWeapon& w) { return w.GetChopMax(); },
       23, {2}, 2},
      {"SetSlashMin", [](CEsmWeapon& w) { w.SetSlashMin(3); }, [](const CEsmWeapon& w) { return w.GetSlashMin(); },
       24, {3}, 3},
      {"SetSlashMax", [](CEsmWeapon& w) { w.SetSlashMax(4); }, [](const CEsmWeapon& w) { return w.GetSlashMax(); },
       25, {4}, 4},
      {"SetThrustMin", [](CEsmWeapon& w) { w.SetThrustMin(5); },
       [](const CEsmWeapon& w) { return w.GetThrustMin(); }, 26, {5}, 5},
      {"SetThrustMax(-1)", [](CEsmWeapon& w) { w.SetThrustMax(-1); },
       [](const CEsmWeapon& w) { return w.GetThrustMax(); }, 27, {255}, 255},
      {"SetIgnoreResist", [](CEsmWeapon& w) { w.SetIgnoreResist(true); },
       [](const CEsmWeapon& w) { return w.IsIgnoreResist() ? 1 : 0; }, 28, I32(1), 1},
      {"SetWeight", [](CEsmWeapon& w) { w.SetWeight(4.5f); },
       [](const CEsmWeapon& w) { return const_cast<CEsmWeapon&>(w).GetWeight(); }, 0, F32(4.5f), 4.5},
      {"SetValue", [](CEsmWeapon& w) { w.SetValue(-7); },
       [](const CEsmWeapon& w) { return const_cast<CEsmWeapon&>(w).GetValue(); }, 4, I32(-7), -7},
  };
  // clang-format on
  for (const AccessorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CEsmFile file;
    CEsmWeapon* pWeapon = NewWeapon(file);
    ASSERT_NE(pWeapon, nullptr);
    c.Set(*pWeapon);
    // The expected block is 32 zeros with the stored bytes laid over them. This needs a new weapon
    // to start with a zeroed WPDT, and it fails when a setter touches any byte outside its own
    // field.
    EXPECT_EQ(BlockOf(*pWeapon, "WPDT"), WithAt(Fill(32), c.Offset, c.Stored));
    EXPECT_DOUBLE_EQ(c.Get(*pWeapon), c.Expected);
  }
}

// With every bit set, the result shows how each field is read: 16-bit health and enchant points
// are signed and give -1, while the damage bytes are unsigned and give 255.
TEST(WeaponAccessors, GettersReadFileBytesWithTheirSignedness) {
  Bytes block = Fill(32, 0xFF);
  Loaded<CEsmWeapon> loaded = LoadOne<CEsmWeapon>(Rec("WEAP", {Sub("NAME", Text("w")), Sub("WPDT", block)}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmWeapon& weapon = *loaded.Record;
  EXPECT_EQ(weapon.GetHealth(), -1);
  EXPECT_EQ(weapon.GetEnchantPts(), -1);
  EXPECT_EQ(weapon.GetChopMin(), 255);
  EXPECT_EQ(weapon.GetThrustMax(), 255);
  EXPECT_EQ(weapon.GetValue(), -1);
  // Bit 0 is one of the set bits of the flag word; the other 31 do not disturb the answer.
  EXPECT_TRUE(weapon.IsIgnoreResist());
  EXPECT_STREQ(weapon.GetFieldString(ESM_FIELD_HEALTH), "-1");
  EXPECT_STREQ(weapon.GetFieldString(ESM_FIELD_ENCHANTPTS), "-1");
  EXPECT_STREQ(weapon.GetFieldString(ESM_FIELD_SLASHMIN), "255");
  // The getter returns this same number as -1, but the text form treats the 32 bits as unsigned.
  EXPECT_STREQ(weapon.GetFieldString(ESM_FIELD_VALUE), "4294967295");
}

// A weapon read without WPDT has nowhere to store its numbers. Six setters run first, so the zeros
// below show that nothing was remembered elsewhere either.
TEST(WeaponAccessors, WithoutDataGettersGiveZeroAndSettersDoNothing) {
  Loaded<CEsmWeapon> loaded = LoadOne<CEsmWeapon>(Rec("WEAP", {Sub("NAME", Text("w"))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmWeapon& weapon = *loaded.Record;
  weapon.SetHealth(5);
  weapon.SetChopMax(5);
  weapon.SetIgnoreResist(true);
  weapon.SetTypeIndex(3);
  weapon.SetWeight(2.0f);
  weapon.SetEnchantPts(9);
  EXPECT_EQ(weapon.GetHealth(), 0);
  EXPECT_EQ(weapon.GetChopMax(), 0);
  EXPECT_FALSE(weapon.IsIgnoreResist());
  EXPECT_EQ(weapon.GetTypeIndex(), 0);
  // Without data the type index is 0, and 0 is a valid type. The name is therefore "Short Blade"
  // and not "Unknown".
  EXPECT_STREQ(weapon.GetWeaponType(), "Short Blade");
  EXPECT_EQ(weapon.GetWeight(), 0.0f);
  EXPECT_EQ(weapon.GetEnchantPts(), 0);
  // NAME is still the one subrecord: the setters did not create a WPDT to hold their values.
  EXPECT_EQ(weapon.GetNumSubRecords(), 1);
}

// Rating and quality are field ids that a weapon's data block does not have. Reading them gives
// zero, and writing them must leave the block alone.
TEST(WeaponAccessors, GenericAccessOfAnIdOutsideTheLayoutTouchesNothing) {
  CEsmFile file;
  CEsmWeapon* pWeapon = NewWeapon(file);
  ASSERT_NE(pWeapon, nullptr);
  // A weight other than zero gives the block content that a stray write or a reset would visibly
  // change.
  pWeapon->SetWeight(1.5f);
  const Bytes before = BlockOf(*pWeapon, "WPDT");
  EXPECT_EQ(pWeapon->GetDataInt(ESM_FIELD_RATING), 0);
  EXPECT_EQ(pWeapon->GetDataFloat(ESM_FIELD_QUALITY), 0.0f);
  pWeapon->SetDataInt(ESM_FIELD_RATING, 77);
  pWeapon->SetDataFloat(ESM_FIELD_QUALITY, 2.0f);
  EXPECT_EQ(BlockOf(*pWeapon, "WPDT"), before);

  // The same on a block of two bytes, which nothing may write past.
  Loaded<CEsmWeapon> loaded = LoadOne<CEsmWeapon>(Rec("WEAP", {Sub("NAME", Text("w")), Sub("WPDT", {1, 2})}));
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_EQ(loaded.Record->GetDataInt(ESM_FIELD_RATING), 0);
  loaded.Record->SetDataInt(ESM_FIELD_RATING, -1);
  EXPECT_EQ(BlockOf(*loaded.Record, "WPDT"), (Bytes{1, 2}));
}

// Access by field id follows the same offsets and widths as the named setters. 0x1FF is cut to
// 0xFF in the single byte at 26, 0x12345 to 0x2345 in the two bytes at 10, and 3.25 fills the four
// bytes at 16.
TEST(WeaponAccessors, GenericAccessByFieldIdUsesTheLayout) {
  CEsmFile file;
  CEsmWeapon* pWeapon = NewWeapon(file);
  ASSERT_NE(pWeapon, nullptr);
  pWeapon->SetDataInt(ESM_FIELD_THRUSTMIN, 0x1FF);
  pWeapon->SetDataFloat(ESM_FIELD_REACH, 3.25f);
  pWeapon->SetDataInt(ESM_FIELD_HEALTH, 0x12345);
  Bytes expected = WithAt(Fill(32), 26, {0xFF});
  expected = WithAt(expected, 16, F32(3.25f));
  expected = WithAt(expected, 10, I16(0x2345));
  EXPECT_EQ(BlockOf(*pWeapon, "WPDT"), expected);
  EXPECT_EQ(pWeapon->GetDataInt(ESM_FIELD_THRUSTMIN), 255);
  EXPECT_EQ(pWeapon->GetDataFloat(ESM_FIELD_REACH), 3.25f);
  // Reading an integer field as a float converts the number instead of reinterpreting its bits:
  // 0x2345 gives 9029.0.
  EXPECT_EQ(pWeapon->GetDataFloat(ESM_FIELD_HEALTH), static_cast<float>(0x2345));
}

// The word starts as 0x800000F0, with bit 0 clear and bits set at both ends of the rest. Turning
// the field on must give 0x800000F1, and turning it off must restore the first value, so the
// setter may not write a plain 1 or 0 over the word.
TEST(WeaponIgnoreResist, ChangesOnlyBitZeroOfTheFlagWord) {
  Loaded<CEsmWeapon> loaded =
      LoadOne<CEsmWeapon>(Rec("WEAP", {Sub("NAME", Text("w")), Sub("WPDT", Cat({Fill(28), U32(0x800000F0)}))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmWeapon& weapon = *loaded.Record;
  EXPECT_STREQ(weapon.GetFieldString(ESM_FIELD_IGNORERESIST), "No");
  // The text form takes "TRUE" as well as "1" and "0" as input, but shows the field as "Yes" or
  // "No".
  EXPECT_TRUE(weapon.SetFieldValue(ESM_FIELD_IGNORERESIST, "TRUE"));
  EXPECT_EQ(BlockOf(weapon, "WPDT"), Cat({Fill(28), U32(0x800000F1)}));
  EXPECT_STREQ(weapon.GetFieldString(ESM_FIELD_IGNORERESIST), "Yes");
  weapon.SetIgnoreResist(false);
  EXPECT_EQ(BlockOf(weapon, "WPDT"), Cat({Fill(28), U32(0x800000F0)}));
  EXPECT_TRUE(weapon.SetFieldValue(ESM_FIELD_IGNORERESIST, "1"));
  EXPECT_TRUE(weapon.SetFieldValue(ESM_FIELD_IGNORERESIST, "0"));
  EXPECT_EQ(BlockOf(weapon, "WPDT"), Cat({Fill(28), U32(0x800000F0)}));
}

// The type is the 16-bit number at byte 8 of WPDT. The stored numbers are the first one past the
// table, a negative one and the largest a signed 16-bit field can hold. The third record holds 20,
// a different number that has no name either.
TEST(WeaponType, StoredTypesOutsideTheTableShowAndCompareAsUnknown) {
  for (int32_t stored : {14, -1, 0x7FFF}) {
    SCOPED_TRACE(stored);
    std::unique_ptr<CEsmFile> file =
        LoadFile(Cat({Rec("WEAP", {Sub("NAME", Text("odd")), Sub("WPDT", Cat({Fill(8), I16(stored), Fill(22)}))}),
                      Rec("WEAP", {Sub("NAME", Text("bow")), Sub("WPDT", Cat({Fill(8), I16(9), Fill(22)}))}),
                      Rec("WEAP", {Sub("NAME", Text("odd2")), Sub("WPDT", Cat({Fill(8), I16(20), Fill(22)}))})}));
    ASSERT_EQ(file->GetNumRecords(), 3);
    auto* pOdd = dynamic_cast<CEsmWeapon*>(file->GetRecord(0));
    ASSERT_NE(pOdd, nullptr);
    EXPECT_STREQ(pOdd->GetWeaponType(), "Unknown");
    EXPECT_STREQ(pOdd->GetFieldString(ESM_FIELD_TYPE), "Unknown");
    EXPECT_GT(pOdd->CompareFields(ESM_FIELD_TYPE, file->GetRecord(1)), 0);  // "Unknown" after "Bow"
    EXPECT_EQ(pOdd->CompareFields(ESM_FIELD_TYPE, file->GetRecord(2)), 0);  // both "Unknown"
    // A name from the table still sets it.
    EXPECT_TRUE(pOdd->SetFieldValue(ESM_FIELD_TYPE, "crossbow"));
    // "crossbow" is entry 10. An invalid stored type does not block the change, and the name is
    // matched without regard to case.
    EXPECT_EQ(pOdd->GetTypeIndex(), 10);
  }
}

// The whole name has to match, including the comma and the spaces inside it: "Long Blade " and
// "Bolts" come close and still give -1. Since 0 is the valid index of "Short Blade", callers have
// to test for -1 and not for zero.
TEST(WeaponType, FindWeaponTypeMatchesNamesIgnoringCase) {
  const struct {
    const char* Name;
    int32_t Index;
    // clang-format off
  } cases[] = {
      {"Short Blade", 0}, {"LONG BLADE", 1}, {"long blade, 2-hand", 2}, {"Blunt, 2-Close", 4},
      {"blunt, 2-wide", 5}, {"Axe, 2-Hand", 8}, {"thrown", 11}, {"Bolt", 13},
      {"Long Blade ", -1}, {"Bolts", -1}, {"", -1}, {"Helmet", -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FindWeaponType(c.Name), c.Index);
  }
}

// SetFieldValue returns true for texts that name no type, so its result tells that the field
// exists and not that the value was taken. The index stays at 12, "Arrow".
TEST(WeaponType, SetFieldOfAnUnknownNameKeepsTheStoredType) {
  CEsmFile file;
  CEsmWeapon* pWeapon = NewWeapon(file);
  ASSERT_NE(pWeapon, nullptr);
  ASSERT_TRUE(pWeapon->SetFieldValue(ESM_FIELD_TYPE, "Arrow"));
  EXPECT_TRUE(pWeapon->SetFieldValue(ESM_FIELD_TYPE, "Helmet"));
  EXPECT_TRUE(pWeapon->SetFieldValue(ESM_FIELD_TYPE, "12"));
  EXPECT_EQ(pWeapon->GetTypeIndex(), 12);
  EXPECT_STREQ(pWeapon->GetFieldString(ESM_FIELD_TYPE), "Arrow");
}

// Both WPDT blocks have 32 bytes and differ in the health at byte 10, 11 in the first and 22 in
// the second. Reading gives 22, and setting 33 changes the second block alone. The first must be
// written back unchanged and in its place.
TEST(WeaponData, TheLastDataSubrecordIsTheOneUsed) {
  Loaded<CEsmWeapon> loaded =
      LoadOne<CEsmWeapon>(Rec("WEAP", {Sub("NAME", Text("w")), Sub("WPDT", Cat({Fill(10), I16(11), Fill(20)})),
                                       Sub("WPDT", Cat({Fill(10), I16(22), Fill(20)}))}));
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_EQ(loaded.Record->GetHealth(), 22);
  ASSERT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_HEALTH, "33"));
  const std::vector<WrittenSub> written = WriteRecord(*loaded.Record);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[1].Data, Cat({Fill(10), I16(11), Fill(20)}));
  EXPECT_EQ(written[2].Data, Cat({Fill(10), I16(33), Fill(20)}));
}

// A new weapon has no ENAM. The first enchantment name appends one behind WPDT, as a sixth
// subrecord.
TEST(WeaponEnchant, EnchantmentIsANameSubrecordThatTheWeaponUses) {
  CEsmFile file;
  CEsmWeapon* pWeapon = NewWeapon(file);
  ASSERT_NE(pWeapon, nullptr);
  pWeapon->SetID("iron_dagger");
  EXPECT_STREQ(pWeapon->GetFieldString(ESM_FIELD_ENCHANT), "");
  EXPECT_TRUE(pWeapon->SetFieldValue(ESM_FIELD_ENCHANT, "fire_enchant"));
  EXPECT_EQ(SubTypes(*pWeapon), (std::vector<std::string>{"NAME", "FNAM", "MODL", "ITEX", "WPDT", "ENAM"}));
  EXPECT_STREQ(pWeapon->GetFieldString(ESM_FIELD_ENCHANT), "fire_enchant");
  EXPECT_TRUE(pWeapon->IsUsed("FIRE_ENCHANT"));
  // The weapon's own ID does not count as a use; the names it refers to do.
  EXPECT_FALSE(pWeapon->IsUsed("iron_dagger"));
  EXPECT_TRUE(pWeapon->SetFieldValue(ESM_FIELD_ENCHANT, ""));
  // An empty text removes ENAM, so the count returns to five. A light's sound behaves differently
  // and keeps an empty subrecord.
  EXPECT_EQ(pWeapon->GetNumSubRecords(), 5);
  EXPECT_FALSE(pWeapon->IsUsed("fire_enchant"));
}

// The references come from the file here and not from a setter, so loading has to pick up both
// SCRI and ENAM for IsUsed to see them.
TEST(WeaponEnchant, LoadedEnchantmentAndScriptAreUsedAndShown) {
  Loaded<CEsmWeapon> loaded = LoadOne<CEsmWeapon>(
      Rec("WEAP", {Sub("NAME", Text("w")), Sub("FNAM", Text("Sword")), Sub("SCRI", Text("swordScript")),
                   Sub("WPDT", Fill(32)), Sub("ENAM", Text("ench_a"))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmWeapon& weapon = *loaded.Record;
  EXPECT_STREQ(weapon.GetFieldString(ESM_FIELD_ENCHANT), "ench_a");
  EXPECT_STREQ(weapon.GetFieldString(ESM_FIELD_NAME), "Sword");
  EXPECT_TRUE(weapon.IsUsed("SwordScript"));
  EXPECT_TRUE(weapon.IsUsed("Ench_A"));
  // The beginning of a name is not enough: "ench" must not match "ench_a".
  EXPECT_FALSE(weapon.IsUsed("ench"));
}

}  // namespace
