// Behaviour shared by the item records and the container, checked as tables over all
// sixteen classes: the subrecords and default blocks of a new record, where each
// field lands in its data block and how it reads back, missing and short data
// blocks, and field comparisons within one kind and across kinds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "items/ItemTestKit.h"

using namespace itemkit;

namespace {

// The data subrecord of each record type that has one.
// clang-format off
const std::map<std::string, std::string> kDataType = {
    {"WEAP", "WPDT"}, {"ARMO", "AODT"}, {"CLOT", "CTDT"}, {"BOOK", "BKDT"}, {"INGR", "IRDT"},
    {"ALCH", "ALDT"}, {"APPA", "AADT"}, {"LOCK", "LKDT"}, {"PROB", "PBDT"}, {"REPA", "RIDT"},
    {"LIGH", "LHDT"}, {"MISC", "MCDT"}, {"CONT", "CNDT"},
};
// clang-format on

struct NewRecordCase {
  const char* Type;
  std::vector<std::string> Order;
  // The written bytes of each subrecord that is not a name; every other subrecord
  // must be an empty name (one zero byte).
  std::map<std::string, Bytes> Blocks;
  int32_t ClassType;
  const char* ItemType;
};

const std::vector<NewRecordCase>& NewRecordCases() {
  // clang-format off
  static const std::vector<NewRecordCase> cases = {
      {"WEAP", {"NAME", "FNAM", "MODL", "ITEX", "WPDT"}, {{"WPDT", Fill(32)}}, 15, "Weapon"},
      {"ARMO", {"NAME", "FNAM", "MODL", "ITEX", "AODT"}, {{"AODT", Fill(24)}}, 15, "Armor"},
      {"CLOT", {"NAME", "FNAM", "MODL", "ITEX", "CTDT"}, {{"CTDT", Fill(12)}}, 15, "Clothing"},
      {"BOOK",
       {"NAME", "FNAM", "MODL", "ITEX", "BKDT", "TEXT"},
       {{"BKDT", Cat({Fill(12), Fill(4, 0xFF), Fill(4)})}},
       15,
       "Book"},
      {"INGR", {"NAME", "FNAM", "MODL", "ITEX", "IRDT"}, {{"IRDT", Cat({Fill(8), Fill(48, 0xFF)})}}, 7, "Ingrediant"},
      {"ALCH", {"NAME", "FNAM", "MODL", "TEXT", "ALDT"}, {{"ALDT", Fill(12)}}, 7, "Alchemy"},
      {"APPA", {"NAME", "FNAM", "MODL", "ITEX", "AADT"}, {{"AADT", Fill(16)}}, 7, "Apparatus"},
      {"LOCK", {"NAME", "FNAM", "MODL", "ITEX", "LKDT"}, {{"LKDT", Fill(16)}}, 7, "Lock Pick"},
      {"PROB", {"NAME", "FNAM", "MODL", "ITEX", "PBDT"}, {{"PBDT", Fill(16)}}, 7, "Probe"},
      {"REPA", {"NAME", "FNAM", "MODL", "ITEX", "RIDT"}, {{"RIDT", Fill(16)}}, 7, "Repair"},
      {"LIGH",
       {"NAME", "FNAM", "MODL", "ITEX", "LHDT"},
       {{"LHDT", Cat({Fill(16), {0xC0, 0x80, 0x40, 0x00}, Fill(4)})}},
       7,
       "Light"},
      {"MISC", {"NAME", "FNAM", "MODL", "ITEX", "MCDT"}, {{"MCDT", Fill(12)}}, 7, "Misc"},
      {"ACTI", {"NAME", "FNAM", "MODL"}, {}, 3, "Activator"},
      {"DOOR", {"NAME", "FNAM", "MODL", "SNAM", "ANAM"}, {}, 3, "Door"},
      {"STAT", {"NAME", "MODL"}, {}, 1, "Static"},
      {"CONT", {"NAME", "FNAM", "MODL", "CNDT", "FLAG"}, {{"CNDT", Fill(4)}, {"FLAG", I32(8)}}, 3, "Container"},
  };
  // clang-format on
  return cases;
}

TEST(ItemNewRecord, WritesItsSubrecordsInOrderWithDefaultBlocks) {
  for (const NewRecordCase& c : NewRecordCases()) {
    SCOPED_TRACE(c.Type);
    CEsmFile file;
    CEsmRecord* pRecord = NewRecord(file, c.Type);
    ASSERT_NE(pRecord, nullptr);
    const std::vector<WrittenSub> written = WriteRecord(*pRecord);
    EXPECT_EQ(Types(written), c.Order);
    for (const WrittenSub& sub : written) {
      SCOPED_TRACE(sub.Type);
      const auto block = c.Blocks.find(sub.Type);
      EXPECT_EQ(sub.Data, block != c.Blocks.end() ? block->second : Bytes{0});
    }
  }
}

TEST(ItemNewRecord, AnswersClassTypeAndItemType) {
  for (const NewRecordCase& c : NewRecordCases()) {
    SCOPED_TRACE(c.Type);
    CEsmFile file;
    CEsmRecord* pRecord = NewRecord(file, c.Type);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->GetClassType(), c.ClassType);
    EXPECT_STREQ(pRecord->GetItemType(), c.ItemType);
    EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_ITEMTYPE), c.ItemType);
  }
}

TEST(ItemNewRecord, RecreatingResetsTheDataBlock) {
  // CreateNew on a record that already holds data starts over: the data pointer of
  // the old block must not survive into the new record.
  for (const NewRecordCase& c : NewRecordCases()) {
    const auto dataType = kDataType.find(c.Type);
    if (dataType == kDataType.end()) continue;
    SCOPED_TRACE(c.Type);
    CEsmFile file;
    CEsmRecord* pRecord = NewRecord(file, c.Type);
    ASSERT_NE(pRecord, nullptr);
    ASSERT_TRUE(pRecord->SetFieldValue(ESM_FIELD_WEIGHT, "3.5"));
    pRecord->CreateNew(&file);
    EXPECT_EQ(SubTypes(*pRecord), c.Order);
    EXPECT_EQ(BlockOf(*pRecord, dataType->second.c_str()), c.Blocks.at(dataType->second));
    EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_WEIGHT), "0.00");
    ASSERT_TRUE(pRecord->SetFieldValue(ESM_FIELD_WEIGHT, "2.5"));
    EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_WEIGHT), "2.50");
  }
}

// One field set from text on a new record: the text it then reads as, and the
// bytes it leaves at its offset of the data block (every other byte keeps its
// default).
struct FieldCase {
  const char* Type;
  int32_t Field;
  const char* Set;
  const char* Got;
  int32_t Offset;
  Bytes Stored;
};

const std::vector<FieldCase>& FieldCases() {
  // clang-format off
  static const std::vector<FieldCase> cases = {
      // Weapon: WPDT
      {"WEAP", ESM_FIELD_WEIGHT, "1.5", "1.50", 0, F32(1.5f)},
      {"WEAP", ESM_FIELD_VALUE, "250", "250", 4, I32(250)},
      {"WEAP", ESM_FIELD_VALUE, "-1", "4294967295", 4, I32(-1)},
      {"WEAP", ESM_FIELD_VALUE, "99999999999", "2147483647", 4, I32(INT32_MAX)},
      {"WEAP", ESM_FIELD_TYPE, "long blade, 2-hand", "Long Blade, 2-Hand", 8, I16(2)},
      {"WEAP", ESM_FIELD_TYPE, "BOLT", "Bolt", 8, I16(13)},
      {"WEAP", ESM_FIELD_TYPE, "Helmet", "Short Blade", 8, I16(0)},
      {"WEAP", ESM_FIELD_HEALTH, "70000", "4464", 10, I16(4464)},
      {"WEAP", ESM_FIELD_HEALTH, "40000", "-25536", 10, I16(40000)},
      {"WEAP", ESM_FIELD_HEALTH, "-5", "-5", 10, I16(-5)},
      {"WEAP", ESM_FIELD_HEALTH, "twelve", "0", 10, I16(0)},
      {"WEAP", ESM_FIELD_SPEED, "1.25", "1.25", 12, F32(1.25f)},
      {"WEAP", ESM_FIELD_REACH, "2.5", "2.50", 16, F32(2.5f)},
      {"WEAP", ESM_FIELD_ENCHANTPTS, "40000", "-25536", 20, I16(40000)},
      {"WEAP", ESM_FIELD_CHOPMIN, "7", "7", 22, {7}},
      {"WEAP", ESM_FIELD_CHOPMAX, "300", "44", 23, {44}},
      {"WEAP", ESM_FIELD_SLASHMIN, "7", "7", 24, {7}},
      {"WEAP", ESM_FIELD_SLASHMAX, "255", "255", 25, {255}},
      {"WEAP", ESM_FIELD_THRUSTMIN, "9", "9", 26, {9}},
      {"WEAP", ESM_FIELD_THRUSTMAX, "-1", "255", 27, {255}},
      {"WEAP", ESM_FIELD_IGNORERESIST, "yes", "Yes", 28, I32(1)},
      {"WEAP", ESM_FIELD_IGNORERESIST, "maybe", "No", 28, I32(0)},
      // Armor: AODT
      {"ARMO", ESM_FIELD_TYPE, "left bracer", "Left Bracer", 0, I32(9)},
      {"ARMO", ESM_FIELD_TYPE, "Bow", "Right Bracer", 0, I32(10)},
      {"ARMO", ESM_FIELD_WEIGHT, "30", "30.00", 4, F32(30.0f)},
      {"ARMO", ESM_FIELD_VALUE, "1200", "1200", 8, I32(1200)},
      {"ARMO", ESM_FIELD_HEALTH, "70000", "70000", 12, I32(70000)},
      {"ARMO", ESM_FIELD_ENCHANTPTS, "-3", "-3", 16, I32(-3)},
      {"ARMO", ESM_FIELD_RATING, "55", "55", 20, I32(55)},
      // Clothing: CTDT, with a 16-bit unsigned value and 16-bit signed points
      {"CLOT", ESM_FIELD_TYPE, "amulet", "Amulet", 0, I32(9)},
      {"CLOT", ESM_FIELD_WEIGHT, "0.25", "0.25", 4, F32(0.25f)},
      {"CLOT", ESM_FIELD_VALUE, "40000", "40000", 8, I16(40000)},
      {"CLOT", ESM_FIELD_VALUE, "70000", "4464", 8, I16(4464)},
      {"CLOT", ESM_FIELD_ENCHANTPTS, "40000", "-25536", 10, I16(40000)},
      // Book: BKDT
      {"BOOK", ESM_FIELD_WEIGHT, "3", "3.00", 0, F32(3.0f)},
      {"BOOK", ESM_FIELD_VALUE, "15", "15", 4, I32(15)},
      {"BOOK", ESM_FIELD_SCROLL, "yes", "Yes", 8, I32(1)},
      {"BOOK", ESM_FIELD_SCROLL, "2", "Yes", 8, I32(1)},
      {"BOOK", ESM_FIELD_TEACHES, "alchemy", "Alchemy", 12, I32(16)},
      {"BOOK", ESM_FIELD_SKILL, "BLOCK", "Block", 12, I32(0)},
      {"BOOK", ESM_FIELD_TEACHES, "Cooking", "", 12, I32(-1)},
      {"BOOK", ESM_FIELD_ENCHANTPTS, "123", "123", 16, I32(123)},
      // Ingredient: IRDT
      {"INGR", ESM_FIELD_WEIGHT, "0.1", "0.10", 0, F32(0.1f)},
      {"INGR", ESM_FIELD_VALUE, "4", "4", 4, I32(4)},
      {"INGR", ESM_FIELD_EFFECT1, "sEffectWaterBreathing", "Water Breathing", 8, I32(0)},
      {"INGR", ESM_FIELD_EFFECT2, "fire damage", "Fire Damage", 12, I32(14)},
      {"INGR", ESM_FIELD_EFFECT3, "water breathing", "Water Breathing", 16, I32(0)},
      {"INGR", ESM_FIELD_EFFECT4, "Swift Swim", "Swift Swim", 20, I32(1)},
      {"INGR", ESM_FIELD_EFFECT4, "Nothing", "", 20, I32(-1)},
      // Potion: ALDT
      {"ALCH", ESM_FIELD_WEIGHT, "0.5", "0.50", 0, F32(0.5f)},
      {"ALCH", ESM_FIELD_VALUE, "35", "35", 4, I32(35)},
      {"ALCH", ESM_FIELD_AUTOCALC, "TRUE", "Yes", 8, I32(1)},
      // Apparatus: AADT (type, quality, weight, value)
      {"APPA", ESM_FIELD_TYPE, "calcinator", "Calcinator", 0, I32(2)},
      {"APPA", ESM_FIELD_TYPE, "Bow", "Mortar and Pestle", 0, I32(0)},
      {"APPA", ESM_FIELD_QUALITY, "1.25", "1.25", 4, F32(1.25f)},
      {"APPA", ESM_FIELD_WEIGHT, "6", "6.00", 8, F32(6.0f)},
      {"APPA", ESM_FIELD_VALUE, "90", "90", 12, I32(90)},
      // Lock pick and probe: weight, value, quality, uses
      {"LOCK", ESM_FIELD_WEIGHT, "0.25", "0.25", 0, F32(0.25f)},
      {"LOCK", ESM_FIELD_VALUE, "20", "20", 4, I32(20)},
      {"LOCK", ESM_FIELD_QUALITY, "1.25", "1.25", 8, F32(1.25f)},
      {"LOCK", ESM_FIELD_USES, "25", "25", 12, I32(25)},
      {"PROB", ESM_FIELD_WEIGHT, "0.25", "0.25", 0, F32(0.25f)},
      {"PROB", ESM_FIELD_VALUE, "20", "20", 4, I32(20)},
      {"PROB", ESM_FIELD_QUALITY, "1.25", "1.25", 8, F32(1.25f)},
      {"PROB", ESM_FIELD_USES, "25", "25", 12, I32(25)},
      // Repair item: uses and quality change places
      {"REPA", ESM_FIELD_WEIGHT, "2", "2.00", 0, F32(2.0f)},
      {"REPA", ESM_FIELD_VALUE, "10", "10", 4, I32(10)},
      {"REPA", ESM_FIELD_USES, "25", "25", 8, I32(25)},
      {"REPA", ESM_FIELD_QUALITY, "1.25", "1.25", 12, F32(1.25f)},
      // Light: LHDT
      {"LIGH", ESM_FIELD_WEIGHT, "1", "1.00", 0, F32(1.0f)},
      {"LIGH", ESM_FIELD_VALUE, "6", "6", 4, I32(6)},
      {"LIGH", ESM_FIELD_TIME, "-1", "-1", 8, I32(-1)},
      {"LIGH", ESM_FIELD_RADIUS, "256", "256", 12, I32(256)},
      // Misc: MCDT
      {"MISC", ESM_FIELD_WEIGHT, "1", "1.00", 0, F32(1.0f)},
      {"MISC", ESM_FIELD_VALUE, "2", "2", 4, I32(2)},
      {"MISC", ESM_FIELD_UNKNOWN, "77", "77", 8, I32(77)},
      // Container: CNDT
      {"CONT", ESM_FIELD_WEIGHT, "12.5", "12.50", 0, F32(12.5f)},
      {"CONT", ESM_FIELD_WEIGHT, "heavy", "0.00", 0, F32(0.0f)},
  };
  // clang-format on
  return cases;
}

TEST(ItemFieldTable, SetFieldStoresAtItsOffsetAndReadsBack) {
  for (const FieldCase& c : FieldCases()) {
    SCOPED_TRACE(std::string(c.Type) + " field " + std::to_string(c.Field) + " <- \"" + c.Set + "\"");
    CEsmFile file;
    CEsmRecord* pRecord = NewRecord(file, c.Type);
    ASSERT_NE(pRecord, nullptr);
    const char* pDataType = kDataType.at(c.Type).c_str();
    Bytes expected = BlockOf(*pRecord, pDataType);
    ASSERT_GE(expected.size(), c.Offset + c.Stored.size());
    std::copy(c.Stored.begin(), c.Stored.end(), expected.begin() + c.Offset);

    EXPECT_TRUE(pRecord->SetFieldValue(c.Field, c.Set));
    EXPECT_STREQ(pRecord->GetFieldString(c.Field), c.Got);
    EXPECT_EQ(BlockOf(*pRecord, pDataType), expected);
  }
}

// A record read from a file without its data subrecord: each field reads as its
// zero text, and setting it (where the class answers the id) returns true and
// neither stores nor adds anything.
struct MissingCase {
  const char* Type;
  int32_t Field;
  const char* Got;
  bool Settable;
};

TEST(ItemMissingData, FieldsReadAsZeroAndSettingStoresNothing) {
  // clang-format off
  const MissingCase cases[] = {
      {"WEAP", ESM_FIELD_TYPE, "Short Blade", true},   {"WEAP", ESM_FIELD_HEALTH, "0", true},
      {"WEAP", ESM_FIELD_SPEED, "0.00", true},         {"WEAP", ESM_FIELD_REACH, "0.00", true},
      {"WEAP", ESM_FIELD_CHOPMIN, "0", true},          {"WEAP", ESM_FIELD_THRUSTMAX, "0", true},
      {"WEAP", ESM_FIELD_IGNORERESIST, "No", true},    {"WEAP", ESM_FIELD_WEIGHT, "0.00", true},
      {"WEAP", ESM_FIELD_VALUE, "0", true},            {"WEAP", ESM_FIELD_ENCHANTPTS, "0", true},
      {"ARMO", ESM_FIELD_TYPE, "Unknown", true},       {"ARMO", ESM_FIELD_CLASS, "?", false},
      {"ARMO", ESM_FIELD_HEALTH, "0", true},           {"ARMO", ESM_FIELD_RATING, "0", true},
      {"ARMO", ESM_FIELD_ENCHANTPTS, "0", true},       {"CLOT", ESM_FIELD_TYPE, "Unknown", true},
      {"CLOT", ESM_FIELD_VALUE, "0", true},            {"CLOT", ESM_FIELD_ENCHANTPTS, "0", true},
      {"BOOK", ESM_FIELD_SCROLL, "No", true},          {"BOOK", ESM_FIELD_TEACHES, "", true},
      {"BOOK", ESM_FIELD_SKILL, "", true},             {"BOOK", ESM_FIELD_TEXT, "", true},
      {"BOOK", ESM_FIELD_ENCHANTPTS, "0", true},       {"INGR", ESM_FIELD_EFFECT1, "", true},
      {"INGR", ESM_FIELD_EFFECT4, "", true},           {"INGR", ESM_FIELD_WEIGHT, "0.00", true},
      {"ALCH", ESM_FIELD_AUTOCALC, "No", true},        {"ALCH", ESM_FIELD_VALUE, "0", true},
      {"APPA", ESM_FIELD_TYPE, "Unknown", true},       {"APPA", ESM_FIELD_QUALITY, "0.00", true},
      {"LOCK", ESM_FIELD_QUALITY, "0.00", true},       {"LOCK", ESM_FIELD_USES, "0", true},
      {"PROB", ESM_FIELD_QUALITY, "0.00", true},       {"REPA", ESM_FIELD_USES, "0", true},
      {"LIGH", ESM_FIELD_TIME, "0", true},             {"LIGH", ESM_FIELD_RADIUS, "0", true},
      {"MISC", ESM_FIELD_UNKNOWN, "0", true},          {"CONT", ESM_FIELD_WEIGHT, "0.00", true},
      {"CONT", ESM_FIELD_ORGANIC, "No", true},         {"CONT", ESM_FIELD_RESPAWN, "No", true},
  };
  // clang-format on
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " field " + std::to_string(c.Field));
    Loaded<CEsmRecord> loaded = LoadOne<CEsmRecord>(Rec(c.Type, {Sub("NAME", Text("thing"))}));
    ASSERT_NE(loaded.Record, nullptr);
    CEsmRecord& record = *loaded.Record;
    EXPECT_STREQ(record.GetFieldString(c.Field), c.Got);
    if (!c.Settable) continue;
    EXPECT_TRUE(record.SetFieldValue(c.Field, "7"));
    EXPECT_TRUE(record.SetFieldValue(c.Field, "yes"));
    EXPECT_STREQ(record.GetFieldString(c.Field), c.Got);
    EXPECT_EQ(SubTypes(record), std::vector<std::string>{"NAME"});
  }
}

// A data block read from a file shorter than its layout: fields that end past the
// block read as if it were missing and cannot be set; fields inside it work.
struct ShortCase {
  const char* Type;
  Bytes Block;
  int32_t Field;
  const char* Got;
  const char* Set;
  const char* GotAfter;  // equal to Got when the field lies past the end
};

TEST(ItemShortBlock, FieldsPastTheEndReadAsMissingAndAreNotStored) {
  // clang-format off
  const ShortCase cases[] = {
      {"WEAP", Cat({F32(2), I32(5), I16(9)}), ESM_FIELD_TYPE, "Bow", "spear", "Spear"},
      {"WEAP", Cat({F32(2), I32(5), I16(9)}), ESM_FIELD_HEALTH, "0", "12", "0"},
      {"WEAP", Cat({F32(2), I32(5), I16(9)}), ESM_FIELD_SPEED, "0.00", "1.5", "0.00"},
      {"WEAP", Cat({F32(2), I32(5)}), ESM_FIELD_TYPE, "Short Blade", "Bow", "Short Blade"},
      {"WEAP", Cat({F32(2), I32(5)}), ESM_FIELD_VALUE, "5", "6", "6"},
      {"WEAP", Fill(3, 0x41), ESM_FIELD_WEIGHT, "0.00", "1.5", "0.00"},
      {"WEAP", Fill(3, 0x41), ESM_FIELD_VALUE, "0", "12", "0"},
      {"WEAP", Cat({Fill(22), {17}}), ESM_FIELD_CHOPMIN, "17", "18", "18"},
      {"WEAP", Cat({Fill(22), {17}}), ESM_FIELD_CHOPMAX, "0", "5", "0"},
      {"WEAP", Cat({Fill(22), {17}}), ESM_FIELD_ENCHANTPTS, "0", "5", "5"},
      {"WEAP", Fill(30, 0xFF), ESM_FIELD_IGNORERESIST, "No", "yes", "No"},
      {"WEAP", Fill(30, 0xFF), ESM_FIELD_THRUSTMAX, "255", "3", "3"},
      {"ARMO", I16(5), ESM_FIELD_TYPE, "Unknown", "Boots", "Unknown"},
      {"ARMO", Cat({I32(5), F32(1), I32(3), I16(9)}), ESM_FIELD_HEALTH, "0", "9", "0"},
      {"ARMO", Cat({I32(5), F32(1), I32(3), I16(9)}), ESM_FIELD_TYPE, "Boots", "Shield", "Shield"},
      {"CLOT", Cat({I32(8), F32(1), {7}}), ESM_FIELD_VALUE, "0", "9", "0"},
      {"CLOT", Cat({I32(8), F32(1), I16(7), {1}}), ESM_FIELD_ENCHANTPTS, "0", "9", "0"},
      {"CLOT", Cat({I32(8), F32(1), I16(7), {1}}), ESM_FIELD_VALUE, "7", "9", "9"},
      {"BOOK", Cat({F32(1), I32(3), I32(1)}), ESM_FIELD_TEACHES, "", "alchemy", ""},
      {"BOOK", Cat({F32(1), I32(3), I32(1)}), ESM_FIELD_SCROLL, "Yes", "no", "No"},
      {"BOOK", Cat({F32(1), I32(3), I32(1), I32(16)}), ESM_FIELD_ENCHANTPTS, "0", "9", "0"},
      {"INGR", Cat({F32(1), I32(3), I32(0)}), ESM_FIELD_EFFECT1, "Water Breathing", "swift swim", "Swift Swim"},
      {"INGR", Cat({F32(1), I32(3), I32(0)}), ESM_FIELD_EFFECT2, "", "swift swim", ""},
      {"ALCH", Cat({F32(1), I32(3)}), ESM_FIELD_AUTOCALC, "No", "yes", "No"},
      {"APPA", Cat({I32(3), I16(0)}), ESM_FIELD_TYPE, "Retort", "albemic", "Albemic"},
      {"APPA", Cat({I32(3), I16(0)}), ESM_FIELD_QUALITY, "0.00", "2", "0.00"},
      {"APPA", Cat({I32(3), F32(1), F32(2)}), ESM_FIELD_VALUE, "0", "9", "0"},
      {"LOCK", Cat({F32(1), I32(3), I16(0)}), ESM_FIELD_QUALITY, "0.00", "2", "0.00"},
      {"PROB", Cat({F32(1), I32(3), F32(1.5f), {1}}), ESM_FIELD_USES, "0", "2", "0"},
      {"REPA", Cat({F32(1), I32(3), I32(4), I16(0)}), ESM_FIELD_QUALITY, "0.00", "2", "0.00"},
      {"REPA", Cat({F32(1), I32(3), I32(4), I16(0)}), ESM_FIELD_USES, "4", "5", "5"},
      {"LIGH", Cat({F32(1), I32(3), I32(4)}), ESM_FIELD_RADIUS, "0", "256", "0"},
      {"LIGH", Cat({F32(1), I32(3), I32(4)}), ESM_FIELD_TIME, "4", "5", "5"},
      {"MISC", Cat({F32(1), I32(3), I16(4)}), ESM_FIELD_UNKNOWN, "0", "5", "0"},
      {"CONT", I16(0x4000), ESM_FIELD_WEIGHT, "0.00", "5", "0.00"},
  };
  // clang-format on
  for (const ShortCase& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " field " + std::to_string(c.Field) + " block of " +
                 std::to_string(c.Block.size()));
    const std::string dataType = kDataType.at(c.Type);
    Loaded<CEsmRecord> loaded =
        LoadOne<CEsmRecord>(Rec(c.Type, {Sub("NAME", Text("thing")), Sub(dataType.c_str(), c.Block)}));
    ASSERT_NE(loaded.Record, nullptr);
    CEsmRecord& record = *loaded.Record;
    EXPECT_STREQ(record.GetFieldString(c.Field), c.Got);
    EXPECT_TRUE(record.SetFieldValue(c.Field, c.Set));
    EXPECT_STREQ(record.GetFieldString(c.Field), c.GotAfter);
    const Bytes after = BlockOf(record, dataType.c_str());
    EXPECT_EQ(after.size(), c.Block.size());
    if (std::string(c.Got) == c.GotAfter) {
      EXPECT_EQ(after, c.Block);
    }
    // The short block is written back with its own size.
    const std::vector<WrittenSub> written = WriteRecord(record);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].Data, after);
  }
}

// Comparing two records of one kind on one field, after setting the field of each
// from text. `Exact` results must match; otherwise only the sign counts.
struct CompareCase {
  const char* Type;
  int32_t Field;
  const char* This;
  const char* Other;
  int32_t Expected;
  bool Exact;
};

int Sign(int32_t v) { return (v > 0) - (v < 0); }

TEST(ItemCompareSameKind, OrdersByTheClassRules) {
  // clang-format off
  const CompareCase cases[] = {
      {"WEAP", ESM_FIELD_TYPE, "Spear", "Bow", 1, false},
      {"WEAP", ESM_FIELD_HEALTH, "-5", "3", -8, true},
      {"WEAP", ESM_FIELD_HEALTH, "40000", "0", -25536, true},
      {"WEAP", ESM_FIELD_SPEED, "1.5", "1.25", 25, true},
      {"WEAP", ESM_FIELD_SPEED, "1.004", "1.001", 0, true},
      {"WEAP", ESM_FIELD_REACH, "1", "2.5", -150, true},
      {"WEAP", ESM_FIELD_CHOPMIN, "200", "10", 190, true},
      {"WEAP", ESM_FIELD_SLASHMAX, "1", "255", -254, true},
      {"WEAP", ESM_FIELD_THRUSTMIN, "30", "3", 27, true},
      {"WEAP", ESM_FIELD_IGNORERESIST, "yes", "no", 1, true},
      {"WEAP", ESM_FIELD_WEIGHT, "1.5", "1.25", 25, true},
      {"WEAP", ESM_FIELD_VALUE, "2147483647", "-5", INT32_MAX, true},
      {"WEAP", ESM_FIELD_VALUE, "-2147483648", "5", INT32_MIN, true},
      {"WEAP", ESM_FIELD_ENCHANTPTS, "-2", "3", -5, true},
      {"ARMO", ESM_FIELD_TYPE, "Boots", "Shield", -1, false},
      {"ARMO", ESM_FIELD_HEALTH, "10", "3", 7, true},
      {"ARMO", ESM_FIELD_RATING, "3", "10", -7, true},
      {"CLOT", ESM_FIELD_TYPE, "Ring", "Amulet", 1, false},
      {"CLOT", ESM_FIELD_VALUE, "65535", "1", 65534, true},
      {"CLOT", ESM_FIELD_ENCHANTPTS, "65535", "1", -2, true},
      {"BOOK", ESM_FIELD_SCROLL, "yes", "no", 1, true},
      {"BOOK", ESM_FIELD_TEACHES, "Alchemy", "Block", -1, false},
      {"BOOK", ESM_FIELD_SKILL, "Block", "Alchemy", 1, false},
      {"INGR", ESM_FIELD_EFFECT1, "nothing", "nothing", 0, true},
      {"INGR", ESM_FIELD_EFFECT1, "Water Breathing", "Swift Swim", 1, false},
      {"INGR", ESM_FIELD_EFFECT2, "", "Swift Swim", -1, false},
      {"ALCH", ESM_FIELD_AUTOCALC, "yes", "no", 1, true},
      {"APPA", ESM_FIELD_TYPE, "Retort", "Albemic", 1, false},
      {"APPA", ESM_FIELD_QUALITY, "1.5", "1.25", 25, true},
      {"LOCK", ESM_FIELD_QUALITY, "1.5", "1.25", 25, true},
      {"LOCK", ESM_FIELD_USES, "5", "7", -2, true},
      {"PROB", ESM_FIELD_QUALITY, "1.004", "1.001", 0, true},
      {"PROB", ESM_FIELD_USES, "9", "7", 2, true},
      {"REPA", ESM_FIELD_QUALITY, "1.25", "1.5", -25, true},
      {"REPA", ESM_FIELD_USES, "9", "7", 2, true},
      {"LIGH", ESM_FIELD_TIME, "10", "4", 6, true},
      {"LIGH", ESM_FIELD_RADIUS, "4", "10", -6, true},
      {"LIGH", ESM_FIELD_SOUND, "Fire", "ash", 1, false},
      {"MISC", ESM_FIELD_UNKNOWN, "3", "1", 2, true},
      {"CONT", ESM_FIELD_WEIGHT, "12.5", "10", 250, true},
      {"CONT", ESM_FIELD_WEIGHT, "10", "9.996", 0, true},
      {"CONT", ESM_FIELD_ORGANIC, "yes", "no", 1, true},
      {"CONT", ESM_FIELD_RESPAWN, "no", "yes", -1, true},
      {"STAT", ESM_FIELD_MODEL, "b\\Model.nif", "A\\MODEL.NIF", 1, false},
      {"STAT", ESM_FIELD_MODEL, "a\\Model.nif", "A\\MODEL.NIF", 0, true},
  };
  // clang-format on
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " field " + std::to_string(c.Field) + ": \"" + c.This + "\" vs \"" + c.Other +
                 "\"");
    CEsmFile file;
    CEsmRecord* pThis = NewRecord(file, c.Type);
    CEsmRecord* pOther = NewRecord(file, c.Type);
    ASSERT_TRUE(pThis != nullptr && pOther != nullptr);
    ASSERT_TRUE(pThis->SetFieldValue(c.Field, c.This));
    ASSERT_TRUE(pOther->SetFieldValue(c.Field, c.Other));
    const int32_t result = pThis->CompareFields(c.Field, pOther);
    if (c.Exact) {
      EXPECT_EQ(result, c.Expected);
    } else {
      EXPECT_EQ(Sign(result), c.Expected) << "result " << result;
    }
    EXPECT_EQ(Sign(pOther->CompareFields(c.Field, pThis)), -Sign(result));
  }
}

// Comparing records of two kinds: a class's own rule applies only to its own kind,
// so these fall back to a base. The texts are chosen so that the class rule and
// the fallback disagree in sign.
struct CrossCase {
  const char* This;
  const char* Other;
  int32_t Field;
  const char* ThisText;
  const char* OtherText;
  int32_t ExpectedSign;
};

TEST(ItemCompareAcrossKinds, FallsBackToTheBase) {
  // clang-format off
  const CrossCase cases[] = {
      // Health is the weapon's and the armour's own: between them it compares the
      // two texts ("9" after "10").
      {"WEAP", "ARMO", ESM_FIELD_HEALTH, "9", "10", 1},
      {"ARMO", "WEAP", ESM_FIELD_HEALTH, "9", "10", 1},
      // Weight and value belong to the item base, which compares them as numbers
      // between any two carried items.
      {"WEAP", "ARMO", ESM_FIELD_WEIGHT, "2", "10", -1},
      {"INGR", "WEAP", ESM_FIELD_WEIGHT, "2", "10", -1},
      {"MISC", "WEAP", ESM_FIELD_WEIGHT, "2", "10", -1},
      // An enchantable item hands every id straight to the record base when the
      // other record is not enchantable: the weapon compares the weight texts.
      {"WEAP", "MISC", ESM_FIELD_WEIGHT, "2", "10", 1},
      {"ARMO", "LOCK", ESM_FIELD_VALUE, "9", "10", 1},
      {"LIGH", "MISC", ESM_FIELD_VALUE, "9", "10", -1},
      // Quality is compared as a number only within one tool kind.
      {"LOCK", "PROB", ESM_FIELD_QUALITY, "9", "10", 1},
      {"REPA", "LOCK", ESM_FIELD_QUALITY, "9", "10", 1},
      {"APPA", "LOCK", ESM_FIELD_QUALITY, "9", "10", 1},
      {"LOCK", "REPA", ESM_FIELD_USES, "9", "10", 1},
      // The container's weight is its own: against an item it compares texts.
      {"CONT", "MISC", ESM_FIELD_WEIGHT, "2", "10", 1},
      // The light's time against a misc item (which has no time: "").
      {"LIGH", "MISC", ESM_FIELD_TIME, "-5", "", 1},
      {"MISC", "LIGH", ESM_FIELD_UNKNOWN, "-5", "", 1},
      // A book that is not a scroll against a weapon: "No" against "".
      {"BOOK", "WEAP", ESM_FIELD_SCROLL, "no", "", 1},
  };
  // clang-format on
  for (const CrossCase& c : cases) {
    SCOPED_TRACE(std::string(c.This) + " vs " + c.Other + " field " + std::to_string(c.Field));
    CEsmFile file;
    CEsmRecord* pThis = NewRecord(file, c.This);
    CEsmRecord* pOther = NewRecord(file, c.Other);
    ASSERT_TRUE(pThis != nullptr && pOther != nullptr);
    ASSERT_TRUE(pThis->SetFieldValue(c.Field, c.ThisText));
    if (*c.OtherText != '\0') {
      ASSERT_TRUE(pOther->SetFieldValue(c.Field, c.OtherText));
    }
    EXPECT_EQ(Sign(pThis->CompareFields(c.Field, pOther)), c.ExpectedSign);
  }
}

TEST(ItemCompareAcrossKinds, WeightDifferenceIsTruncatedNotRounded) {
  CEsmFile file;
  CEsmRecord* pMisc = NewRecord(file, "MISC");
  CEsmRecord* pWeapon = NewRecord(file, "WEAP");
  ASSERT_TRUE(pMisc->SetFieldValue(ESM_FIELD_WEIGHT, "1.25"));
  ASSERT_TRUE(pWeapon->SetFieldValue(ESM_FIELD_WEIGHT, "1.5"));
  EXPECT_EQ(pMisc->CompareFields(ESM_FIELD_WEIGHT, pWeapon), -25);
  ASSERT_TRUE(pMisc->SetFieldValue(ESM_FIELD_WEIGHT, "1.496"));
  EXPECT_EQ(pMisc->CompareFields(ESM_FIELD_WEIGHT, pWeapon), 0);
  ASSERT_TRUE(pMisc->SetFieldValue(ESM_FIELD_WEIGHT, "1.509"));
  EXPECT_EQ(pMisc->CompareFields(ESM_FIELD_WEIGHT, pWeapon), 0);
}

}  // namespace
