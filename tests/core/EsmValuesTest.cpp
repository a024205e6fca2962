// Tests of a data block's named values: each value's text, the bytes no value covers,
// setting values back (the same bytes) and edited (the right bytes, or a refusal),
// and the same round trip over every block with a layout in the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "esm/core/EsmFile.h"
#include "esm/core/EsmValues.h"

namespace {
const char* const kKinds[] = {"Short", "Long"};
const CEsmEnumDef kKindNames = {kKinds, 2, "Unknown", nullptr, nullptr, 0, -1};
const char* const kColours[] = {"red", "green", "blue"};

// clang-format off
constexpr CEsmFieldDef kRows[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {0, 4, 2, EsmFieldKind::Int, 0, 0, nullptr, "health"},
    {0, 6, 1, EsmFieldKind::Enum, 0, 0, &kKindNames, "kind"},
    {0, 7, 1, EsmFieldKind::Bool, 0, 0, nullptr, "open"},
    {0, 8, 4, EsmFieldKind::Flags, 0, 0, nullptr, "flags"},
    {ESM_FIELD_PLAYABLE, 8, 4, EsmFieldKind::Bit, 0, 0x1},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x4, nullptr, "silver"},
    {0, 12, 8, EsmFieldKind::Text, 0, 0, nullptr, "label"},
    {0, 20, 1, EsmFieldKind::UInt, 0, 0, nullptr, "colour", 0, kColours},
    {0, 21, 1, EsmFieldKind::UInt, 0, 0, nullptr, "colour", 1, kColours},
    {0, 22, 1, EsmFieldKind::UInt, 0, 0, nullptr, "colour", 2, kColours},
    // byte 23 has no row
};
// clang-format on
constexpr CEsmDataLayout kLayout(24, kRows);

std::vector<uint8_t> SampleBlock() {
  std::vector<uint8_t> bytes(24, 0);
  const float weight = 1.1f;
  std::memcpy(bytes.data(), &weight, 4);
  bytes[4] = 0x9c;  // -100
  bytes[5] = 0xff;
  bytes[6] = 1;
  bytes[7] = 1;
  bytes[8] = 0x05;  // playable, silver
  bytes[9] = 0x01;  // 0x100: no name
  std::memcpy(bytes.data() + 12, "iron", 4);
  bytes[20] = 255;
  bytes[21] = 7;
  bytes[22] = 0;
  bytes[23] = 0xab;
  return bytes;
}

std::vector<std::pair<std::string, std::string>> Listed(const CEsmSubRecord& sub) {
  std::vector<CEsmBlockValue> values;
  ListEsmBlockValues(&sub, kLayout, values);
  std::vector<std::pair<std::string, std::string>> listed;
  for (const CEsmBlockValue& value : values) listed.emplace_back(value.Path, value.Text);
  return listed;
}

std::vector<uint8_t> BytesOf(const CEsmSubRecord& sub) {
  return std::vector<uint8_t>(sub.GetData(), sub.GetData() + sub.GetDataSize());
}

// Sets every listed value onto a block of other bytes of the same size.
std::vector<uint8_t> Rebuilt(const CEsmSubRecord& sub, const CEsmDataLayout& layout) {
  std::vector<CEsmBlockValue> values;
  ListEsmBlockValues(&sub, layout, values);
  CEsmSubRecord copy;
  std::vector<uint8_t> other(static_cast<size_t>(sub.GetDataSize()), 0xEE);
  copy.SetData(other.data(), static_cast<int32_t>(other.size()));
  for (const CEsmBlockValue& value : values) {
    const std::string why = SetEsmBlockValue(&copy, layout, value.Path, value.Text);
    EXPECT_EQ(why, "") << value.Path << " = " << value.Text;
  }
  return BytesOf(copy);
}
}  // namespace

TEST(EsmValues, EveryValueByNameAndTheBytesNoValueCovers) {
  const std::vector<uint8_t> bytes = SampleBlock();
  CEsmSubRecord sub;
  sub.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Weight", "1.1"},
      {"health", "-100"},
      {"kind", "Long"},
      {"open", "Yes"},
      {"flags", "Playable, silver, 0x100"},
      {"label", "iron"},
      {"colour.red", "255"},
      {"colour.green", "7"},
      {"colour.blue", "0"},
      {"@23", "ab"},
  };
  EXPECT_EQ(Listed(sub), expected);
  EXPECT_EQ(Rebuilt(sub, kLayout), bytes);

  std::string text;
  EXPECT_TRUE(GetEsmBlockValue(&sub, kLayout, "COLOUR.Green", text));
  EXPECT_EQ(text, "7");
  EXPECT_FALSE(GetEsmBlockValue(&sub, kLayout, "colour[1]", text));
}

TEST(EsmValues, BytesWithoutAnExactTextAreListedAsBytes) {
  // A float that is no number, a text with bytes after its end, an enum value
  // without a name, a Bool that is neither 0 nor 1, a block longer than its layout
  // and one shorter.
  std::vector<uint8_t> bytes = SampleBlock();
  const uint8_t nan[4] = {0x01, 0x00, 0xc0, 0x7f};
  std::memcpy(bytes.data(), nan, 4);
  bytes[6] = 9;
  bytes[7] = 2;
  bytes[17] = 'x';  // after the zero that ends "iron"
  bytes.push_back(0x11);
  CEsmSubRecord longer;
  longer.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
  const auto listed = Listed(longer);
  EXPECT_EQ(listed[0], (std::pair<std::string, std::string>{"health", "-100"}));
  EXPECT_EQ(listed[1], (std::pair<std::string, std::string>{"kind", "9"}));
  EXPECT_EQ(listed[2], (std::pair<std::string, std::string>{"open", "2"}));
  EXPECT_EQ(listed[listed.size() - 3], (std::pair<std::string, std::string>{"@0", "01 00 c0 7f"}));
  EXPECT_EQ(listed[listed.size() - 2], (std::pair<std::string, std::string>{"@12", "69 72 6f 6e 00 78 00 00"}));
  EXPECT_EQ(listed.back(), (std::pair<std::string, std::string>{"@23", "ab 11"}));
  EXPECT_EQ(Rebuilt(longer, kLayout), bytes);

  CEsmSubRecord shorter;
  shorter.SetData(bytes.data(), 21);
  const auto cut = Listed(shorter);
  // The values that fit, then the bytes; none past the end.
  const auto red = std::find(cut.begin(), cut.end(), std::pair<std::string, std::string>{"colour.red", "255"});
  ASSERT_NE(red, cut.end());
  EXPECT_EQ((red + 1)->first, "@0");
  EXPECT_EQ(cut.back().first, "@12");
  EXPECT_EQ(Rebuilt(shorter, kLayout), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 21));
}

TEST(EsmValues, EditsSetTheirBytesAndValuesTheBlockCannotHoldAreRefused) {
  const std::vector<uint8_t> original = SampleBlock();
  CEsmSubRecord sub;
  sub.SetData(original.data(), static_cast<int32_t>(original.size()));
  const std::pair<const char*, const char*> edits[] = {
      {"weight", "2.5"},        {"health", "40000"}, {"kind", "short"},      {"open", "no"},
      {"flags", "silver 0x20"}, {"label", "steel"},  {"colour.blue", "200"}, {"@23", "cd"},
  };
  for (const auto& [pPath, pText] : edits) EXPECT_EQ(SetEsmBlockValue(&sub, kLayout, pPath, pText), "") << pPath;
  std::vector<uint8_t> expected = original;
  const float weight = 2.5f;
  std::memcpy(expected.data(), &weight, 4);
  expected[4] = 0x40;  // 40000 as 16 bits
  expected[5] = 0x9c;
  expected[6] = 0;
  expected[7] = 0;
  expected[8] = 0x24;
  expected[9] = 0;
  std::memcpy(expected.data() + 12, "steel\0\0\0", 8);
  expected[22] = 200;
  expected[23] = 0xcd;
  EXPECT_EQ(BytesOf(sub), expected);

  const std::pair<const char*, const char*> refused[] = {
      {"health", "70000"},
      {"health", "1.5"},
      {"kind", "Medium"},
      {"kind", "300"},
      {"open", "maybe"},
      {"flags", "gold"},
      {"flags", "0x1000000000"},
      {"label", "too long!"},
      {"Weight", "heavy"},
      {"Weight", "nan"},
      {"colour.blue", "-129"},
      {"colour[2]", "1"},
      {"@23", "zz"},
      {"@22", "01 02 03"},
      {"@24", "00"},
      {"nothing", "1"},
  };
  for (const auto& [pPath, pText] : refused) {
    SCOPED_TRACE(std::string(pPath) + " = " + pText);
    EXPECT_NE(SetEsmBlockValue(&sub, kLayout, pPath, pText), "");
    EXPECT_EQ(BytesOf(sub), expected);
  }
}

TEST(EsmValues, EveryBlockWithALayoutInTheCorpusListsAndSetsBackTheSameBytes) {
  const std::filesystem::path corpus = std::filesystem::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int32_t blocks = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".esm" && extension != ".esp") continue;
    SCOPED_TRACE(entry.path().filename().string());
    CEsmFile file;
    ASSERT_TRUE(file.Read(entry.path().string().c_str()));
    std::vector<CEsmSubRecord*> subs;
    for (CEsmRecord* pRecord : file.GetRecords()) {
      pRecord->GetFileSubRecords(subs);
      for (CEsmSubRecord* pSub : subs) {
        const CEsmDataLayout* pLayout = pSub->GetValueLayout();
        if (pLayout == nullptr || pSub->GetDataSize() == 0) continue;
        ++blocks;
        const std::vector<uint8_t> bytes = BytesOf(*pSub);
        ASSERT_EQ(Rebuilt(*pSub, *pLayout), bytes) << pRecord->GetID();
      }
    }
  }
  EXPECT_GT(blocks, 0);
}

TEST(EsmValues, AFloatGivenAsADecimalIsTheNearestFloatToIt) {
  // Decimals as the export writes floats (their shortest form), and longer ones, of
  // random floats and of numbers between two floats: set, each gives the float that
  // from_chars reads.
  CEsmSubRecord sub;
  std::vector<uint8_t> bytes = SampleBlock();
  sub.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
  std::mt19937 random(7);
  const auto expectNearest = [&](const std::string& text) {
    float expected = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_TRUE(read.ec == std::errc() && read.ptr == text.data() + text.size()) << text;
    ASSERT_EQ(SetEsmBlockValue(&sub, kLayout, "Weight", text), "") << text;
    float set = 0;
    std::memcpy(&set, sub.GetData(), 4);
    ASSERT_EQ(std::memcmp(&set, &expected, 4), 0) << text;
  };
  char text[64];
  for (int i = 0; i < 100000; ++i) {
    // A float of a magnitude a block holds, in its shortest form and with other numbers
    // of decimals.
    const float value =
        std::ldexp(static_cast<float>(random() % (1 << 24)) / (1 << 24), static_cast<int>(random() % 40) - 20) *
        (random() % 2 == 0 ? 1.0f : -1.0f);
    expectNearest(std::string(text, std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed).ptr));
    std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(random() % 16), static_cast<double>(value));
    expectNearest(text);
    // Halfway between two floats, and a little either side.
    const double half = (static_cast<double>(value) + static_cast<double>(std::nextafter(value, 2 * value))) / 2;
    for (const double near : {half, std::nextafter(half, 0.0), std::nextafter(half, 2 * half)}) {
      std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(random() % 12), near);
      expectNearest(text);
    }
    // Whole numbers past 2^24, where floats lie 2 to 64 apart: the odd ones are
    // halfway or close to it.
    expectNearest(std::to_string((1u << 24) + random() % (1u << 30)) + (random() % 2 == 0 ? "" : ".5"));
  }
}
