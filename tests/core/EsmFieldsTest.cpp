// Tests of the field-id table and its lookups, and of the field text conventions
// shared by every record class: the class text buffer and the integer and float
// orderings of CompareFields.
#include "esm/core/EsmFields.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EsmTestBytes.h"
#include "support/ErrorHandler.h"

using namespace esmbytes;

namespace {

class EsmFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }
};

// The field-id table, in table order.
const std::vector<std::pair<int32_t, std::string>> kFieldTable = {
    {200, "ID"}, {1, "Count"}, {2, "Name"}, {3, "Script"}, {4, "Model"}, {5, "Inventory"}, {5, "Icon"},
    {6, "Persist"}, {7, "Blocked"}, {8, "Weight"}, {9, "Cost"}, {10, "Value"}, {11, "Autocalc"}, {12, "Type"},
    {13, "Quality"}, {14, "Class"}, {15, "Health"}, {16, "Enchant"}, {16, "Enchantment"}, {17, "EnchantPts"},
    {18, "Rating"}, {19, "Race"}, {20, "Part"}, {21, "Female"}, {22, "Playable"}, {23, "Changed"},
    {24, "Scroll"}, {25, "Teaches"}, {26, "Organic"}, {27, "Respawn"}, {28, "Itemlist"}, {29, "Sound"},
    {30, "Level"}, {31, "Essential"}, {32, "Movement"}, {33, "Weapshld"}, {33, "WeapShield"}, {34, "Biped"},
    {34, "Bipedal"}, {35, "Charge"}, {36, "Effect1"}, {37, "Effect2"}, {38, "Effect3"}, {39, "Effect4"},
    {40, "AllPC"}, {41, "List"}, {42, "Time"}, {43, "Radius"}, {44, "Uses"}, {45, "Faction"}, {46, "Rank"},
    {47, "Animation"}, {48, "PCStart"}, {49, "Speed"}, {50, "Reach"}, {51, "ChopMin"}, {52, "ChopMax"},
    {53, "ThrustMin"}, {54, "ThrustMax"}, {55, "SlashMin"}, {56, "SlashMax"}, {57, "IgnoreResist"},
    {58, "Skill"}, {59, "Text"}, {60, "ChanceNone"}, {61, "CalcEach"}, {62, "Unknown"}, {63, "ItemType"},
    {64, "Custom"}, {65, "Volume"}, {66, "MinRange"}, {67, "MaxRange"}, {69, "School"}, {70, "NpcID"},
    {71, "Disposition"}, {72, "NpcFaction"}, {73, "NpcCell"}, {74, "InfoFunc1"}, {75, "InfoFunc2"},
    {76, "InfoFunc3"}, {77, "InfoFunc4"}, {78, "InfoFunc5"}, {79, "InfoFunc6"}, {80, "Attribute"},
    {81, "Creature"}, {82, "Region"}, {83, "Grid"}, {84, "RefCount"}, {85, "UserData"}, {86, "Topic"},
    {87, "Prev"}, {88, "Next"}, {89, "CellX"}, {90, "CellY"}, {91, "Cell"}, {92, "Data"}, {93, "Delete"},
    {94, "Desc"}, {94, "Descript"}, {94, "Description"}, {95, "Effect"}, {96, "Item"}, {97, "ItemEx"},
    {98, "Spell"}, {99, "Head"}, {100, "Hair"}, {101, "Blood"}, {102, "Strength"}, {103, "Agility"},
    {104, "Endurance"}, {107, "Willpower"}, {108, "Intelligence"}, {105, "Luck"}, {106, "Personality"},
    {102, "Str"}, {103, "Agi"}, {104, "End"}, {107, "Wil"}, {108, "Int"}, {105, "Luc"}, {106, "Per"},
    {49, "Spd"}, {109, "Gold"}, {110, "SpellPts"}, {111, "Magic"},
};

TEST_F(EsmFieldsTest, TableHoldsEveryNameInOrderAndEndsWithTheEndRow) {
  ASSERT_EQ(kFieldTable.size(), 125u);
  size_t rows = 0;
  while (g_EsmFieldNames[rows].pName != nullptr) ++rows;
  ASSERT_EQ(rows, kFieldTable.size());
  for (size_t i = 0; i < rows; ++i) {
    EXPECT_EQ(g_EsmFieldNames[i].Value, kFieldTable[i].first) << i;
    EXPECT_EQ(g_EsmFieldNames[i].pName, kFieldTable[i].second) << i;
  }
  EXPECT_EQ(g_EsmFieldNames[rows].Value, -1);
}

TEST_F(EsmFieldsTest, EveryNameFindsItsIdAndEveryIdItsMainName) {
  std::map<int32_t, std::string> mainNames;
  for (const auto& [id, name] : kFieldTable) {
    mainNames.emplace(id, name);  // the first name of an id is kept
    int32_t found = -99;
    EXPECT_TRUE(FindEsmFieldID(name.c_str(), found)) << name;
    EXPECT_EQ(found, id) << name;
  }
  for (const auto& [id, name] : mainNames) EXPECT_STREQ(GetEsmFieldName(id), name.c_str()) << id;
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
}

TEST_F(EsmFieldsTest, LookupsIgnoreCaseAndShareIds) {
  struct Row {
    const char* pName;
    int32_t Id;
  };
  const Row rows[] = {{"icon", 5},   {"INVENTORY", 5},    {"desc", 94}, {"Descript", 94}, {"DESCRIPTION", 94},
                      {"spd", 49},   {"weapshield", 33},  {"Id", 200},  {"wil", 107}};
  for (const Row& row : rows) {
    int32_t id = 0;
    EXPECT_TRUE(FindEsmFieldID(row.pName, id)) << row.pName;
    EXPECT_EQ(id, row.Id) << row.pName;
  }
  EXPECT_STREQ(GetEsmFieldName(5), "Inventory");
  EXPECT_STREQ(GetEsmFieldName(94), "Desc");
  EXPECT_STREQ(GetEsmFieldName(49), "Speed");
  EXPECT_STREQ(GetEsmFieldName(16), "Enchant");
}

TEST_F(EsmFieldsTest, UnknownNamesAndIds) {
  for (int32_t id : {68, 0, 112, 199, 201, -1}) EXPECT_STREQ(GetEsmFieldName(id), "") << id;

  for (const char* pName : {"Weight ", "", "Wei", "Effect5"}) {
    SystemErrorHandler.ClearErrors();
    int32_t id = 1234;
    EXPECT_FALSE(FindEsmFieldID(pName, id)) << pName;
    EXPECT_EQ(id, 1234);
    EXPECT_EQ(LastErrorText(), std::string("Value for the string '") + pName + "' was not found!");
    EXPECT_EQ(LastErrorCode(), ERR_BADINPUT);
  }
}

TEST_F(EsmFieldsTest, TextBufferFormatsAtMost31Characters) {
  CEsmTextBuffer buffer;
  EXPECT_STREQ(buffer.FormatLong(INT32_MIN), "-2147483648");
  EXPECT_STREQ(buffer.FormatULong(0xFFFFFFFFu), "4294967295");
  EXPECT_STREQ(buffer.FormatFloat(2.5f), "2.50");
  EXPECT_STREQ(buffer.FormatFloat(-0.125f), "-0.12");
  const char* pText = buffer.FormatFloat(1e30f);
  EXPECT_EQ(std::string(pText), std::string("1000000015047466219876688855040").substr(0, 31));
  // One buffer: the next call overwrites the last text.
  const char* pFirst = buffer.FormatLong(1);
  buffer.FormatLong(2);
  EXPECT_STREQ(pFirst, "2");
  EXPECT_STREQ(EsmYesNo(true), "Yes");
  EXPECT_STREQ(EsmYesNo(false), "No");
}

TEST_F(EsmFieldsTest, IntegerOrderIsTheDifferenceHeldToThe32BitRange) {
  EXPECT_EQ(CompareEsmLongs(5, 7), -2);
  EXPECT_EQ(CompareEsmLongs(7, 5), 2);
  EXPECT_EQ(CompareEsmLongs(-3, -3), 0);
  EXPECT_EQ(CompareEsmLongs(INT32_MAX, -1), INT32_MAX);
  EXPECT_EQ(CompareEsmLongs(INT32_MIN, 1), INT32_MIN);
  EXPECT_EQ(CompareEsmLongs(INT32_MAX, INT32_MIN), INT32_MAX);
  EXPECT_EQ(CompareEsmLongs(INT32_MIN, INT32_MAX), INT32_MIN);
  EXPECT_EQ(CompareEsmLongs(0xFFFFFFFFu, 0), INT32_MAX);  // unsigned fields keep their order
}

TEST_F(EsmFieldsTest, FloatOrderIsTheTruncatedDifferenceTimes100) {
  struct Row {
    float A;
    float B;
    int32_t Result;
  };
  const Row rows[] = {
      {1.5f, 1.25f, 25},
      {1.25f, 1.5f, -25},
      {0.016f, 0.0f, 1},    // 1.6 toward zero
      {-0.016f, 0.0f, -1},  // -1.6 toward zero
      {0.009f, 0.0f, 0},
      {3.0f, 3.0f, 0},
      // This value's product is a float (0.29f * 100 rounds to 29), the other's is not.
      {0.29f, 0.0f, 29},
      {0.0f, 0.29f, -28},
      {1e30f, 0.0f, INT32_MAX},
      {-1e30f, 0.0f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), 0.0f, INT32_MAX},
  };
  for (const Row& row : rows) EXPECT_EQ(CompareEsmFloats(row.A, row.B), row.Result) << row.A << " " << row.B;
  EXPECT_EQ(CompareEsmFloats(std::nanf(""), 1.0f), 0);
}

}  // namespace
