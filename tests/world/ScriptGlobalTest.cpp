// Scripts (SCPT) with their header name and the counted IDs of their compiled
// code, start scripts (SSCR), globals (GLOB) and game settings (GMST).
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"

using namespace itemkit;
using esmbytes::Str;

namespace {

// Builds a SCHD block of 52 bytes: the name in the first 32, then 20 bytes of header numbers that
// share one fill value. A name of 32 characters uses up its whole part and leaves no room for a
// terminator.
Bytes Header(const std::string& name, uint8_t fill = 0) { return Cat({Padded(name.c_str(), 32), Fill(20, fill)}); }

// The header numbers are filled with 3 rather than 0, so a name read too far would pick up extra
// characters, and a rename that touches the numbers shows in the block. Name, variable list, code
// and source text each sit in a subrecord of their own, which lets a test tell which of them a
// lookup searches.
Bytes Script(const std::string& name, const Bytes& code, const char* pText = "begin x\nend") {
  return Rec("SCPT",
             {Sub("SCHD", Header(name, 3)), Sub("SCVR", Str("a")), Sub("SCDT", code), Sub("SCTX", Text(pText))});
}

TEST(ScriptRecord, NewScriptHoldsAnEmptyHeaderAndItsParts) {
  CEsmFile file;
  auto* pScript = dynamic_cast<CEsmScript*>(NewRecord(file, "SCPT"));
  ASSERT_NE(pScript, nullptr);
  const std::vector<WrittenSub> written = WriteRecord(*pScript);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"SCHD", "SCVR", "SCDT", "SCTX"}));
  ASSERT_EQ(written.size(), 4u);
  // 32 bytes of name and 20 bytes of numbers, all zero.
  EXPECT_EQ(written[0].Data, Fill(52));
  EXPECT_EQ(written[1].Data, Bytes{});
  EXPECT_EQ(written[2].Data, Bytes{});
  EXPECT_STREQ(pScript->GetID(), "");
  EXPECT_STREQ(pScript->GetItemType(), "Script");
  // The value of a script is the size of its SCTX block with the terminator counted, so an empty
  // text already gives 1.
  EXPECT_STREQ(pScript->GetFieldString(ESM_FIELD_VALUE), "1");
}

// The four records cover the header cases: a short name, a name that fills all 32 bytes, a SCHD of
// three bytes with no terminator, and no SCHD at all.
TEST(ScriptRecord, IdIsTheHeaderNameAndSetIdKeepsTheNumbers) {
  const std::string full(32, 'S');
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({Script("MyScript", {}), Script(full, {}, "longer text here"),
                    Rec("SCPT", {Sub("SCHD", Str("abc"))}), Rec("SCPT", {Sub("SCTX", Text("x"))})}));
  ASSERT_EQ(file->GetNumRecords(), 4);
  CEsmRecord* pScript = file->GetRecord(0);
  EXPECT_STREQ(pScript->GetID(), "MyScript");
  EXPECT_STREQ(pScript->GetFieldString(ESM_FIELD_ID), "MyScript");
  // A 32-character name has no terminator; the header numbers do not join it.
  EXPECT_EQ(file->GetRecord(1)->GetID(), full);
  EXPECT_STREQ(file->GetRecord(2)->GetID(), "abc");
  EXPECT_STREQ(file->GetRecord(3)->GetID(), "");
  EXPECT_FALSE(pScript->IsSame(file->GetRecord(1)));
  EXPECT_LT(pScript->CompareFields(ESM_FIELD_ID, file->GetRecord(1)), 0);
  // The default text has 11 characters, the line break included, and its terminator makes 12.
  EXPECT_STREQ(pScript->GetFieldString(ESM_FIELD_VALUE), "12");
  // Sizes are subtracted, not texts compared: the other text has 16 characters and a terminator,
  // so the result is -5.
  EXPECT_EQ(pScript->CompareFields(ESM_FIELD_VALUE, file->GetRecord(1)), 12 - 17);
  // A script without SCTX counts as size 0.
  EXPECT_EQ(pScript->CompareFields(ESM_FIELD_VALUE, file->GetRecord(2)), 12);

  // Of the 40 characters 31 are kept, because the last byte of the name part must stay a
  // terminator. The 20 number bytes behind it still hold 3.
  pScript->SetID(std::string(40, 'n').c_str());
  EXPECT_EQ(std::string(pScript->GetID()), std::string(31, 'n'));
  EXPECT_EQ(BlockOf(*pScript, "SCHD"), Cat({Fill(31, 'n'), Fill(1), Fill(20, 3)}));
  EXPECT_TRUE(pScript->SetFieldValue(ESM_FIELD_ID, "Other"));
  // A shorter name has to zero the rest of the 32 bytes, or letters of the previous name would
  // stay behind "Other".
  EXPECT_EQ(BlockOf(*pScript, "SCHD"), Cat({Padded("Other", 32), Fill(20, 3)}));
  // A header of three bytes takes two characters and a terminator; none without one.
  file->GetRecord(2)->SetID("xyz");
  EXPECT_EQ(BlockOf(*file->GetRecord(2), "SCHD"), Cat({Str("xy"), Fill(1)}));
  file->GetRecord(3)->SetID("xyz");
  EXPECT_STREQ(file->GetRecord(3)->GetID(), "");
}

// An ID counts as used when the code holds it, in any letter case, right after a byte with its
// length: 6 before FARGOT, 9 before Gold_0001. A short ID may also be padded with zeros: the 4
// before "abc" covers three characters and one zero. The 4 before "xy" would need two zeros, but
// 0x7F follows the first one, so "xy" is not found.
TEST(ScriptRecord, CompiledCodeUsesCountedIds) {
  const Bytes code = Cat({{0x20, 0x01, 6},
                          Str("FARGOT"),
                          {0x10, 9},
                          Str("Gold_0001"),
                          {4},
                          Str("abc"),
                          {0, 2},
                          {5},
                          Str("ring_"),
                          {0x01, 4},
                          Str("xy"),
                          {0},
                          {0x7F, 2},
                          Str("ZZ")});
  Loaded<CEsmScript> loaded = LoadOne<CEsmScript>(Script("user", code));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmScript& script = *loaded.Record;
  // The near misses matter most. "gold_000" and "ring" are beginnings of longer IDs, so the count
  // before them does not fit, and "ab" is followed by a letter where padding would need a zero.
  // "begin", "user" and "a" stand in the source text, the header and the variable list, which are
  // not searched. "ZZ" ends on the last byte of the code and still matches.
  const struct {
    const char* ID;
    bool Used;
    // clang-format off
  } cases[] = {
      {"fargot", true},    {"FarGot", true}, {"gold_0001", true}, {"gold_000", false}, {"abc", true},
      {"ab", false},       {"ring_", true},  {"ring", false},     {"xy", false},       {"zz", true},
      {"begin", false},    {"user", false},  {"", false},         {"a", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ID);
    EXPECT_EQ(script.IsUsed(c.ID), c.Used);
  }
  // An ID at the very start has no count byte before it.
  Loaded<CEsmScript> start = LoadOne<CEsmScript>(Script("s", Cat({Str("ring_"), {5}, Str("ring_")})));
  ASSERT_NE(start.Record, nullptr);
  EXPECT_TRUE(start.Record->IsUsed("ring_"));
  Loaded<CEsmScript> first = LoadOne<CEsmScript>(Script("s", Str("ring_")));
  ASSERT_NE(first.Record, nullptr);
  EXPECT_FALSE(first.Record->IsUsed("ring_"));
  // A padded short ID whose zeros run past the end of the code does not count.
  Loaded<CEsmScript> cut = LoadOne<CEsmScript>(Script("s", Cat({{4}, Str("ab"), {0}})));
  ASSERT_NE(cut.Record, nullptr);
  EXPECT_FALSE(cut.Record->IsUsed("ab"));
}

// DATA supplies the ID and NAME supplies the name field. Setting either must change its own
// subrecord and leave the other alone, which the two written blocks show.
TEST(StartScript, DataIsTheIdAndNameTheScript) {
  std::unique_ptr<CEsmFile> file =
      LoadFile(Cat({Rec("SSCR", {Sub("DATA", Text("1234567890123456")), Sub("NAME", Text("StartMe"))}),
                    Rec("SSCR", {Sub("DATA", Text("2")), Sub("NAME", Text("zeta"))})}));
  ASSERT_EQ(file->GetNumRecords(), 2);
  CEsmRecord* pStart = file->GetRecord(0);
  ASSERT_NE(dynamic_cast<CEsmStartScript*>(pStart), nullptr);
  EXPECT_STREQ(pStart->GetID(), "1234567890123456");
  EXPECT_STREQ(pStart->GetFieldString(ESM_FIELD_NAME), "StartMe");
  EXPECT_STREQ(pStart->GetItemType(), "Start Script");
  EXPECT_LT(pStart->CompareFields(ESM_FIELD_NAME, file->GetRecord(1)), 0);
  EXPECT_TRUE(pStart->SetFieldValue(ESM_FIELD_NAME, "Other"));
  EXPECT_TRUE(pStart->SetFieldValue(ESM_FIELD_ID, "7"));
  const std::vector<WrittenSub> written = WriteRecord(*pStart);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].Data, Text("7"));
  EXPECT_EQ(written[1].Data, Text("Other"));

  CEsmFile fresh;
  CEsmRecord* pNew = NewRecord(fresh, "SSCR");
  EXPECT_EQ(SubTypes(*pNew), (std::vector<std::string>{"DATA", "NAME"}));
  EXPECT_STREQ(pNew->GetID(), "");
}

TEST(GlobalRecord, ValueTextFollowsTheType) {
  const struct {
    Bytes Type;  // empty: no FNAM
    float Value;
    const char* TypeText;
    const char* ValueText;
    // clang-format off
  } cases[] = {
      {{'l'}, 3.7f, "long", "3"},   {{'l'}, -3.7f, "long", "-3"},   {{'f'}, 3.7f, "float", "3.7"},
      {{'s'}, 2.0f, "short", "2"},  {{'x'}, 9.9f, "unknown", "9"},  {{}, 0.25f, "float", "0.25"},
      {{'s'}, 1e10f, "short", "2147483647"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TypeText);
    // An empty Type leaves FNAM out altogether, and such a global reads as a float. A FNAM that is
    // present with 0 bytes is a different case: ScriptDamagedBlocks expects 2.5 to print as "2"
    // there.
    const Bytes bytes = c.Type.empty()
                            ? Rec("GLOB", {Sub("NAME", Text("g")), Sub("FLTV", F32(c.Value))})
                            : Rec("GLOB", {Sub("NAME", Text("g")), Sub("FNAM", c.Type), Sub("FLTV", F32(c.Value))});
    Loaded<CEsmGlobal> loaded = LoadOne<CEsmGlobal>(bytes);
    ASSERT_NE(loaded.Record, nullptr);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_TYPE), c.TypeText);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_VALUE), c.ValueText);
  }
}

TEST(GlobalRecord, NewSetAndCompare) {
  CEsmFile file;
  auto* pGlobal = dynamic_cast<CEsmGlobal*>(NewRecord(file, "GLOB"));
  auto* pOther = dynamic_cast<CEsmGlobal*>(NewRecord(file, "GLOB"));
  ASSERT_TRUE(pGlobal != nullptr && pOther != nullptr);
  EXPECT_EQ(SubTypes(*pGlobal), (std::vector<std::string>{"NAME", "FNAM", "FLTV"}));
  EXPECT_STREQ(pGlobal->GetFieldString(ESM_FIELD_TYPE), "short");
  EXPECT_STREQ(pGlobal->GetFieldString(ESM_FIELD_VALUE), "0");

  // Type names match in any letter case. The steps share one record, and the last one leaves it at
  // 'l', which the type comparison and the written FNAM further down depend on.
  const struct {
    const char* Text;
    char Type;
  } types[] = {{"Long", 'l'}, {"SHORT", 's'}, {"float", 'f'}, {"double", 'f'}, {"long", 'l'}};
  for (const auto& t : types) {
    EXPECT_TRUE(pGlobal->SetFieldValue(ESM_FIELD_TYPE, t.Text));
    EXPECT_EQ(pGlobal->GetGlobalType(), t.Type) << t.Text;
  }
  // Values are compared in thousandths cut to a whole number, so a difference of 0.0005 is half a
  // thousandth and counts as equal.
  EXPECT_TRUE(pGlobal->SetFieldValue(ESM_FIELD_VALUE, "1.0005"));
  EXPECT_TRUE(pOther->SetFieldValue(ESM_FIELD_VALUE, "1"));
  EXPECT_EQ(pGlobal->CompareFields(ESM_FIELD_VALUE, pOther), 0);
  pGlobal->SetValue(2.5f);
  pOther->SetValue(2.0f);
  // (2.5 - 2.0) * 1000 = 500. The stored floats are compared, not the printed texts: this global
  // is a long by now and would print "2", the same as the other.
  EXPECT_EQ(pGlobal->CompareFields(ESM_FIELD_VALUE, pOther), 500);
  EXPECT_EQ(pOther->CompareFields(ESM_FIELD_VALUE, pGlobal), -500);
  // The letters are subtracted, 108 - 115 = -7; the other global still has the short type it was
  // created with.
  EXPECT_EQ(pGlobal->CompareFields(ESM_FIELD_TYPE, pOther), 'l' - 's');

  const std::vector<WrittenSub> written = WriteRecord(*pGlobal);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[1].Data, Bytes{'l'});
  // The fraction is written in full although the type is long.
  EXPECT_EQ(written[2].Data, F32(2.5f));
}

// The value blocks present decide the kind, not the first letter of the name: sBoth reads as
// "Integer" because it has an INTV.
TEST(GameSetting, KindValueAndSettingByKind) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat(
      {Rec("GMST", {Sub("NAME", Text("sBoth")), Sub("STRV", Text("shown")), Sub("INTV", I32(4))}),
       Rec("GMST", {Sub("NAME", Text("iFive")), Sub("INTV", I32(5))}),
       Rec("GMST", {Sub("NAME", Text("iSeven")), Sub("INTV", I32(7))}),
       Rec("GMST", {Sub("NAME", Text("fHalf")), Sub("FLTV", F32(0.5f))}), Rec("GMST", {Sub("NAME", Text("sNone"))})}));
  ASSERT_EQ(file->GetNumRecords(), 5);
  CEsmRecord* pBoth = file->GetRecord(0);
  CEsmRecord* pFloat = file->GetRecord(3);
  CEsmRecord* pNone = file->GetRecord(4);
  EXPECT_STREQ(pBoth->GetFieldString(ESM_FIELD_TYPE), "Integer");
  // With both blocks present the shown text comes from STRV, while setting a value goes to INTV.
  // "12abc" is therefore stored as its leading number 12, and the shown text does not change.
  EXPECT_STREQ(pBoth->GetFieldString(ESM_FIELD_VALUE), "shown");
  EXPECT_TRUE(pBoth->SetFieldValue(ESM_FIELD_VALUE, "12abc"));
  EXPECT_EQ(dynamic_cast<CEsmGameSetting*>(pBoth)->GetInteger()->GetValue(), 12);
  EXPECT_STREQ(pBoth->GetFieldString(ESM_FIELD_VALUE), "shown");

  EXPECT_STREQ(pFloat->GetFieldString(ESM_FIELD_TYPE), "Float");
  EXPECT_STREQ(pFloat->GetFieldString(ESM_FIELD_VALUE), "0.5");
  EXPECT_TRUE(pFloat->SetFieldValue(ESM_FIELD_VALUE, "2.25"));
  EXPECT_STREQ(pFloat->GetFieldString(ESM_FIELD_VALUE), "2.25");

  EXPECT_STREQ(pNone->GetFieldString(ESM_FIELD_TYPE), "String");
  EXPECT_STREQ(pNone->GetFieldString(ESM_FIELD_VALUE), "");
  // A setting with no value block reads as an empty string and gets its STRV on the first set.
  EXPECT_TRUE(pNone->SetFieldValue(ESM_FIELD_VALUE, "added"));
  EXPECT_EQ(SubTypes(*pNone), (std::vector<std::string>{"NAME", "STRV"}));
  EXPECT_STREQ(pNone->GetFieldString(ESM_FIELD_VALUE), "added");
  // The call returns true but changes nothing, since the kind follows from the blocks.
  EXPECT_TRUE(pNone->SetFieldValue(ESM_FIELD_TYPE, "Integer"));
  EXPECT_STREQ(pNone->GetFieldString(ESM_FIELD_TYPE), "String");

  // The numbers compare as texts, each kept before the other is formed.
  EXPECT_LT(file->GetRecord(1)->CompareFields(ESM_FIELD_VALUE, file->GetRecord(2)), 0);
  // If both texts ended up in one buffer, "5" and "7" would become the same text and compare as
  // equal in both directions.
  EXPECT_GT(file->GetRecord(2)->CompareFields(ESM_FIELD_VALUE, file->GetRecord(1)), 0);
  EXPECT_LT(pFloat->CompareFields(ESM_FIELD_TYPE, pBoth), 0);

  CEsmFile fresh;
  CEsmRecord* pNew = NewRecord(fresh, "GMST");
  const std::vector<WrittenSub> written = WriteRecord(*pNew);
  // A new setting also carries an empty FNAM, which the setting loaded with NAME alone did not
  // gain when its STRV was added.
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "FNAM", "STRV"}));
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[1].Data, Bytes{});
  EXPECT_STREQ(pNew->GetFieldString(ESM_FIELD_TYPE), "String");
  EXPECT_STREQ(pNew->GetItemType(), "Game Setting");
}

// Value and header blocks of the wrong size: read within the block, written back
// with the size they came with.
TEST(ScriptDamagedBlocks, ValuesAndHeadersKeepTheirSizes) {
  // Short numbers are read as far as they go: an INTV of {1, 1, 0} is 1 + 1 * 256 = 257 with the
  // missing high byte taken as 0, while an FLTV of 2 bytes reads as 0. Longer FLTV blocks are read
  // from their first four bytes. The SCHD of 10 bytes has no terminator, so all ten characters
  // form the ID.
  const struct {
    const char* Label;
    Bytes Record;
    int32_t Field;
    const char* Text;
    // Set before writing. The 12 letters for the SCHD of 10 bytes must be cut to fit rather than
    // make the block grow.
    const char* Set;
    // clang-format off
  } cases[] = {
      {"SCHD of 0 bytes", Rec("SCPT", {Sub("SCHD", {}), Sub("SCDT", {3})}), ESM_FIELD_ID, "", "name"},
      {"SCHD of 10 bytes", Rec("SCPT", {Sub("SCHD", Str("0123456789"))}), ESM_FIELD_ID, "0123456789", "abcdefghijkl"},
      {"SCHD of 60 bytes", Rec("SCPT", {Sub("SCHD", Cat({Padded("n", 32), Fill(28, 1)}))}), ESM_FIELD_ID, "n", "m"},
      {"GLOB FLTV of 2 bytes", Rec("GLOB", {Sub("NAME", Text("g")), Sub("FNAM", {'f'}), Sub("FLTV", {0, 0})}),
       ESM_FIELD_VALUE, "0", "5"},
      {"GLOB FLTV of 8 bytes",
       Rec("GLOB", {Sub("NAME", Text("g")), Sub("FNAM", {'f'}), Sub("FLTV", Cat({F32(1.5f), I32(0)}))}),
       ESM_FIELD_VALUE, "1.5", "5"},
      {"GLOB FNAM of 0 bytes", Rec("GLOB", {Sub("NAME", Text("g")), Sub("FNAM", {}), Sub("FLTV", F32(2.5f))}),
       ESM_FIELD_VALUE, "2", "4"},
      {"GMST INTV of 3 bytes", Rec("GMST", {Sub("NAME", Text("i")), Sub("INTV", {1, 1, 0})}), ESM_FIELD_VALUE, "257",
       "9"},
      {"GMST FLTV of 6 bytes", Rec("GMST", {Sub("NAME", Text("f")), Sub("FLTV", Cat({F32(0.5f), {1, 2}}))}),
       ESM_FIELD_VALUE, "0.5", "1"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::unique_ptr<CEsmFile> file = LoadFile(c.Record);
    ASSERT_EQ(file->GetNumRecords(), 1);
    CEsmRecord& record = *file->GetRecord(0);
    EXPECT_STREQ(record.GetFieldString(c.Field), c.Text);
    record.SetFieldValue(c.Field, c.Set);
    bool ok = false;
    // The qualified call returns the whole record as raw bytes, which can be loaded again; the
    // unqualified WriteRecord used above returns a list of subrecords.
    const Bytes written = esmbytes::WriteRecord(record, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(written.size(), c.Record.size());
    // Every subrecord keeps its size.
    std::unique_ptr<CEsmFile> again = LoadFile(written);
    ASSERT_EQ(again->GetNumRecords(), 1);
    ASSERT_EQ(again->GetRecord(0)->GetNumSubRecords(), record.GetNumSubRecords());
    // An equal total could hide one block that shrank while another grew, so the blocks are
    // compared one by one.
    for (int32_t i = 0; i < record.GetNumSubRecords(); ++i) {
      EXPECT_EQ(again->GetRecord(0)->GetSubRecord(i)->GetSize(), record.GetSubRecord(i)->GetSize());
    }
  }
}

}  // namespace
