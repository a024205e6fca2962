// Tests of the field-id table and its lookups, and of the field text conventions
// shared by every record class: the class text buffer and the integer and float
// orderings of CompareFields.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EsmTestBytes.h"
#include "esm/core/EsmFields.h"
#include "support/ErrorHandler.h"

using namespace esmbytes;

namespace {

class EsmFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }
};

// The rows of the field list, in its order.
struct FieldListRow {
  int32_t Id;
  bool IsMain;
  std::string Name;
};
// clang-format off
const std::vector<FieldListRow> kFieldList = {
#define ESM_FIELD_ROW(name, id, text) {id, true, text},
#define ESM_FIELD_ALIAS(name, text) {ESM_FIELD_##name, false, text},
#include "esm/core/EsmFieldList.def"
};
// clang-format on

TEST_F(EsmFieldsTest, TableHoldsTheListInOrderAndEndsWithTheEndRow) {
  // 111 ids and 14 aliases; `esmkit fields` prints them all.
  ASSERT_EQ(kFieldList.size(), 125u);
  size_t rows = 0;
  while (g_EsmFieldNames[rows].pName != nullptr) ++rows;
  ASSERT_EQ(rows, kFieldList.size());
  for (size_t i = 0; i < rows; ++i) {
    EXPECT_EQ(g_EsmFieldNames[i].Value, kFieldList[i].Id) << i;
    EXPECT_EQ(g_EsmFieldNames[i].pName, kFieldList[i].Name) << i;
  }
  EXPECT_EQ(g_EsmFieldNames[rows].Value, -1);
  // The enum takes its values from the same rows.
  EXPECT_EQ(ESM_FIELD_ID, 200);
  EXPECT_EQ(ESM_FIELD_WEAPSHIELD, 33);
  EXPECT_EQ(ESM_FIELD_MAGIC, 111);
}

TEST_F(EsmFieldsTest, EveryNameFindsItsIdAndEveryIdItsMainName) {
  size_t mainRows = 0;
  for (const FieldListRow& row : kFieldList) {
    int32_t found = -99;
    EXPECT_TRUE(FindEsmFieldID(row.Name.c_str(), found)) << row.Name;
    EXPECT_EQ(found, row.Id) << row.Name;
    if (!row.IsMain) continue;
    ++mainRows;
    EXPECT_STREQ(GetEsmFieldName(row.Id), row.Name.c_str()) << row.Id;
  }
  EXPECT_EQ(mainRows, 111u);
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
}

TEST_F(EsmFieldsTest, LookupsIgnoreCaseAndShareIds) {
  struct Row {
    const char* pName;
    int32_t Id;
  };
  const Row rows[] = {{"icon", 5}, {"INVENTORY", 5},   {"desc", 94}, {"Descript", 94}, {"DESCRIPTION", 94},
                      {"spd", 49}, {"weapshield", 33}, {"Id", 200},  {"wil", 107}};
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
  // clang-format off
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
  // clang-format on
  for (const Row& row : rows) EXPECT_EQ(CompareEsmFloats(row.A, row.B), row.Result) << row.A << " " << row.B;
  EXPECT_EQ(CompareEsmFloats(std::nanf(""), 1.0f), 0);
}

}  // namespace
