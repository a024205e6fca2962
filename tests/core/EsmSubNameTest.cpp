// Tests of the shared subrecord kinds: the text kinds (CEsmSubName, CEsmSubName32,
// CEsmSubName512) and the number kinds (byte, short, long, float, long pair), read
// from bytes, written back, made new, copied and searched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "EsmTestBytes.h"
#include "esm/core/EsmSubName.h"
#include "support/ErrorHandler.h"

using namespace esmbytes;
using namespace EsmTypes;

namespace {

// Runs the text and number subrecord kinds through reading from bytes, writing back, copying,
// making new and searching, and compares the exact bytes that come out. The idea running through
// the cases is that data read from a file keeps its declared size and form until a value is set or
// the subrecord is made new. WrittenData supplies the written bytes for these comparisons, and
// RawSub supplies a plain CEsmSubRecord as the source for copies between kinds. Failures are
// checked through the global SystemErrorHandler, so the fixture clears it before and after a test;
// otherwise an error left by one test could be taken for the result of another.
class EsmSubKindTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }
};

// The data bytes a subrecord writes (its header stripped), and the size its header
// gives.
struct Written {
  // Kept apart from Data because the two can disagree: a number read with size -4 writes -4 in its
  // header and no data after it.
  int32_t HeaderSize = 0;
  Bytes Data;
};
Written WrittenData(CEsmSubRecord& sub) {
  const Bytes bytes = WriteSub(sub);
  Written written;
  // Output shorter than the 8 header bytes (four of type, four of size) gives size 0 and no data,
  // which keeps the indexing below in range.
  if (bytes.size() < 8) return written;
  // The size is little-endian: 05 00 00 00 gives 5, and FC FF FF FF gives -4.
  written.HeaderSize = static_cast<int32_t>(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24);
  written.Data.assign(bytes.begin() + 8, bytes.end());
  return written;
}

// A raw subrecord holding the given bytes.
std::unique_ptr<CEsmSubRecord> RawSub(const char* type, const Bytes& data) {
  // Made as the base class, so a Copy from it meets a source that is neither a text nor a number
  // kind and has only bytes to offer.
  auto pSub = std::make_unique<CEsmSubRecord>();
  pSub->SetType(MakeEsmType(type));
  pSub->SetData(data.data(), static_cast<int32_t>(data.size()));
  return pSub;
}

// ---- CEsmSubName ----

struct NameCase {
  // Length and Text.size() differ when a zero is embedded: "ab", a zero, "cd" and two zeros are 7
  // bytes with the text "ab" and a length of 5.
  const char* pName;
  Bytes Data;        // the data block in the file (its length is the declared size)
  std::string Text;  // GetName()
  int32_t Length;    // the text's length, trailing zeros dropped
};

// GoogleTest finds this overload by the argument's type and prints the case name in place of a
// dump of the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* pOut) { *pOut << c.pName; }

class EsmSubNameReadTest : public EsmSubKindTest, public ::testing::WithParamInterface<NameCase> {};

// A text read from a file is written back, and copied, in the form the file gave it;
// once set it is written in the canonical form: one terminator, none for exactly 32
// characters.
TEST_P(EsmSubNameReadTest, KeepsTheFileFormUntilSet) {
  const NameCase& c = GetParam();
  CEsmSubName sub;
  sub.SetType(NAME);
  int64_t end = -1;
  ASSERT_TRUE(ReadSub(sub, static_cast<int32_t>(c.Data.size()), c.Data, &end));
  EXPECT_EQ(end, static_cast<int64_t>(c.Data.size()));
  EXPECT_EQ(std::string(sub.GetName()), c.Text);
  EXPECT_EQ(sub.GetLength(), c.Length);
  // The record size is the file's 6 bytes for "Gold" with two zeros, not the 5 that the text and
  // one terminator would take.
  EXPECT_EQ(sub.GetRecordSize(), static_cast<int32_t>(c.Data.size()));
  Written written = WrittenData(sub);
  EXPECT_EQ(written.HeaderSize, static_cast<int32_t>(c.Data.size()));
  EXPECT_TRUE(SameBytes(written.Data, c.Data));

  CEsmSubName copy;
  // The target first holds a longer text, so any part of it that survives the copy would show in
  // the size or the bytes.
  copy.SetName("a previous text longer than any case");
  copy.Copy(&sub);
  EXPECT_EQ(copy.GetRecordSize(), static_cast<int32_t>(c.Data.size()));
  EXPECT_TRUE(SameBytes(WrittenData(copy).Data, c.Data));

  // The text is taken out into a string of its own, so that SetName is not given the pointer that
  // came from the same object.
  const std::string text = sub.GetName();
  sub.SetName(text.c_str());
  // Around the limit, 31 characters become 32 bytes with the terminator, 32 stay 32 bytes without
  // one, and 33 become 34. For the embedded zero the canonical form is just "ab" and its
  // terminator, 3 bytes, because what followed the zero was not part of the text that was set.
  const Bytes canonical = text.size() == 32 ? Str(text) : Z(text);
  written = WrittenData(sub);
  EXPECT_EQ(written.HeaderSize, static_cast<int32_t>(canonical.size()));
  EXPECT_TRUE(SameBytes(written.Data, canonical));
}

// Lengths just below, at and just above 32 characters, where the rule for the terminator changes.
const std::string k31(31, 'q');
const std::string k32(32, 'r');
const std::string k33(33, 's');

// The lambda at the end makes pName part of the test's name, so a new case needs a unique name of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, EsmSubNameReadTest,
    ::testing::Values(NameCase{"TrailingZeros", Cat(Str("Gold"), Zeros(2)), "Gold", 4},
                      NameCase{"OneCharacter", Z("a"), "a", 1}, NameCase{"NoTerminator", Str("abc"), "abc", 3},
                      NameCase{"AllZeros", Zeros(4), "", 0}, NameCase{"SizeZero", {}, "", 0},
                      // An embedded zero is part of the text's length; the text reads up to it.
                      NameCase{"EmbeddedZero", Cat(Str("ab"), Zeros(1), Str("cd"), Zeros(2)), "ab", 5},
                      NameCase{"ThirtyOneWithTerminator", Z(k31), k31, 31},
                      NameCase{"ThirtyTwoWithoutTerminator", Str(k32), k32, 32},
                      NameCase{"ThirtyTwoWithTerminator", Z(k32), k32, 32}, NameCase{"ThirtyThree", Z(k33), k33, 33}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.pName); });

TEST_F(EsmSubKindTest, NameWithANegativeSizeReadsAnEmptyTextAndNothingElse) {
  CEsmSubName sub;
  sub.SetName("previous");
  int64_t end = -1;
  ASSERT_TRUE(ReadSub(sub, -4, Z("next"), &end));
  // Position 0 shows that the bytes of "next" were left in the file; the record size of 1 below is
  // the lone terminator of an empty text.
  EXPECT_EQ(end, 0);
  EXPECT_STREQ(sub.GetName(), "");
  EXPECT_EQ(sub.GetRecordSize(), 1);
}

TEST_F(EsmSubKindTest, NameReadReplacesALongerText) {
  CEsmSubName sub;
  sub.SetName("a much longer previous text");
  // The declared 3 bytes are "ab" and its terminator, so the length drops to 2 and nothing of the
  // old text may follow.
  ASSERT_TRUE(ReadSub(sub, 3, Z("ab")));
  EXPECT_STREQ(sub.GetName(), "ab");
  EXPECT_EQ(sub.GetLength(), 2);
}

TEST_F(EsmSubKindTest, NameShortReadFails) {
  CEsmSubName sub;
  // The declared size is 10 but the data ends after 3 bytes; both numbers appear in the message.
  EXPECT_FALSE(ReadSub(sub, 10, Str("abc")));
  EXPECT_EQ(LastErrorText(), "Failed to read section from file, only 3 of 10 bytes received!");
  EXPECT_EQ(LastErrorCode(), ERR_SYSTEM);
}

TEST_F(EsmSubKindTest, NameSetCopyFindAndIsUsed) {
  CEsmSubName source;
  source.SetType(FNAM);
  source.SetName("Iron Dagger");
  // After SetName, GetSize gives the 11 characters, while GetRecordSize also counts the terminator
  // to be written.
  EXPECT_EQ(source.GetSize(), 11);
  EXPECT_EQ(source.GetRecordSize(), 12);

  CEsmSubName copy;
  copy.SetName("old");
  copy.Copy(&source);
  EXPECT_EQ(copy.GetType(), FNAM);
  // The copy takes the 12 bytes the source would write as its size, so GetSize differs between
  // source and copy although the text is the same.
  EXPECT_EQ(copy.GetSize(), 12);
  EXPECT_STREQ(copy.GetName(), "Iron Dagger");
  EXPECT_NE(copy.GetName(), source.GetName());  // a text of its own

  // The length handed over leaves out the terminator; counting it would let a search match only at
  // the end of a text.
  auto find = [&](const char* pText) {
    CEsmFindData data{reinterpret_cast<const uint8_t*>(pText),
                      static_cast<int32_t>(std::char_traits<char>::length(pText))};
    return copy.Find(data);
  };
  EXPECT_TRUE(find("DAGGER"));
  EXPECT_TRUE(find("n d"));
  // An empty search text matches nothing, although it could be said to occur in any text. The
  // default CEsmFindData below gets the same answer.
  EXPECT_FALSE(find(""));
  EXPECT_FALSE(find("Daggers"));
  EXPECT_FALSE(copy.Find(CEsmFindData{}));

  // IsUsed compares the whole text regardless of case, so "Iron" is refused here, whereas Find
  // accepts a part such as "n d".
  EXPECT_TRUE(copy.IsUsed("iron DAGGER"));
  EXPECT_FALSE(copy.IsUsed("Iron"));
  EXPECT_FALSE(copy.IsUsed(nullptr));
}

// The raw bytes are taken in their form, as a read would take them.
TEST_F(EsmSubKindTest, NameCopiedFromARawSubrecordTakesItsBytes) {
  struct Row {
    Bytes Data;
    const char* pText;
  };
  // With a terminator, without one, and with no bytes: writing must give back 5, 3 and 0 bytes, so
  // the copy may not add a terminator.
  const Row rows[] = {{Z("Iron"), "Iron"}, {Str("abc"), "abc"}, {{}, ""}};
  for (const Row& row : rows) {
    auto pRaw = RawSub("FNAM", row.Data);
    CEsmSubName sub;
    sub.Copy(pRaw.get());
    EXPECT_STREQ(sub.GetName(), row.pText);
    EXPECT_EQ(sub.GetType(), FNAM);
    EXPECT_TRUE(SameBytes(WrittenData(sub).Data, row.Data));
  }
}

// ---- CEsmSubName32 and CEsmSubName512 ----

// A fixed name read from a file is written back, and copied, with the size the file
// gave it (a shorter block stays short); once set it is written as 32 bytes. A
// negative size has no bytes to keep and is written whole.
TEST_F(EsmSubKindTest, Name32KeepsTheFileSizeUntilSet) {
  // Data may hold more bytes than Size declares, and End tells how far the read may go. In the
  // first row, 13 bytes are there, 10 are read, and KLM stays in the file.
  struct Row {
    int32_t Size;
    Bytes Data;
    std::string Text;
    int64_t End;
    Bytes Written;
  };
  // clang-format off
  const Row rows[] = {
      {10, Str("abcdefghijKLM"), "abcdefghij", 10, Str("abcdefghij")},
      {5, Cat(Str("ab"), Zeros(1), Str("cd")), "ab", 5, Cat(Str("ab"), Zeros(1), Str("cd"))},
      {32, Str(k32), k32, 32, Str(k32)},
      {0, Str("abc"), "", 0, {}},
      {-5, Str("abc"), "", 0, Fixed("", 32)},
  };
  // clang-format on
  for (const Row& row : rows) {
    CEsmSubName32 sub;
    sub.SetType(MakeEsmType("NPCS"));
    // Leftovers of this text would show in the short and empty rows, where the read brings few
    // bytes or none.
    sub.SetName("previous text");
    int64_t end = -1;
    ASSERT_TRUE(ReadSub(sub, row.Size, row.Data, &end)) << row.Size;
    EXPECT_EQ(end, row.End);
    EXPECT_EQ(std::string(sub.GetName()), row.Text) << row.Size;
    // Size 0 and size -5 both read as an empty text but part here: zero is kept and writes no
    // bytes, while -5 is written as a full 32.
    EXPECT_EQ(sub.GetRecordSize(), static_cast<int32_t>(row.Written.size())) << row.Size;
    Written written = WrittenData(sub);
    EXPECT_EQ(written.HeaderSize, static_cast<int32_t>(row.Written.size()));
    EXPECT_TRUE(SameBytes(written.Data, row.Written)) << row.Size;

    CEsmSubName32 copy;
    copy.Copy(&sub);
    EXPECT_TRUE(SameBytes(WrittenData(copy).Data, row.Written)) << row.Size;

    // Setting even the same text gives up the file's size: the row of 5 bytes now writes 32.
    sub.SetName(row.Text.c_str());
    written = WrittenData(sub);
    EXPECT_EQ(written.HeaderSize, 32);
    EXPECT_TRUE(SameBytes(written.Data, Fixed(row.Text, 32))) << row.Size;
  }
}

TEST_F(EsmSubKindTest, FixedNamesRejectSizesBeyondTheirBuffer) {
  // Make returns a new object that the loop takes over in a unique_ptr, so each row starts with a
  // fresh subrecord.
  struct Row {
    std::function<CEsmSubRecord*()> Make;
    int32_t Size;
    const char* pMessage;
  };
  // clang-format off
  const Row rows[] = {
      {[] { return new CEsmSubName32; }, 33, "Invalid CEsmSubName32 record size of '33'!"},
      {[] { return new CEsmSubName32; }, 40, "Invalid CEsmSubName32 record size of '40'!"},
      {[] { return new CEsmSubName32; }, 0x7FFFFFFF, "Invalid CEsmSubName32 record size of '2147483647'!"},
      {[] { return new CEsmSubName512; }, 513, "Invalid CEsmSubName512 record size of '513'!"},
  };
  // clang-format on
  for (const Row& row : rows) {
    std::unique_ptr<CEsmSubRecord> pSub(row.Make());
    SystemErrorHandler.ClearErrors();
    int64_t end = -1;
    // With 600 bytes to read, the rows of 33, 40 and 513 could be filled, so their failure comes
    // from the size and not from a short read. The position of 0 shows that the size is refused
    // before the buffer is touched.
    EXPECT_FALSE(ReadSub(*pSub, row.Size, Zeros(600), &end));
    EXPECT_EQ(end, 0);  // nothing read
    EXPECT_EQ(LastErrorText(), row.pMessage);
    // A size that does not fit is bad input, unlike a file that ends early, which is reported as
    // ERR_SYSTEM.
    EXPECT_EQ(LastErrorCode(), ERR_BADINPUT);
  }
}

// Sizes of 20 and 500 fit their buffers, so the size check passes and the error comes from the
// read itself.
TEST_F(EsmSubKindTest, FixedNamesReportAShortRead) {
  CEsmSubName32 name32;
  EXPECT_FALSE(ReadSub(name32, 20, Str("abc")));
  EXPECT_EQ(LastErrorText(), "Failed to read section from file, only 3 of 20 bytes received!");
  CEsmSubName512 name512;
  EXPECT_FALSE(ReadSub(name512, 500, Str("abcd")));
  EXPECT_EQ(LastErrorText(), "Failed to read section from file, only 4 of 500 bytes received!");
}

TEST_F(EsmSubKindTest, Name32SetCreateNewCopyFindAndIsUsed) {
  CEsmSubName32 sub;
  sub.SetType(MakeEsmType("RNAM"));
  // 36 characters go in and the first 32 are kept; they fill the whole field, yet GetName must
  // still end after them.
  sub.SetName((k32 + "tail").c_str());
  EXPECT_EQ(std::string(sub.GetName()), k32);
  // An odd size is set first so that CreateNew visibly brings it back to 32.
  sub.SetSize(3);
  sub.CreateNew();
  EXPECT_EQ(sub.GetSize(), 32);
  EXPECT_EQ(std::string(sub.GetName()), k32);  // the text stays

  CEsmSubName32 copy;
  copy.Copy(&sub);
  EXPECT_EQ(copy.GetType(), MakeEsmType("RNAM"));
  EXPECT_EQ(copy.GetSize(), 32);
  EXPECT_EQ(std::string(copy.GetName()), k32);

  EXPECT_TRUE(copy.IsUsed((k32 + "more").c_str()));  // only 32 characters count
  EXPECT_TRUE(copy.IsUsed(std::string(32, 'R').c_str()));
  // A single "r" is how the name begins, but IsUsed wants the whole name.
  EXPECT_FALSE(copy.IsUsed("r"));
  // Three characters are searched for without their terminator and regardless of case, so "RRR" is
  // found in a run of "r".
  const Bytes search = Z("RRR");
  EXPECT_TRUE(copy.Find(CEsmFindData{search.data(), 3}));
  const Bytes empty = Z("");
  EXPECT_FALSE(copy.Find(CEsmFindData{empty.data(), 0}));
}

TEST_F(EsmSubKindTest, Name512WritesAsManyBytesAsItsSize) {
  CEsmSubName512 sub;
  sub.SetType(NAME);
  // Seven bytes are "hello" and two zeros; the zeros do not belong to the text but are kept for
  // writing.
  ASSERT_TRUE(ReadSub(sub, 7, Cat(Str("hello"), Zeros(2))));
  EXPECT_STREQ(sub.GetName(), "hello");
  EXPECT_EQ(sub.GetRecordSize(), 7);
  EXPECT_TRUE(SameBytes(WrittenData(sub).Data, Cat(Str("hello"), Zeros(2))));

  // The block fills all 512 bytes without a terminator, so GetName needs an end that does not come
  // from the file.
  ASSERT_TRUE(ReadSub(sub, 512, Str(std::string(512, 'x'))));
  EXPECT_EQ(std::string(sub.GetName()), std::string(512, 'x'));

  sub.SetName("response");
  // The size is the text's 8 characters. Unlike CEsmSubName this kind adds no terminator, and
  // unlike CEsmSubName32 it is not written at full width.
  EXPECT_EQ(sub.GetSize(), 8);
  EXPECT_TRUE(SameBytes(WrittenData(sub).Data, Str("response")));  // no terminator
  sub.SetName(std::string(600, 'y').c_str());
  EXPECT_EQ(sub.GetSize(), 512);
  EXPECT_EQ(std::string(sub.GetName()), std::string(512, 'y'));

  CEsmSubName512 copy;
  copy.Copy(&sub);
  EXPECT_EQ(copy.GetType(), NAME);
  EXPECT_EQ(copy.GetSize(), 512);
  EXPECT_EQ(std::string(copy.GetName()), std::string(512, 'y'));
  EXPECT_TRUE(copy.IsUsed(std::string(512, 'Y').c_str()));

  copy.CreateNew();
  // Made new, this kind has size 0, while CEsmSubName32 goes to its full 32.
  EXPECT_EQ(copy.GetSize(), 0);
}

// A copy from another kind reads the other's bytes as a file would give them.
TEST_F(EsmSubKindTest, FixedNamesCopiedFromARawSubrecordTakeItsBytes) {
  auto pRaw = RawSub("NPCS", Z("Blessed Word"));
  CEsmSubName32 name32;
  name32.Copy(pRaw.get());
  EXPECT_STREQ(name32.GetName(), "Blessed Word");
  EXPECT_EQ(name32.GetType(), MakeEsmType("NPCS"));
  // The raw block has 13 bytes, 12 characters and a terminator, yet the size is 32: the size of a
  // raw source is not carried over here as it is by CEsmSubName512 below.
  EXPECT_EQ(name32.GetSize(), 32);

  CEsmSubName512 name512;
  name512.Copy(pRaw.get());
  EXPECT_STREQ(name512.GetName(), "Blessed Word");
  EXPECT_EQ(name512.GetSize(), 13);  // the raw block's bytes, terminator included

  // Too long for the fixed buffer: reported as a read of that size is, and left empty.
  auto pLong = RawSub("NPCS", Str(std::string(40, 'z')));
  name32.Copy(pLong.get());
  // The name held "Blessed Word" from the copy above, so an empty text proves that a refused copy
  // also clears what was there.
  EXPECT_STREQ(name32.GetName(), "");
  EXPECT_EQ(LastErrorText(), "Invalid CEsmSubName32 record size of '40'!");

  // From another name kind the text itself is taken, cut to the buffer.
  CEsmSubName longName;
  longName.SetName(std::string(40, 'y').c_str());
  // The same 40 characters that are refused from a raw block are accepted from a text kind and cut
  // to 32, since the source is known to hold a text and not a block of a declared size.
  name32.Copy(&longName);
  EXPECT_EQ(std::string(name32.GetName()), std::string(32, 'y'));
}

// Copying a record into one whose tables give other kinds keeps every byte.
TEST_F(EsmSubKindTest, CopiesAcrossKindsKeepTheBytes) {
  CEsmSubLong number;
  number.CreateNew();
  number.SetValue(0x01020304);
  CEsmSubRecord raw;
  raw.Copy(&number);
  ASSERT_EQ(raw.GetDataSize(), 4);
  // 0x01020304 is stored lowest byte first, as 4, 3, 2, 1.
  EXPECT_EQ(std::vector<uint8_t>(raw.GetData(), raw.GetData() + 4), (std::vector<uint8_t>{4, 3, 2, 1}));

  CEsmSubName text;
  text.SetName("Gold");
  // The raw subrecord still holds the number's 4 bytes; the copy must replace them and grow to 5,
  // terminator included.
  raw.Copy(&text);
  ASSERT_EQ(raw.GetDataSize(), 5);
  // Both strings are given a length of 5, because one built from the pointer alone would stop
  // before the zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.GetData()), 5), std::string("Gold\0", 5));

  CEsmSubName back;
  back.Copy(&raw);
  EXPECT_STREQ(back.GetName(), "Gold");
  CEsmSubLong value;
  value.Copy(&raw);
  // G, o, l, d are 47, 6F, 6C, 64 in hex, and the first byte is the lowest. The fifth byte, the
  // terminator, lies beyond the 4-byte value.
  EXPECT_EQ(value.GetValue(), 0x646C6F47);  // "Gold" read as a little-endian number
}

// ---- number kinds ----

struct NumberKind {
  // Lets one test body serve the five number kinds: Make gives a new object that the caller must
  // own, and Value turns the value into text, so that integers, floats and pairs compare alike.
  const char* pName;
  std::function<CEsmSubRecord*()> Make;
  std::function<std::string(CEsmSubRecord&)> Value;  // the value as text
  int32_t NaturalSize;
};

template <class T>
std::string ValueText(CEsmSubRecord& sub) {
  // The cast is unchecked, so a NumberKind must pair Make and ValueText for the same class. As
  // value is declared const, its type is const float, which is what the test below has to name.
  const auto value = static_cast<T&>(sub).GetValue();
  if constexpr (std::is_same_v<decltype(value), const float>) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
  } else {
    return std::to_string(static_cast<long long>(value));
  }
}

std::string PairText(CEsmSubRecord& sub) {
  auto& pair = static_cast<CEsmSubLongPair&>(sub);
  return std::to_string(pair.GetFirst()) + "," + std::to_string(pair.GetSecond());
}

const NumberKind kByte{"Byte", [] { return new CEsmSubByte; }, ValueText<CEsmSubByte>, 1};
const NumberKind kShort{"Short", [] { return new CEsmSubShort; }, ValueText<CEsmSubShort>, 2};
const NumberKind kLong{"Long", [] { return new CEsmSubLong; }, ValueText<CEsmSubLong>, 4};
const NumberKind kFloat{"Float", [] { return new CEsmSubFloat; }, ValueText<CEsmSubFloat>, 4};
const NumberKind kPair{"Pair", [] { return new CEsmSubLongPair; }, PairText, 8};

struct NumberCase {
  const char* pName;
  const NumberKind* pKind;
  // The declared size may be shorter or longer than the value, zero or negative, and need not
  // match the length of Data.
  int32_t Size;  // declared size
  Bytes Data;    // the file's bytes from the data block on
  std::string Value;
  int64_t End;         // the position after the read
  Bytes WrittenBytes;  // what WriteData gives back (the header keeps the declared size)
};

void PrintTo(const NumberCase& c, std::ostream* pOut) { *pOut << c.pName; }

class EsmSubNumberReadTest : public EsmSubKindTest, public ::testing::WithParamInterface<NumberCase> {};

// The read must end where the declared size ends, or the next subrecord would be read from the
// wrong place. Missing value bytes count as zero, and surplus bytes are kept for writing.
TEST_P(EsmSubNumberReadTest, ReadsTheValueStaysAlignedAndWritesTheBytesRead) {
  const NumberCase& c = GetParam();
  std::unique_ptr<CEsmSubRecord> pSub(c.pKind->Make());
  pSub->SetType(MakeEsmType("NUMB"));
  int64_t end = -1;
  ASSERT_TRUE(ReadSub(*pSub, c.Size, c.Data, &end)) << LastErrorText();
  EXPECT_EQ(end, c.End);
  EXPECT_EQ(c.pKind->Value(*pSub), c.Value);
  // The size stays as declared even when it is -4, though nothing is read and nothing is written
  // for it.
  EXPECT_EQ(pSub->GetSize(), c.Size);
  // Only a subrecord longer than its value keeps a block: the bytes after the value.
  EXPECT_EQ(pSub->GetData() != nullptr, c.Size > c.pKind->NaturalSize);
  const Written written = WrittenData(*pSub);
  EXPECT_EQ(written.HeaderSize, c.Size);
  EXPECT_TRUE(SameBytes(written.Data, c.WrittenBytes));
}

// The values follow from little-endian order. LongShorter has 01 02, which is 0x0201 or 513;
// ShortLonger takes 34 12 as 0x1234 or 4660 and keeps 56 78 as surplus; LongLonger takes 01 02 03
// 04 as 0x04030201 or 67305985. PairShorterOddly gives 4 bytes to the first number and 2 to the
// second, where 02 01 is 0x0102 or 258.
INSTANTIATE_TEST_SUITE_P(
    Numbers, EsmSubNumberReadTest,
    ::testing::Values(
        NumberCase{"Byte", &kByte, 1, Bytes{0xFE, 9}, "254", 1, Bytes{0xFE}},
        NumberCase{"ByteLonger", &kByte, 3, Bytes{7, 8, 9, 10}, "7", 3, Bytes{7, 8, 9}},
        NumberCase{"ByteSizeZero", &kByte, 0, Bytes{7}, "0", 0, {}},
        NumberCase{"Short", &kShort, 2, Le16(-2), "-2", 2, Le16(-2)},
        NumberCase{"ShortShorter", &kShort, 1, Bytes{0x34, 0x12}, "52", 1, Bytes{0x34}},
        NumberCase{"ShortLonger", &kShort, 4, Bytes{0x34, 0x12, 0x56, 0x78}, "4660", 4, Bytes{0x34, 0x12, 0x56, 0x78}},
        NumberCase{"Long", &kLong, 4, Le32(-123456), "-123456", 4, Le32(-123456)},
        NumberCase{"LongShorter", &kLong, 2, Bytes{1, 2, 3, 4}, "513", 2, Bytes{1, 2}},
        NumberCase{"LongLonger", &kLong, 6, Bytes{1, 2, 3, 4, 5, 6, 7}, "67305985", 6, Bytes{1, 2, 3, 4, 5, 6}},
        NumberCase{"LongSizeZero", &kLong, 0, Le32(5), "0", 0, {}},
        NumberCase{"LongNegativeSize", &kLong, -4, Le32(5), "0", 0, {}},
        NumberCase{"Float", &kFloat, 4, F32(1.5f), "1.5", 4, F32(1.5f)},
        NumberCase{"FloatLonger", &kFloat, 5, Cat(F32(-0.25f), Bytes{9}), "-0.25", 5, Cat(F32(-0.25f), Bytes{9})},
        NumberCase{"Pair", &kPair, 8, Cat(Le32(7), Le32(-8)), "7,-8", 8, Cat(Le32(7), Le32(-8))},
        NumberCase{"PairShorter", &kPair, 4, Cat(Le32(7), Le32(-8)), "7,0", 4, Le32(7)},
        NumberCase{"PairShorterOddly", &kPair, 6, Cat(Le32(7), Le32(0x7FFF0102)), "7,258", 6,
                   Cat(Le32(7), Bytes{2, 1})},
        NumberCase{"PairLonger", &kPair, 12, Cat(Le32(1), Le32(2), Le32(3)), "1,2", 12, Cat(Le32(1), Le32(2), Le32(3))},
        NumberCase{"PairLongerByMany", &kPair, 40, Cat(Le32(1), Le32(2), Zeros(32)), "1,2", 40,
                   Cat(Le32(1), Le32(2), Zeros(32))}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.pName); });

// A copy of a number subrecord longer than its value writes the same bytes, and a
// value set afterwards replaces only the value's own bytes.
TEST_F(EsmSubKindTest, OversizedNumbersCopyTheirExtraBytes) {
  CEsmSubLong source;
  source.SetType(MakeEsmType("NUMB"));
  // Of the 7 bytes, 4 are the value 1, and 5, 6, 7 are surplus.
  ASSERT_TRUE(ReadSub(source, 7, Bytes{1, 0, 0, 0, 5, 6, 7}, nullptr)) << LastErrorText();
  CEsmSubLong copy;
  copy.Copy(&source);
  EXPECT_TRUE(SameBytes(WrittenData(copy).Data, Bytes{1, 0, 0, 0, 5, 6, 7}));
  copy.SetValue(-1);
  EXPECT_TRUE(SameBytes(WrittenData(copy).Data, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 6, 7}));
  // The source still writes 1, so setting the copy's value does not reach back into the source.
  EXPECT_TRUE(SameBytes(WrittenData(source).Data, Bytes{1, 0, 0, 0, 5, 6, 7}));
}

// The messages show how the bytes are fetched. At its natural size a pair is read as two numbers,
// so 6 bytes fill the first and leave "2 of 4" for the second. With a larger declared size the
// count covers the whole block, as in "5 of 8". A single byte has a message of its own, without
// counts.
TEST_F(EsmSubKindTest, NumberKindsReportShortReads) {
  struct Row {
    const NumberKind* pKind;
    int32_t Size;
    Bytes Data;
    const char* pMessage;
  };
  // clang-format off
  const Row rows[] = {
      {&kByte, 1, {}, "Failed to read character from file!"},
      {&kShort, 2, Bytes{1}, "Failed to read section from file, only 1 of 2 bytes received!"},
      {&kLong, 4, Bytes{1, 2}, "Failed to read section from file, only 2 of 4 bytes received!"},
      {&kFloat, 4, {}, "Failed to read section from file, only 0 of 4 bytes received!"},
      {&kPair, 8, Zeros(6), "Failed to read section from file, only 2 of 4 bytes received!"},
      // More declared bytes than the file holds.
      {&kByte, 3, Bytes{1, 2}, "Failed to read section from file, only 2 of 3 bytes received!"},
      {&kLong, 8, Zeros(5), "Failed to read section from file, only 5 of 8 bytes received!"},
      {&kPair, 0x7FFFFFFF, Zeros(8), "Failed to read section from file, only 8 of 2147483647 bytes received!"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SystemErrorHandler.ClearErrors();
    std::unique_ptr<CEsmSubRecord> pSub(row.pKind->Make());
    EXPECT_FALSE(ReadSub(*pSub, row.Size, row.Data)) << row.pKind->pName << " " << row.Size;
    EXPECT_EQ(LastErrorText(), row.pMessage) << row.pKind->pName << " " << row.Size;
    EXPECT_EQ(LastErrorCode(), ERR_SYSTEM);
  }
}

TEST_F(EsmSubKindTest, KindsReportWritesThatFail) {
  // The subrecords are given a value first, so that there is something to write: 1, 8 and 32
  // bytes, and "abc" with its terminator as 4.
  CEsmSubByte byteSub;
  byteSub.CreateNew();
  CEsmSubLongPair pair;
  pair.CreateNew();
  CEsmSubName32 name32;
  name32.CreateNew();
  CEsmSubName name;
  name.SetName("abc");
  struct Row {
    CEsmSubRecord* pSub;
    const char* pMessage;
  };
  // clang-format off
  const Row rows[] = {
      {&byteSub, "Failed to write character to file!"},
      {&pair, "Failed to write section to file, only 0 of 8 bytes output!"},
      {&name32, "Failed to write section to file, only 0 of 32 bytes output!"},
      {&name, "Failed to write section to file, only 0 of 4 bytes output!"},
  };
  // clang-format on
  const std::string path = WriteTemp("readonly.esm", Zeros(4));
  CGenFile file;
  // The file exists but is opened for reading, so opening succeeds and the writes fail.
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));
  for (const Row& row : rows) {
    SystemErrorHandler.ClearErrors();
    // WriteData is called directly, without the header, so the byte counts in the messages are
    // those of the data alone.
    EXPECT_FALSE(row.pSub->WriteData(file)) << row.pMessage;
    EXPECT_EQ(LastErrorText(), row.pMessage);
  }
  // Closed before it is removed, since some platforms refuse to delete an open file.
  file.Close();
  RemoveFile(path);
}

TEST_F(EsmSubKindTest, NumberKindsMadeNewHoldZeroOfTheirNaturalSize) {
  for (const NumberKind* pKind : {&kByte, &kShort, &kLong, &kFloat, &kPair}) {
    std::unique_ptr<CEsmSubRecord> pSub(pKind->Make());
    // Filled with 0x11 and read three bytes too long, so that CreateNew has both an old value and
    // surplus bytes to drop.
    ASSERT_TRUE(ReadSub(*pSub, pKind->NaturalSize + 3, Bytes(pKind->NaturalSize + 3, 0x11)));
    pSub->CreateNew();
    EXPECT_EQ(pSub->GetSize(), pKind->NaturalSize) << pKind->pName;
    EXPECT_EQ(pKind->Value(*pSub), pKind == &kPair ? "0,0" : "0") << pKind->pName;
    const Written written = WrittenData(*pSub);
    EXPECT_EQ(written.HeaderSize, pKind->NaturalSize);
    EXPECT_TRUE(SameBytes(written.Data, Zeros(static_cast<size_t>(pKind->NaturalSize)))) << pKind->pName;
  }
  CEsmSubLong dele;
  dele.SetType(DELE);
  dele.CreateNew();
  // Compares the whole subrecord with its header, not just the data: type DELE, size 4 and a zero.
  EXPECT_TRUE(SameBytes(WriteSub(dele), Sub("DELE", Le32(0))));
}

TEST_F(EsmSubKindTest, NumberKindsCopyValueTypeAndSize) {
  CEsmSubLongPair pair;
  pair.SetType(DATA);
  ASSERT_TRUE(ReadSub(pair, 12, Cat(Le32(3), Le32(4), Le32(5))));
  CEsmSubLongPair copy;
  copy.Copy(&pair);
  EXPECT_EQ(copy.GetType(), DATA);
  // The size of 12 covers the 8 bytes of the pair and the third number, which is surplus and does
  // not show in the value.
  EXPECT_EQ(copy.GetSize(), 12);
  EXPECT_EQ(PairText(copy), "3,4");

  // From a raw subrecord: its first bytes are the value.
  auto pRaw = RawSub("INTV", Cat(Le32(-9), Le32(10)));
  CEsmSubLong fromRaw;
  fromRaw.Copy(pRaw.get());
  EXPECT_EQ(fromRaw.GetValue(), -9);
  EXPECT_EQ(fromRaw.GetType(), MakeEsmType("INTV"));
  // The raw block's size of 8 is kept although the value takes 4 bytes, the same as after a read
  // of that size.
  EXPECT_EQ(fromRaw.GetSize(), 8);
  CEsmSubLongPair pairFromRaw;
  pairFromRaw.Copy(pRaw.get());
  EXPECT_EQ(PairText(pairFromRaw), "-9,10");
  auto pShortRaw = RawSub("INTV", Bytes{0x05});
  CEsmSubFloat floatFromShortRaw;
  floatFromShortRaw.Copy(pShortRaw.get());
  EXPECT_EQ(floatFromShortRaw.GetSize(), 1);
  const float value = floatFromShortRaw.GetValue();
  uint32_t bits = 0;
  // The bits are compared because the value itself, with just its lowest bit pattern 5 set, is a
  // tiny number close to zero that a loose comparison could miss.
  std::memcpy(&bits, &value, 4);
  EXPECT_EQ(bits, 5u);  // the missing bytes are zero
  CEsmSubByte byteFromEmpty;
  // Set to 4 first, so that the 0 below comes from copying an empty block and not from a fresh
  // object.
  byteFromEmpty.SetValue(4);
  auto pEmpty = RawSub("FLAG", {});
  byteFromEmpty.Copy(pEmpty.get());
  EXPECT_EQ(byteFromEmpty.GetValue(), 0);
  EXPECT_EQ(byteFromEmpty.GetSize(), 0);
}

TEST_F(EsmSubKindTest, NumberKindsNeitherFindNorUse) {
  CEsmSubLong sub;
  // The value's four bytes are the characters AAAA, so a search through the raw bytes would match;
  // number kinds must answer false all the same.
  sub.SetValue(0x41414141);
  const Bytes search = Z("AAAA");
  EXPECT_FALSE(sub.Find(CEsmFindData{search.data(), 4}));
  EXPECT_FALSE(sub.IsUsed("AAAA"));
}

}  // namespace
