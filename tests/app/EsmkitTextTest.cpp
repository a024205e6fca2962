// esmkit's text helpers and output formats, called in-process.
#include <gtest/gtest.h>
#include <iconv.h>

#include <nlohmann/json.hpp>

#include "app/esmkit/KitTable.h"
#include "app/esmkit/KitText.h"
#include "support/TestFiles.h"

// Each row is checked in both directions through one opened encoding. File bytes are written as
// escapes and the expected text as UTF-8, so one byte such as 0x80 in win1252 has to become the
// three-byte euro sign and then one byte again.
TEST(EsmkitEncoding, ConvertsEachCodePageToUtf8AndBack) {
  struct Case {
    const char* pName;
    const char* pFileBytes;
    const char* pUtf8;
  };
  // clang-format off
  const Case cases[] = {
      {"win1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0", "Привет, мир"},
      {"win1252", "Caf\xE9 \x80 \x93q\x94", "Café € “q”"},
      {"win1250", "\x8A\xE8\xF8\xEC", "Ščřě"},
      {"win1252", "plain ascii", "plain ascii"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pName) + " " + c.pUtf8);
    CKitEncoding encoding;
    ASSERT_TRUE(encoding.Open(c.pName));
    EXPECT_EQ(encoding.ToUtf8(c.pFileBytes), c.pUtf8);
    EXPECT_EQ(encoding.FromUtf8(c.pUtf8), c.pFileBytes);
  }
}

// The two directions mark a loss differently: U+FFFD (EF BF BD) going to UTF-8, '?' going to the
// code page. The literals are split after \x81 and \xBD because a hex escape would otherwise take
// the following 'b' as another digit.
TEST(EsmkitEncoding, BytesWithoutACharacterStayValidUtf8) {
  CKitEncoding encoding;
  ASSERT_TRUE(encoding.Open("win1252"));
  // 0x81 has no character in 1252; the rest of the text still arrives.
  EXPECT_EQ(encoding.ToUtf8("a\x81"
                            "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A character 1252 lacks, and a broken UTF-8 sequence, become '?'.
  EXPECT_EQ(encoding.FromUtf8("x\xD0\x96y"), "x?y");
  // E2 82 is the start of a three-byte character cut off by the end of the text; the two bytes
  // together give one '?'.
  EXPECT_EQ(encoding.FromUtf8("x\xE2\x82"), "x?");
  // A refused name leaves the encoding opened before in place, as the next line shows.
  EXPECT_FALSE(encoding.Open("utf8"));
  EXPECT_EQ(encoding.GetName(), "win1252");
}

// The converter answers from tables built once: every byte and every character of
// the Basic Multilingual Plane converts as the system's converter converts it alone,
// and a sequence that is no UTF-8 (an overlong form, a surrogate, a stray
// continuation byte) is one '?' however long it is.
TEST(EsmkitEncoding, TablesAgreeWithTheSystemConverter) {
  // clang-format off
  const std::pair<const char*, const char*> pages[] = {
      {"win1252", "WINDOWS-1252"}, {"win1251", "WINDOWS-1251"}, {"win1250", "WINDOWS-1250"}};
  // An empty result stands for "no conversion". Eight bytes of output are enough, since one
  // character takes at most four in UTF-8. `in` is a copy because iconv wants a pointer to mutable
  // input.
  auto convert = [](iconv_t cd, std::string in) {
    char out[8];
    char* pIn = in.data();
    char* pOut = out;
    size_t inLeft = in.size(), outLeft = sizeof(out);
    // Puts the descriptor back in its initial state, so a conversion that failed earlier cannot
    // affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pIn, &inLeft, &pOut, &outLeft) == static_cast<size_t>(-1)) return std::string();
    return std::string(out, static_cast<size_t>(pOut - out));
  };
  // clang-format on
  for (const auto& [pName, pSystem] : pages) {
    SCOPED_TRACE(pName);
    CKitEncoding encoding;
    ASSERT_TRUE(encoding.Open(pName));
    // iconv_open takes the target encoding first and the source second.
    iconv_t to = iconv_open("UTF-8", pSystem), from = iconv_open(pSystem, "UTF-8");
    ASSERT_NE(to, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(from, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0; byte < 256; ++byte) {
      // Built by length, so byte 0 is a string of one character. It converts to one NUL, which is
      // not empty and so not mistaken for a failure.
      const std::string one(1, static_cast<char>(byte));
      const std::string expected = convert(to, one);
      EXPECT_EQ(encoding.ToUtf8(one), expected.empty() ? "\xEF\xBF\xBD" : expected) << byte;
      EXPECT_EQ(encoding.IsExact(one), !expected.empty()) << byte;
    }
    for (uint32_t code = 0x80; code < 0x10000; ++code) {
      // Surrogates have no valid UTF-8 form; the broken sequence ED A0 80 below, which would be
      // D800, covers them.
      if (code >= 0xD800 && code < 0xE000) continue;
      std::string utf8;
      if (code < 0x800) {
        // For example 0x416 gives 0xC0 | 0x10 = D0 and 0x80 | 0x16 = 96. The shift binds tighter
        // than the |.
        utf8 = {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
      } else {
        // For example 0x20AC gives E2 82 AC, from the bit groups 2, 2 and 0x2C.
        utf8 = {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                static_cast<char>(0x80 | (code & 0x3F))};
      }
      const std::string expected = convert(from, utf8);
      // ASSERT stops at the first mismatch; a wrong table could otherwise report tens of thousands
      // of them.
      ASSERT_EQ(encoding.FromUtf8(utf8), expected.empty() ? "?" : expected) << code;
    }
    iconv_close(to);
    iconv_close(from);
    for (const char* pBroken :
         {"\xC0\xAF", "\xE0\x82\xAC", "\xF0\x82\x82\xAC", "\xED\xA0\x80", "\x80\x80", "\xF8\x88"}) {
      SCOPED_TRACE(pBroken);
      std::string out;
      // False tells that something was replaced, yet the whole text is still appended. The 'a' and
      // 'b' show that decoding picks up right after the broken bytes.
      EXPECT_FALSE(encoding.AppendFromUtf8(out, std::string("a") + pBroken + "b"));
      EXPECT_EQ(out, "a?b");
    }
  }
}

// A pattern has to cover the whole ID: "dagger" alone does not match "iron dagger". '?' takes
// exactly one character, so two spaces fail, while '*' also matches an empty ID. Case is ignored
// inside brackets too.
TEST(EsmkitPattern, GlobsMatchIDsIgnoringCase) {
  struct Case {
    const char* pPattern;
    const char* pID;
    bool matches;
  };
  // clang-format off
  const Case cases[] = {
      {"*dagger*", "Iron DAGGER of doom", true}, {"iron?dagger", "iron dagger", true},
      {"iron?dagger", "iron  dagger", false},    {"[ab]*", "Bolt", true},
      {"[ab]*", "crossbow", false},              {"dagger", "iron dagger", false},
      {"*", "", true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pPattern) + " / " + c.pID);
    EXPECT_EQ(MatchKitPattern(c.pPattern, c.pID), c.matches);
  }
}

TEST(EsmkitTypes, TypeNamesFoldToCodesAndBack) {
  uint32_t type = 0;
  ASSERT_TRUE(ParseKitType("weap", type));
  EXPECT_EQ(KitTypeText(type), "WEAP");
  // The one three-letter name of the game is NPC_.
  ASSERT_TRUE(ParseKitType("npc", type));
  EXPECT_EQ(KitTypeText(type), "NPC_");
  EXPECT_FALSE(ParseKitType("WEAPON", type));
  EXPECT_FALSE(ParseKitType("", type));
  // The first letter sits in the lowest byte, so 0x43, 0x42, 0x41 read "CBA"; the zero byte on top
  // cannot be printed and shows as '?'.
  EXPECT_EQ(KitTypeText(0x00414243u), "CBA?");
}

TEST(EsmkitText, CutsByCharactersNotBytes) {
  // Six letters, though they take twelve bytes in UTF-8.
  EXPECT_EQ(KitDisplayWidth("Привет"), 6u);
  EXPECT_EQ(KitTruncate("Привет", 6), "Привет");
  // The mark counts towards the width: three letters and '~' make four. At width 0 there is no
  // room even for the mark.
  EXPECT_EQ(KitTruncate("Привет", 4), "При~");
  EXPECT_EQ(KitTruncate("abc", 0), "");
  // The limit of 2 cuts the dump, but the count gives the full length. The explicit length is
  // needed because the literal starts with a NUL.
  EXPECT_EQ(KitHexDump(std::string("\x00\xFF\x10", 3), 2), "00 ff ... (3 bytes)");
  // Zeros after the text are accepted as padding, but zeros alone or a control byte such as 0x01
  // are not text.
  EXPECT_TRUE(IsKitText(std::string("iron dagger\0\0", 13)));
  EXPECT_FALSE(IsKitText(std::string("\0\0", 2)));
  EXPECT_FALSE(IsKitText(std::string("ab\x01", 3)));
}

namespace {
// The rows hold what formats trip over: quotes with a comma, a line break inside a cell, letters
// longer than one byte, and an empty cell in a column of numbers.
CKitTable SampleTable() {
  CKitTable table({"type", "id", "Weight"});
  // clang-format off
  std::vector<std::vector<std::string>> rows = {
      {"WEAP", "a \"quoted\", id", "1.50"},
      {"MISC", "line\nbreak", "12.00"},
      {"BOOK", "Книга с очень длинным именем", ""},
  };
  // clang-format on
  for (auto& row : rows) table.AddRow(row);
  return table;
}
}  // namespace

TEST(EsmkitTable, CsvAndJsonKeepEveryCellExactly) {
  const CKitTable table = SampleTable();
  // The width of 10 is shorter than several cells, yet nothing is cut, as it applies only to the
  // table form. Rows end in CRLF, while the break inside the quoted cell stays a bare LF.
  EXPECT_EQ(table.Format(EKitFormat::Csv, 10),
            "type,id,Weight\r\nWEAP,\"a \"\"quoted\"\", id\",1.50\r\nMISC,\"line\nbreak\",12.00\r\n"
            "BOOK,Книга с очень длинным именем,\r\n");

  const auto all = nlohmann::json::parse(table.Format(EKitFormat::Json, 10));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["id"], "a \"quoted\", id");
  EXPECT_EQ(all[2]["id"], "Книга с очень длинным именем");
  // Three lines for three rows holds only if the line break inside the MISC cell is escaped.
  const std::vector<std::string> lines = SplitLines(table.Format(EKitFormat::JsonLines, 10));
  ASSERT_EQ(lines.size(), 3u);
  // Cells stay strings, so the trailing zeros survive.
  EXPECT_EQ(nlohmann::json::parse(lines[1])["Weight"], "12.00");
}

TEST(EsmkitTable, ATableForAPersonLinesUpAndFitsTheWidth) {
  const CKitTable table = SampleTable();
  // Width 0 sets no limit; the four lines are the header and three rows.
  const std::vector<std::string> wide = SplitLines(table.Format(EKitFormat::Table, 0));
  // A cell of two lines keeps to its row.
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_NE(wide[2].find("line break"), std::string::npos);
  // Numbers stand right-aligned under the end of their header.
  EXPECT_EQ(wide[0].substr(wide[0].size() - 6), "Weight");
  EXPECT_EQ(wide[1].substr(wide[1].size() - 6), "  1.50");
  // find counts bytes, which equal columns here because only ASCII comes before: four for "BOOK"
  // and two for the gap.
  EXPECT_EQ(wide[3].find("Книга с очень длинным именем"), 6u);

  for (const size_t width : {40u, 30u, 24u}) {
    SCOPED_TRACE(width);
    for (const std::string& line : SplitLines(table.Format(EKitFormat::Table, width))) {
      // Measured in characters, since the Cyrillic row has more bytes than columns.
      EXPECT_LE(KitDisplayWidth(line), width) << line;
    }
  }
}
