// Tests of SString, the text helpers, the number and boolean readers and the
// name/value list lookups.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "support/ErrorHandler.h"
#include "support/NameList.h"
#include "support/SString.h"

namespace {

using Lines = std::vector<std::string>;

// Checks text, length and capacity in one go. The expected length comes from strlen, so strings
// with a zero byte inside or with unset characters must be checked by hand instead.
void ExpectText(const SString& s, const char* pExpected, int32_t capacity) {
  ASSERT_NE(s.c_str(), nullptr);
  EXPECT_STREQ(s.c_str(), pExpected);
  EXPECT_EQ(s.GetLength(), static_cast<int32_t>(std::strlen(pExpected)));
  EXPECT_EQ(s.GetCapacity(), capacity);
}

// A new string has a capacity of 0 and still gives a valid, terminated text. Both strings return
// the same address, so that text must not be written to.
TEST(SStringTest, EmptyStringIsTheSharedEmptyText) {
  SString a, b;
  ExpectText(a, "", 0);
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_TRUE(a.IsEmpty());
}

// A new block has room for the text's length plus 32: "abc" gives 35. Whether the block is reused
// depends on the current length and not on the capacity, so shortening a string and then assigning
// a longer text allocates again.
TEST(SStringTest, AssignAllocatesThirtyTwoSpareAndReusesWhenNotLonger) {
  SString s;
  s.Assign("abc");
  ExpectText(s, "abc", 35);
  const char* pBlock = s.c_str();

  s.Assign("ab");
  ExpectText(s, "ab", 35);
  EXPECT_EQ(s.c_str(), pBlock);
  // Assigning an empty text keeps the block, whereas assigning null drops the capacity to 0.
  s.Assign("");
  ExpectText(s, "", 35);
  EXPECT_EQ(s.c_str(), pBlock);

  // A text longer than the current length takes a new block of its own size, even
  // when the capacity would hold it.
  s.Assign("abcd");
  // The length was 0 after the empty text, so four characters count as longer, and the new
  // capacity is 4 + 32 although 35 would have been enough.
  ExpectText(s, "abcd", 36);

  const std::string longText(100, 'x');
  s.Assign(longText.c_str());
  ExpectText(s, longText.c_str(), 132);
}

TEST(SStringTest, AssignNullBecomesEmpty) {
  SString s("Iron Dagger");
  s.Assign(nullptr);
  ExpectText(s, "", 0);
  SString empty;
  // Zero is not longer than the current length of zero, so no block is allocated and the capacity
  // stays 0.
  empty.Assign("");
  ExpectText(empty, "", 0);
}

TEST(SStringTest, AssignFromItsOwnText) {
  SString s("Iron Dagger");
  // The source lies inside the string's own block and overlaps the target, so the text must
  // survive being moved down over itself. Six characters are not longer than eleven, which keeps
  // the block and its capacity of 11 + 32 = 43.
  s.Assign(s.c_str() + 5);
  ExpectText(s, "Dagger", 43);
  s.Assign(s.c_str());
  ExpectText(s, "Dagger", 43);
}

TEST(SStringTest, CopiesAreIndependent) {
  SString a("Glass");
  SString b(a);
  SString c;
  c = a;
  a.Assign("Ebony");
  EXPECT_STREQ(b.c_str(), "Glass");
  EXPECT_STREQ(c.c_str(), "Glass");
  SString& same = c;
  // Source and target are the same object here; the text must not be lost before it is copied.
  c = same;
  EXPECT_STREQ(c.c_str(), "Glass");
}

TEST(SStringTest, AssignPartTakesNCharacters) {
  SString s;
  s.AssignPart("abcdef", 3);
  ExpectText(s, "abc", 35);
  // Not longer than the current length: the block is reused.
  s.AssignPart("xyz", 2);
  ExpectText(s, "xy", 35);
  // The characters are taken as they are, past a terminator in the source too.
  const char raw[] = {'a', '\0', 'c', 'd'};
  s.AssignPart(raw, 4);
  // The length counts the zero byte inside the text. A comparison of C strings would stop there
  // after one character, hence the memcmp.
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_EQ(std::memcmp(s.c_str(), raw, 4), 0);
  EXPECT_EQ(s.c_str()[4], '\0');

  // A count of zero or less ends at capacity 0, unlike Assign(""), which keeps the block.
  s.AssignPart("abc", 0);
  ExpectText(s, "", 0);
  // Puts a character in first, so that the negative count has something to clear.
  s.AssignPart("abc", 1);
  s.AssignPart("abc", -4);
  ExpectText(s, "", 0);
}

// With a null source, AssignPart only sets the length and the terminator, and the caller fills in
// the characters through GetBuffer. After a new allocation their content is not to be relied on,
// so just the length, the capacity (5 + 32) and the terminator are checked.
TEST(SStringTest, AssignPartWithNullTextSizesTheBlock) {
  SString s;
  s.AssignPart(nullptr, 5);
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(s.GetCapacity(), 37);
  EXPECT_EQ(s.c_str()[5], '\0');
  // Reusing: the old characters stay, the terminator moves.
  std::memcpy(s.GetBuffer(), "hello", 5);
  s.AssignPart(nullptr, 3);
  ExpectText(s, "hel", 37);
}

// Unlike Assign, SetLength compares with the capacity: going from 3 to 10 stays within 35 and
// keeps the block. Going to 40 allocates 40 + 32 = 72 and carries the old characters over.
TEST(SStringTest, SetLengthGrowsOnlyPastTheCapacity) {
  SString s("abc");
  s.SetLength(10);
  EXPECT_EQ(s.GetLength(), 10);
  EXPECT_EQ(s.GetCapacity(), 35);
  EXPECT_EQ(std::memcmp(s.c_str(), "abc", 3), 0);
  EXPECT_EQ(s.c_str()[10], '\0');

  // The characters between the old and the new length were not set by SetLength. They are filled
  // here so that the next growth has known content to preserve.
  std::memcpy(s.GetBuffer(), "0123456789", 10);
  s.SetLength(40);
  EXPECT_EQ(s.GetLength(), 40);
  EXPECT_EQ(s.GetCapacity(), 72);
  EXPECT_EQ(std::memcmp(s.c_str(), "0123456789", 10), 0);
  EXPECT_EQ(s.c_str()[40], '\0');

  s.SetLength(4);
  ExpectText(s, "0123", 72);
  // Length zero keeps the block, in contrast to AssignPart with a count of zero.
  s.SetLength(0);
  ExpectText(s, "", 72);
}

TEST(SStringTest, SetLengthOnEmptyString) {
  SString s;
  // Asking an empty string for length 0 must not allocate, nor write a terminator into the shared
  // text.
  s.SetLength(0);
  ExpectText(s, "", 0);
  s.SetLength(5);
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(s.GetCapacity(), 37);
  EXPECT_EQ(s.c_str()[5], '\0');
}

// Each row gives the text after TrimLeft and then after TrimRight on that result. White space
// covers tab, line feed, vertical tab, form feed, carriage return and blank; blanks inside the
// text stay.
TEST(SStringTest, TrimRemovesWhiteSpaceAtEachEnd) {
  struct Case {
    const char* pText;
    const char* pLeft;
    const char* pBoth;
  };
  // clang-format off
  const Case cases[] = {
      {"  Iron  ", "Iron  ", "Iron"},
      {"Iron", "Iron", "Iron"},
      {"   ", "", ""},
      {"\t\n\v\f\r Iron Dagger \r\n", "Iron Dagger \r\n", "Iron Dagger"},
      {"", "", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SString s(c.pText);
    s.TrimLeft();
    EXPECT_STREQ(s.c_str(), c.pLeft) << "'" << c.pText << "'";
    EXPECT_EQ(s.GetLength(), static_cast<int32_t>(std::strlen(c.pLeft)));
    s.TrimRight();
    EXPECT_STREQ(s.c_str(), c.pBoth) << "'" << c.pText << "'";
    EXPECT_EQ(s.GetLength(), static_cast<int32_t>(std::strlen(c.pBoth)));
  }
  // TrimRight on its own must stop at the start of an all-blank text. The block is kept, so the
  // capacity is still 3 + 32.
  SString blanks("   ");
  blanks.TrimRight();
  ExpectText(blanks, "", 35);
  SString right("  Iron  ");
  right.TrimRight();
  EXPECT_STREQ(right.c_str(), "  Iron");
}

TEST(TextTest, CompareText) {
  struct Case {
    const char* a;
    const char* b;
    bool caseSensitive;
    int expectedSign;
  };
  // clang-format off
  const Case cases[] = {
      {"A", "a", false, 0},
      {"abc", "ABD", false, -1},
      {"Iron", "iro", false, 1},
      {"", "", false, 0},
      {"A", "a", true, -1},
      {"b", "a", true, 1},
      {"same", "same", true, 0},
      {"ab", "abc", true, -1},
      // Bytes above 127 count as unsigned.
      {"\xe9", "a", true, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    const int32_t result = CompareText(c.a, c.b, c.caseSensitive);
    // Reduces the result to -1, 0 or 1, since the size of a difference is not fixed when case is
    // ignored.
    EXPECT_EQ((result > 0) - (result < 0), c.expectedSign) << "'" << c.a << "' '" << c.b << "' " << c.caseSensitive;
    // A case-sensitive comparison of two real texts stays within -1 to 1. The null cases below do
    // not: null against "b" gives -98.
    if (c.caseSensitive) {
      EXPECT_TRUE(result >= -1 && result <= 1) << result;
    }
  }
  // A null text: the other text's first character, negated when it is the second.
  EXPECT_EQ(CompareText(nullptr, "a", false), -'a');
  EXPECT_EQ(CompareText("a", nullptr, false), 'a');
  EXPECT_EQ(CompareText(nullptr, "b", true), -'b');
  EXPECT_EQ(CompareText(nullptr, "", false), 0);
  EXPECT_EQ(CompareText(nullptr, nullptr, false), 0);
  EXPECT_EQ(CompareText(nullptr, nullptr, true), 0);
}

TEST(TextTest, FindTextIgnoresCase) {
  const char* pText = "Iron Dagger";
  EXPECT_EQ(FindText(pText, "dag"), pText + 5);
  EXPECT_EQ(FindText(pText, "IRON DAGGER"), pText);
  EXPECT_EQ(FindText(pText, "r"), pText + 1);
  EXPECT_EQ(FindText(pText, "ger"), pText + 8);
  // An empty pattern finds nothing, unlike strstr, which would return the start of the text.
  EXPECT_EQ(FindText(pText, ""), nullptr);
  // The pattern matches up to the end of the text and is one character longer, so the search must
  // stop at the terminator.
  EXPECT_EQ(FindText(pText, "daggers"), nullptr);
  EXPECT_EQ(FindText(pText, "sword"), nullptr);
  EXPECT_EQ(FindText("", "a"), nullptr);
  // A partial match does not hide a match starting inside it.
  const char* pRepeat = "aaab";
  // At index 0 "aa" matches and the third character fails. The search must go on from index 1, not
  // from behind the matched part, or it would miss the match there.
  EXPECT_EQ(FindText(pRepeat, "AAB"), pRepeat + 1);
}

// The arguments are block, pattern, block length, pattern length and start. The result counts from
// the beginning of the block even when the search starts later: 'l' from start 3 gives 3. An empty
// pattern, a start past the end, or fewer bytes left than the pattern needs gives -1.
TEST(TextTest, FindBytesIgnoresCaseFromStart) {
  const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
  const uint8_t lo[] = {'L', 'O'};
  const uint8_t l[] = {'l'};
  const uint8_t o[] = {'O'};
  struct Case {
    const uint8_t* pPattern;
    int32_t patternLength;
    int32_t start;
    int32_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {lo, 2, 0, 3}, {lo, 2, 3, 3},  {lo, 2, 4, -1}, {lo, 2, 5, -1}, {lo, 2, 6, -1},
      {l, 1, 0, 2},  {l, 1, 3, 3},   {l, 1, 4, -1},  {o, 1, 4, 4},   {lo, 0, 0, -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(FindBytes(hello, c.pPattern, 5, c.patternLength, c.start), c.expected)
        << "pattern length " << c.patternLength << " start " << c.start;
  }
  // Zero bytes are ordinary bytes.
  const uint8_t block[] = {'a', 0, 'B', 'c', 0, 'b'};
  const uint8_t zeroB[] = {0, 'b'};
  EXPECT_EQ(FindBytes(block, zeroB, 6, 2, 0), 1);
  // Starting at 2 skips the match at 1 and finds the next one, where the zero byte is at index 4.
  EXPECT_EQ(FindBytes(block, zeroB, 6, 2, 2), 4);
  // The pattern is longer than the block.
  EXPECT_EQ(FindBytes(lo, hello, 2, 5, 0), -1);
}

// The count leaves out the terminator, so the target needs n + 1 bytes.
TEST(TextTest, CopyTextStopsAtNAndTerminates) {
  char buffer[8];
  std::memset(buffer, 'Z', sizeof(buffer));
  CopyText(buffer, "abcdef", 3);
  EXPECT_STREQ(buffer, "abc");
  // Three characters and the terminator fill indexes 0 to 3; the byte after them must be
  // untouched.
  EXPECT_EQ(buffer[4], 'Z');
  CopyText(buffer, "ab", 6);
  EXPECT_STREQ(buffer, "ab");
  // Even a count of 0 writes the terminator, so the buffer must hold at least one byte.
  CopyText(buffer, "abc", 0);
  EXPECT_STREQ(buffer, "");
}

// DuplicateText returns a new array that the caller releases with delete[]. ReplaceText keeps such
// a copy in the pointer it is given, and its result tells whether the pointer holds a text
// afterwards.
TEST(TextTest, DuplicateAndReplaceText) {
  EXPECT_EQ(DuplicateText(nullptr), nullptr);
  char* pCopy = DuplicateText("Iron");
  ASSERT_NE(pCopy, nullptr);
  EXPECT_STREQ(pCopy, "Iron");

  char* pOwned = nullptr;
  EXPECT_FALSE(ReplaceText(pOwned, nullptr));
  EXPECT_EQ(pOwned, nullptr);
  EXPECT_TRUE(ReplaceText(pOwned, "Steel"));
  ASSERT_NE(pOwned, nullptr);
  EXPECT_STREQ(pOwned, "Steel");
  char* pSame = pOwned;
  // Passing the owned pointer itself must leave it as it is; freeing it first would destroy the
  // source.
  EXPECT_TRUE(ReplaceText(pOwned, pSame));
  EXPECT_EQ(pOwned, pSame);
  // Replacing with a text inside the owned copy.
  EXPECT_TRUE(ReplaceText(pOwned, pOwned + 2));
  EXPECT_STREQ(pOwned, "eel");
  EXPECT_TRUE(ReplaceText(pOwned, pCopy));
  EXPECT_STREQ(pOwned, "Iron");
  EXPECT_NE(pOwned, pCopy);
  // Null empties the pointer, which is why just pCopy is left to delete at the end.
  EXPECT_FALSE(ReplaceText(pOwned, nullptr));
  EXPECT_EQ(pOwned, nullptr);
  delete[] pCopy;
}

// The limit of 31 excludes the terminator, so 32 bytes may be written and index 32 must keep its
// 'Z'. A text that fits returns its length; one that is cut returns a negative number but is still
// terminated.
TEST(TextTest, FormatTextCutsAtN) {
  char buffer[64];
  std::memset(buffer, 'Z', sizeof(buffer));
  EXPECT_EQ(FormatText(buffer, 31, "%ld", 5L), 1);
  EXPECT_STREQ(buffer, "5");

  const std::string forty = "0123456789012345678901234567890123456789";
  std::memset(buffer, 'Z', sizeof(buffer));
  EXPECT_LT(FormatText(buffer, 31, "%s", forty.c_str()), 0);
  EXPECT_EQ(std::string(buffer), forty.substr(0, 31));
  EXPECT_EQ(buffer[32], 'Z');

  // Exactly n characters fit.
  std::memset(buffer, 'Z', sizeof(buffer));
  EXPECT_EQ(FormatText(buffer, 31, "%s", forty.substr(0, 31).c_str()), 31);
  EXPECT_EQ(std::string(buffer), forty.substr(0, 31));
  EXPECT_EQ(buffer[32], 'Z');
}

// Besides the words true and yes in any of the cases tried, a text counts as true when all of it
// is one non-zero integer in C notation. Leading blanks are accepted and trailing ones are not.
// "08" fails because 8 is no octal digit, and a number too large for the integer type is still
// true.
TEST(TextTest, ParseBooleanWordsAndWholeIntegers) {
  struct Case {
    const char* pText;
    bool expected;
  };
  // clang-format off
  const Case cases[] = {
      {"TRUE", true},  {"true", true},   {"Yes", true},   {"yes", true},    {"1", true},     {"0x10", true},
      {"-3", true},    {"  7", true},    {"+2", true},    {"017", true},    {"0X1f", true},  {"99999999999999999999", true},
      {"FALSE", false}, {"no", false},   {"No", false},   {"0", false},     {"-0", false},   {"0x0", false},
      {"", false},     {"on", false},    {"1a", false},   {"0x", false},    {"08", false},   {"1 ", false},
      {" ", false},    {"yes ", false},  {"y", false},    {"1.0", false},   {"TRUEX", false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ParseBoolean(c.pText), c.expected) << "'" << c.pText << "'";
  EXPECT_FALSE(ParseBoolean(nullptr));
}

// Here the base is always 10, unlike in ParseBoolean: "010" is 10, and "0x10" stops at the x and
// gives 0. Trailing text is ignored, and values beyond 32 bits are held at the nearest limit.
TEST(TextTest, ParseLongReadsTheLeadingDecimalNumberWithin32Bits) {
  struct Case {
    const char* pText;
    int32_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {"123", 123},
      {"  -45", -45},
      {"\t+7", 7},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"0x10", 0},
      {"010", 10},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX},
      {"-99999999999999999999999", INT32_MIN},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ParseLong(c.pText), c.expected) << "'" << c.pText << "'";
  EXPECT_EQ(ParseLong(nullptr), 0);
}

// Leading blanks, an exponent and trailing text are accepted as for the integers; a text without a
// number, or null, gives 0.
TEST(TextTest, ParseFloatReadsTheLeadingNumber) {
  EXPECT_FLOAT_EQ(ParseFloat("1.5"), 1.5f);
  EXPECT_FLOAT_EQ(ParseFloat("  -2.25x"), -2.25f);
  EXPECT_FLOAT_EQ(ParseFloat("3e2"), 300.0f);
  EXPECT_FLOAT_EQ(ParseFloat("abc"), 0.0f);
  EXPECT_FLOAT_EQ(ParseFloat(nullptr), 0.0f);
}

// A small list in the form of the system's tables: two names share a value, and
// the row after the empty name is past the end.
const SValueName kTestList[] = {
    {49, "Speed"}, {49, "Spd"}, {2, "Weight"}, {7, "Name"}, {8, ""}, {9, "Hidden"}, {0, nullptr},
};

// A failed lookup is reported to the shared SystemErrorHandler, so it is cleared around each test
// to let the counts start from zero.
class NameListTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }
};

TEST_F(NameListTest, FindNameValueIgnoresCase) {
  int32_t value = -1;
  EXPECT_TRUE(FindNameValue(value, kTestList, "speed"));
  EXPECT_EQ(value, 49);
  EXPECT_TRUE(FindNameValue(value, kTestList, "SPD"));
  EXPECT_EQ(value, 49);
  EXPECT_TRUE(FindNameValue(value, kTestList, "wEIGHT"));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
}

// The empty name ends the list, so "Hidden" behind it is not found, and neither is "" although a
// row holds it. A failed search leaves the output value alone, as the 77 shows.
TEST_F(NameListTest, FindNameValueReportsAMissingName) {
  LogCapture log;
  struct Case {
    const char* pName;
    const char* pMessage;
  };
  // clang-format off
  const Case cases[] = {
      {"Sped", "Value for the string 'Sped' was not found!"},
      {"Hidden", "Value for the string 'Hidden' was not found!"},
      {"", "Value for the string '' was not found!"},
      {nullptr, "Value name string was not specified!"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case expects exactly one incident. The captured log is not reset by this, so four cases
    // of two lines add up to eight messages.
    SystemErrorHandler.ClearErrors();
    int32_t value = 77;
    EXPECT_FALSE(FindNameValue(value, kTestList, c.pName));
    EXPECT_EQ(value, 77);
    ASSERT_EQ(SystemErrorHandler.GetNumErrors(), 1);
    EXPECT_EQ(SystemErrorHandler.GetLastError()->Code, ERR_BADINPUT);
    EXPECT_STREQ(SystemErrorHandler.GetLastError()->pMessage, c.pMessage);
  }
  const Lines messages = log.Messages();
  ASSERT_EQ(messages.size(), 8u);
  // Only the part up to the first code is compared, because the second code comes from errno,
  // which this test does not set.
  EXPECT_EQ(messages[0].substr(0, 10), "Error (6 /");
  EXPECT_EQ(messages[1], "\t\t User Message: Value for the string 'Sped' was not found!");
}

// When names share a value, the first row wins: 49 gives "Speed", not "Spd". An unknown value
// gives an empty text and never null, so callers can use the result directly.
TEST_F(NameListTest, FindValueNameGivesTheFirstNameOfAValue) {
  EXPECT_STREQ(FindValueName(kTestList, 49), "Speed");
  EXPECT_STREQ(FindValueName(kTestList, 7), "Name");
  EXPECT_STREQ(FindValueName(kTestList, 8), "");
  EXPECT_STREQ(FindValueName(kTestList, 9), "");
  EXPECT_STREQ(FindValueName(kTestList, 100), "");
  // The closing row has the value 0 and a null name. Looking up 0 must stop at that row and return
  // "" instead of handing out its null pointer.
  const SValueName nullEnded[] = {{1, "One"}, {0, nullptr}};
  EXPECT_STREQ(FindValueName(nullEnded, 0), "");
  EXPECT_STREQ(FindValueName(nullEnded, 1), "One");
}

}  // namespace
