// Tests of arrays of numbers as block values: a fixed array and a list of entries
// that fills its block (three arrays of one stride interleaved), each listed as one
// value, read and set whole or by element, refused when the text does not fit, and
// set back to the same bytes from its list, in blocks of every length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "esm/core/EsmValues.h"

namespace {
// A header of two signed bytes and a 16-bit count, then 6-byte entries that fill the
// block: a signed 16-bit value, an unsigned byte, a byte no row names and an unsigned
// 16-bit number.
// clang-format off
constexpr CEsmFieldDef kRows[] = {
    {0, 0, 1, EsmFieldKind::Int,  0, 0, nullptr, "pair",   -1, nullptr, 2},
    {0, 2, 2, EsmFieldKind::UInt, 0, 0, nullptr, "count"},
    {0, 4, 2, EsmFieldKind::Int,  0, 0, nullptr, "value",  -1, nullptr, 0, 6},
    {0, 6, 1, EsmFieldKind::UInt, 0, 0, nullptr, "kind",   -1, nullptr, 0, 6},
    {0, 8, 2, EsmFieldKind::UInt, 0, 0, nullptr, "weight", -1, nullptr, 0, 6},
};
// clang-format on
constexpr CEsmDataLayout kLayout(CEsmVariableSize{4}, kRows);

// Two entries.
const std::vector<uint8_t> kBlock = {
    0xfe, 0x05, 0x02, 0x00,              // pair -2 5, count 2
    0x18, 0xfc, 0xff, 0xaa, 0x34, 0x12,  // value -1000, kind 255, (aa), weight 0x1234
    0x07, 0x00, 0x01, 0xbb, 0xff, 0xff,  // value 7, kind 1, (bb), weight 65535
};

using Listed = std::vector<std::pair<std::string, std::string>>;

Listed ListOf(const CEsmSubRecord& sub) {
  std::vector<CEsmBlockValue> values;
  ListEsmBlockValues(&sub, kLayout, values);
  Listed listed;
  for (const CEsmBlockValue& value : values) listed.emplace_back(value.Path, value.Text);
  return listed;
}

std::vector<uint8_t> BytesOf(const CEsmSubRecord& sub) {
  return std::vector<uint8_t>(sub.GetData(), sub.GetData() + sub.GetDataSize());
}
}  // namespace

TEST(EsmValueArrays, EachArrayIsOneValueAndTheBytesNoneCoversAreListed) {
  CEsmSubRecord sub;
  sub.SetData(kBlock.data(), static_cast<int32_t>(kBlock.size()));
  const Listed expected = {
      {"pair", "-2 5"},         {"count", "2"}, {"value", "-1000 7"}, {"kind", "255 1"},
      {"weight", "4660 65535"}, {"@7", "aa"},   {"@13", "bb"},
  };
  EXPECT_EQ(ListOf(sub), expected);

  // Whole and by element, in any letter case; no element past the array's.
  const std::pair<const char*, const char*> reads[] = {
      {"Value", "-1000 7"}, {"value[0]", "-1000"}, {"WEIGHT[1]", "65535"}, {"pair[1]", "5"}, {"kind[1]", "1"},
  };
  for (const auto& [pPath, pText] : reads) {
    std::string text;
    EXPECT_TRUE(GetEsmBlockValue(&sub, kLayout, pPath, text)) << pPath;
    EXPECT_EQ(text, pText) << pPath;
  }
  std::string text;
  for (const char* pPath : {"value[2]", "pair[2]", "value[]", "value[x]", "value[-1]", "count[0]", "values"}) {
    EXPECT_FALSE(GetEsmBlockValue(&sub, kLayout, pPath, text)) << pPath;
  }
}

TEST(EsmValueArrays, ABlockOfAnyLengthListsTheElementsThatFitAndSetsBackTheSameBytes) {
  // From no entry to two and a half: a cut entry lists the elements it holds whole
  // and the rest of its bytes as bytes, never an element made up.
  const struct {
    int32_t Size;
    Listed Expected;
  } cases[] = {
      {3, {{"pair", "-2 5"}, {"@2", "02"}}},
      {4, {{"pair", "-2 5"}, {"count", "2"}}},
      {7, {{"pair", "-2 5"}, {"count", "2"}, {"value", "-1000"}, {"kind", "255"}}},
      {9, {{"pair", "-2 5"}, {"count", "2"}, {"value", "-1000"}, {"kind", "255"}, {"@7", "aa 34"}}},
      {13,
       {{"pair", "-2 5"}, {"count", "2"}, {"value", "-1000 7"}, {"kind", "255 1"}, {"weight", "4660"}, {"@7", "aa"}}},
  };
  std::vector<uint8_t> bytes = kBlock;
  bytes.resize(16, 0x99);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size);
    CEsmSubRecord sub;
    sub.SetData(bytes.data(), c.Size);
    const Listed listed = ListOf(sub);
    EXPECT_EQ(listed, c.Expected);
    // Every listed value set onto other bytes gives the block back.
    CEsmSubRecord copy;
    const std::vector<uint8_t> other(static_cast<size_t>(c.Size), 0xee);
    copy.SetData(other.data(), c.Size);
    for (const auto& [path, text] : listed) EXPECT_EQ(SetEsmBlockValue(&copy, kLayout, path, text), "") << path;
    EXPECT_EQ(BytesOf(copy), std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.Size));
  }
}

TEST(EsmValueArrays, EditsStoreEveryElementOrOneAndRefuseWhatTheArrayCannotHold) {
  CEsmSubRecord sub;
  sub.SetData(kBlock.data(), static_cast<int32_t>(kBlock.size()));
  const std::pair<const char*, const char*> edits[] = {
      {"value", " 300\t-2\n"},
      {"kind[0]", "0x10"},
      {"weight[1]", "-1"},
      {"pair", "127 -128"},
  };
  for (const auto& [pPath, pText] : edits) EXPECT_EQ(SetEsmBlockValue(&sub, kLayout, pPath, pText), "") << pPath;
  const std::vector<uint8_t> expected = {
      0x7f, 0x80, 0x02, 0x00,              //
      0x2c, 0x01, 0x10, 0xaa, 0x34, 0x12,  // value 300, kind 16
      0xfe, 0xff, 0x01, 0xbb, 0xff, 0xff,  // value -2, weight -1 as 65535
  };
  EXPECT_EQ(BytesOf(sub), expected);

  // Each refusal says why and leaves every byte as it was.
  const struct {
    const char* pPath;
    const char* pText;
    const char* pWhy;
  } refused[] = {
      {"value", "1 2 3", "value holds 2 numbers, not 3"},
      {"value", "1", "value holds 2 numbers, not 1"},
      {"value", "", "value holds 2 numbers, not 0"},
      {"value", "1 70000", "'70000' does not fit the 2 bytes of value[1]"},
      {"kind", "1 x", "'x' in kind is not a whole number"},
      {"kind", "1,2", "'1,2' in kind is not a whole number"},
      {"kind", "1.5 2", "'1.5' in kind is not a whole number"},
      {"kind", "1 -", "'-' in kind is not a whole number"},
      {"kind", "-1-2 1", "'-1-2' in kind is not a whole number"},
      {"value", "1 9999999999", "'9999999999' does not fit the 2 bytes of value[1]"},
      {"pair", "1 256", "'256' does not fit the 1 byte of pair[1]"},
      {"kind[1]", "-129", "'-129' does not fit the 1 byte of kind[1]"},
      {"kind[1]", "one", "'one' is not a whole number"},
      {"kind[2]", "1", "kind[2] is past the 2 numbers of kind"},
      {"kind[]", "1", "the block has no value 'kind[]'"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(std::string(r.pPath) + " = " + r.pText);
    EXPECT_EQ(SetEsmBlockValue(&sub, kLayout, r.pPath, r.pText), r.pWhy);
    EXPECT_EQ(BytesOf(sub), expected);
  }
  // An array of no element in a block too short for one.
  CEsmSubRecord header;
  header.SetData(kBlock.data(), 4);
  EXPECT_EQ(SetEsmBlockValue(&header, kLayout, "value", "1"), "the block is too short for value");
}

TEST(EsmValueArrays, NumbersGivenAsNumbersDoWhatTheirTextDoes) {
  // Each edit given as numbers and as their text, one space apart, on copies of the
  // same block: the same report and the same bytes, taken or refused.
  const struct {
    const char* pPath;
    std::vector<int32_t> Numbers;
  } edits[] = {
      {"value", {300, -2}},  {"VALUE", {-32768, 65535}},
      {"kind", {0, 255}},    {"pair", {127, -128}},
      {"weight", {1, 2, 3}},                // too many
      {"weight", {}},                       // none
      {"value", {1, 70000}},                // past the width
      {"kind", {-129, 1}},                  // below it
      {"pair", {300, 1, 2}},                // past the width before the count is told
      {"kind[1]", {7}},                     // one element: read as its text
      {"kind[1]", {7, 8}},                  // two for one element
      {"count", {9}},                       // no array
      {"count", {9, 10}},    {"@7", {17}},  // bytes by offset: the text is hex
      {"nothing", {1}},
  };
  for (const auto& edit : edits) {
    std::string text;
    for (const int32_t number : edit.Numbers) text += (text.empty() ? "" : " ") + std::to_string(number);
    SCOPED_TRACE(std::string(edit.pPath) + " = " + text);
    CEsmSubRecord byText, byNumbers;
    byText.SetData(kBlock.data(), static_cast<int32_t>(kBlock.size()));
    byNumbers.SetData(kBlock.data(), static_cast<int32_t>(kBlock.size()));
    int32_t textRow = 0, numbersRow = 0;
    const std::string why = SetEsmBlockValue(&byText, kLayout, edit.pPath, text, &textRow);
    EXPECT_EQ(
        SetEsmBlockNumbers(&byNumbers, kLayout, edit.pPath, edit.Numbers.data(), edit.Numbers.size(), &numbersRow),
        why);
    EXPECT_EQ(BytesOf(byNumbers), BytesOf(byText));
    EXPECT_EQ(numbersRow, textRow);
  }
  // A long list with its only number past the width at its end is told once looked
  // through, not looked through again for each number before it.
  std::vector<int32_t> many(2000000, 7);
  many.back() = 300;
  CEsmSubRecord block;
  block.SetData(kBlock.data(), static_cast<int32_t>(kBlock.size()));
  EXPECT_EQ(SetEsmBlockNumbers(&block, kLayout, "kind", many.data(), many.size()),
            "'300' does not fit the 1 byte of kind[1999999]");
  EXPECT_EQ(BytesOf(block), std::vector<uint8_t>(kBlock.begin(), kBlock.end()));

  // A block too short for any element.
  CEsmSubRecord header;
  header.SetData(kBlock.data(), 4);
  const int32_t one = 1;
  EXPECT_EQ(SetEsmBlockNumbers(&header, kLayout, "value", &one, 1), "the block is too short for value");
}

TEST(EsmValueArrays, AnArrayThatSharesBytesWithAValueBeforeItIsNotListed) {
  // The second array starts inside the first: its bytes are the first's, listed once.
  constexpr static CEsmFieldDef kOverlap[] = {
      {0, 0, 1, EsmFieldKind::UInt, 0, 0, nullptr, "all", -1, nullptr, 4},
      {0, 2, 1, EsmFieldKind::UInt, 0, 0, nullptr, "tail", -1, nullptr, 2},
  };
  constexpr static CEsmDataLayout kOverlapLayout(4, kOverlap);
  const uint8_t bytes[] = {1, 2, 3, 4};
  CEsmSubRecord sub;
  sub.SetData(bytes, 4);
  std::vector<CEsmBlockValue> values;
  ListEsmBlockValues(&sub, kOverlapLayout, values);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].Kind, EsmValueKind::Numbers);
  EXPECT_EQ(values[0].Text, "1 2 3 4");
  std::string text;
  EXPECT_FALSE(GetEsmBlockValue(&sub, kOverlapLayout, "tail[0]", text));
}
