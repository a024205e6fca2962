// The NPC record: the two forms of its statistics block and the switch between
// them, attributes and skills by name, flags and blood, the name subrecords, the
// inventory and spell entries it adds, and the AI blocks it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "items/ItemTestKit.h"
#include "support/ErrorHandler.h"

using namespace itemkit;

namespace {

// The cast gives null when the file makes a record of another class, so callers assert the result
// before they use it.
CEsmNpc* NewNpc(CEsmFile& file) { return dynamic_cast<CEsmNpc*>(NewRecord(file, "NPC_")); }

// Takes the block by value, so the caller's bytes stay as they were and the changed copy is
// returned. It overwrites and never grows the block: offset plus the number of new bytes must not
// pass the block's end.
Bytes WithAt(Bytes block, size_t offset, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
  return block;
}

// A full statistics block: level 7, attributes 10..17, skill n = 20 + n, byte 37 =
// 0xEE, health 100, magic 50, spell points 40, disposition 60, byte 45 = 0x45,
// rank 3, byte 47 = 0x47, gold 250.
Bytes FullStats() {
  // Offsets add up to the 52 bytes of the full form: level at 0, attribute n at 2 + n, skill n at
  // 10 + n, byte 37, health at 38, magic at 40, spell points at 42, disposition at 44, rank at 46,
  // gold at 48. The tests below rely on these offsets for their expected bytes.
  Bytes block = Cat({I16(7)});
  for (uint8_t i = 0; i < 8; ++i) block.push_back(static_cast<uint8_t>(10 + i));
  for (uint8_t i = 0; i < 27; ++i) block.push_back(static_cast<uint8_t>(20 + i));
  // Bytes 37, 45 and 47 are read through no field in these tests. Their nonzero values make a
  // write that drops or clears them fail the comparison of whole blocks.
  block.push_back(0xEE);
  return Cat({block, I16(100), I16(50), I16(40), {60, 0x45, 3, 0x47}, I32(250)});
}

// Builds a whole NPC record from eight fixed subrecords followed by the extra ones. The first
// extra one therefore has index 8, which is where the tests look for NPDT in the written list.
Bytes NpcRecord(std::initializer_list<Bytes> extra) {
  Bytes body = Cat({Sub("NAME", Text("guard")), Sub("FNAM", Text("Guard")), Sub("MODL", Text("base_anim.nif")),
                    Sub("RNAM", Text("Dark Elf")), Sub("ANAM", Text("Hlaalu")), Sub("BNAM", Text("b_head_01")),
                    Sub("CNAM", Text("Guard")), Sub("KNAM", Text("b_hair_01"))});
  for (const Bytes& sub : extra) body.insert(body.end(), sub.begin(), sub.end());
  // The header is the type, the body size and two zero words. The size is taken after the extra
  // subrecords have joined the body, so it covers them too.
  return Cat({esmbytes::Type("NPC_"), I32(static_cast<int32_t>(body.size())), I32(0), I32(0), body});
}

// A new NPC starts with ten subrecords in a fixed order and the 12-byte statistics. MODL is not
// among them, which is why the animation reads as empty.
TEST(NpcNew, HoldsTheShortStatisticsAndDefaultFlags) {
  CEsmFile file;
  CEsmNpc* pNpc = NewNpc(file);
  ASSERT_NE(pNpc, nullptr);
  const std::vector<WrittenSub> written = WriteRecord(*pNpc);
  EXPECT_EQ(Types(written),
            (std::vector<std::string>{"NAME", "FNAM", "NPDT", "FLAG", "RNAM", "ANAM", "BNAM", "CNAM", "KNAM", "AIDT"}));
  ASSERT_EQ(written.size(), 10u);
  EXPECT_EQ(written[2].Data, Fill(12));
  // 0x18 is the Autocalc bit 0x10 together with 0x08. The second bit is no part of the switch: it
  // is still set after Autocalc is turned off in the next test.
  EXPECT_EQ(written[3].Data, I32(0x18));
  EXPECT_EQ(written[9].Data, Fill(12));
  const struct {
    int32_t Field;
    const char* Text;
    // clang-format off
  } fields[] = {
      {ESM_FIELD_AUTOCALC, "Yes"}, {ESM_FIELD_LEVEL, "0"},   {ESM_FIELD_STRENGTH, "0"},
      {ESM_FIELD_HEALTH, "0"},     {ESM_FIELD_BLOOD, "Default (Red)"}, {ESM_FIELD_MODEL, ""},
      {ESM_FIELD_ITEMTYPE, "NPC"}, {ESM_FIELD_FEMALE, "No"}, {ESM_FIELD_ANIMATION, ""},
  };
  // clang-format on
  for (const auto& f : fields) {
    SCOPED_TRACE(f.Field);
    EXPECT_STREQ(pNpc->GetFieldString(f.Field), f.Text);
  }
}

// Follows one NPC from the short form to the full form and back. Level, disposition, the byte
// behind it, rank and gold survive both switches, while values that only the full form holds are
// lost on the way back.
TEST(NpcAutoCalc, SwitchingCarriesTheSharedValuesBetweenTheForms) {
  CEsmFile file;
  CEsmNpc* pNpc = NewNpc(file);
  ASSERT_NE(pNpc, nullptr);
  for (auto [field, text] : {std::pair{ESM_FIELD_LEVEL, "12"},
                             {ESM_FIELD_DISPOSITION, "-3"},
                             {ESM_FIELD_RANK, "4"},
                             {ESM_FIELD_GOLD, "70000"}}) {
    EXPECT_TRUE(pNpc->SetFieldValue(field, text));
  }
  // Byte 3 lies between disposition and rank and has no field here, so it is set directly. It
  // travels with its neighbours, while byte 5, behind the rank, does not.
  pNpc->GetStatistics(ESM_NPC_FORM_AUTOCALC)->GetData()[3] = 0x33;
  pNpc->GetStatistics(ESM_NPC_FORM_AUTOCALC)->GetData()[5] = 0x55;  // not carried
  // The short form holds level at 0, disposition at 2, rank at 4 and gold at 8. Disposition -3 is
  // stored as the byte 0xFD, and 70000 fits because gold has four bytes.
  EXPECT_EQ(BlockOf(*pNpc, "NPDT"), Cat({I16(12), {0xFD, 0x33, 4, 0x55, 0, 0}, I32(70000)}));
  const std::vector<std::string> types = Types(WriteRecord(*pNpc));
  // The position of NPDT is taken before any switch, so the same index finds the statistics block
  // in each later written list.
  const size_t at = static_cast<size_t>(std::find(types.begin(), types.end(), "NPDT") - types.begin());
  ASSERT_LT(at, types.size());

  // An autocalculated NPC has no attributes to set.
  EXPECT_TRUE(pNpc->SetFieldValue(ESM_FIELD_STRENGTH, "60"));
  // The setter answers true although nothing was stored: true does not tell that the value was
  // taken, so the field has to be read back.
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_STRENGTH), "0");

  EXPECT_TRUE(pNpc->SetFieldValue(ESM_FIELD_AUTOCALC, "NO"));
  // Only 0x10 is cleared: 0x18 becomes 0x08.
  EXPECT_EQ(pNpc->GetFlags(), 0x08);
  EXPECT_EQ(pNpc->GetStatistics(ESM_NPC_FORM_AUTOCALC), nullptr);
  std::vector<WrittenSub> written = WriteRecord(*pNpc);
  // The new form stands where the old one stood.
  ASSERT_EQ(Types(written), types);
  // The full block starts as zeros and gets just the carried values. Bytes 2 to 4 of the short
  // form land at 44 to 46, and gold moves from 8 to 48. Byte 47 stays zero because 0x55 was not
  // carried.
  Bytes full = Fill(52);
  full = WithAt(full, 0, I16(12));
  full = WithAt(full, 44, {0xFD, 0x33, 4});
  full = WithAt(full, 48, I32(70000));
  EXPECT_EQ(written[at].Data, full);

  EXPECT_TRUE(pNpc->SetFieldValue(ESM_FIELD_STRENGTH, "60"));
  EXPECT_TRUE(pNpc->SetFieldValue(ESM_FIELD_HEALTH, "80"));
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_STRENGTH), "60");
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_HEALTH), "80");
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_LEVEL), "12");
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_DISPOSITION), "-3");

  // The direct call does the same work as the field: the full form goes away, and strength 60 and
  // health 80 go with it. The tail of the short block is zero again, as its old 0x55 was lost at
  // the first switch.
  pNpc->SetAutoCalc(true);
  EXPECT_EQ(pNpc->GetStatistics(ESM_NPC_FORM_FULL), nullptr);
  written = WriteRecord(*pNpc);
  ASSERT_EQ(Types(written), types);
  EXPECT_EQ(written[at].Data, Cat({I16(12), {0xFD, 0x33, 4, 0, 0, 0}, I32(70000)}));
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_STRENGTH), "0");
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_HEALTH), "0");
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_GOLD), "70000");
  EXPECT_EQ(pNpc->GetFlags(), 0x18);
}

// With both forms in the record, a switch has nothing to create or remove. Both blocks stay
// whatever the flag says, and the count of 11 is the eight fixed subrecords plus these three.
TEST(NpcAutoCalc, AFormAlreadyPresentOnlyChangesTheFlag) {
  Loaded<CEsmNpc> loaded = LoadOne<CEsmNpc>(
      NpcRecord({Sub("NPDT", Cat({I16(3), Fill(10)})), Sub("FLAG", U32(0x10)), Sub("NPDT", FullStats())}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmNpc& npc = *loaded.Record;
  // The full form answers first.
  EXPECT_EQ(npc.GetLevel(), 7);
  npc.SetLevel(9);
  // The first NPDT, the short one, is untouched, so the new level went to the full form that
  // stands behind it.
  EXPECT_EQ(BlockOf(npc, "NPDT"), Cat({I16(3), Fill(10)}));
  npc.SetAutoCalc(false);
  npc.SetAutoCalc(true);
  EXPECT_EQ(npc.GetNumSubRecords(), 11);
  EXPECT_EQ(npc.GetFlags(), 0x10);
  // The level still comes from the full form although the Autocalc flag is set again: the choice
  // of block depends on which forms are present, not on the flag.
  EXPECT_EQ(npc.GetLevel(), 9);
}

// The block of the new form is appended behind every entry, in both directions;
// nothing else moves.
// The game's files hold NPDT before the flags, inventory, spells and AI entries; a
// switch of form keeps that order.
TEST(NpcAutoCalc, TheNewFormTakesTheOldOnesPlace) {
  // The nonzero bytes 5 to 7 of the short form show what a round trip costs: they read 9, 9, 9
  // here and 0, 0, 0 after the switch to the full form and back.
  const Bytes bytes = NpcRecord({Sub("NPDT", Cat({I16(5), {7, 0x31, 2, 9, 9, 9}, I32(40)})), Sub("FLAG", U32(0x10)),
                                 Sub("NPCO", Cat({I32(2), Padded("pick", 32)})), Sub("NPCS", Padded("frost", 32)),
                                 Sub("AIDT", Fill(12)), Sub("DODT", Fill(24)), Sub("DNAM", Text("Balmora")),
                                 Sub("AI_W", Fill(14)), Sub("AI_A", Fill(33))});
  Loaded<CEsmNpc> loaded = LoadOne<CEsmNpc>(bytes);
  ASSERT_NE(loaded.Record, nullptr);
  CEsmNpc& npc = *loaded.Record;
  const std::vector<std::string> expected = {"NAME", "FNAM", "MODL", "RNAM", "ANAM", "BNAM", "CNAM", "KNAM", "NPDT",
                                             "FLAG", "NPCO", "NPCS", "AIDT", "DODT", "DNAM", "AI_W", "AI_A"};
  // NPDT follows the eight fixed subrecords, so it has index 8 before and after each switch.
  const size_t at = 8;

  npc.SetAutoCalc(false);
  std::vector<WrittenSub> written = WriteRecord(npc);
  EXPECT_EQ(Types(written), expected);
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_EQ(written[at].Data.size(), 52u);
  // The pointer for the form and the entry in the list must be one and the same object. Otherwise
  // edits through the form would not reach the block that is written.
  EXPECT_EQ(npc.GetStatistics(ESM_NPC_FORM_FULL), npc.GetSubRecord(static_cast<int32_t>(at)));
  EXPECT_EQ(npc.GetLevel(), 5);
  EXPECT_EQ(npc.GetGold(), 40);

  // Puts a value in the full form that the short form has no room for, so the switch back must
  // drop it without disturbing the shared values.
  npc.SetAttribute("50", 0);
  npc.SetAutoCalc(true);
  written = WriteRecord(npc);
  EXPECT_EQ(Types(written), expected);
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_EQ(written[at].Data, Cat({I16(5), {7, 0x31, 2, 0, 0, 0}, I32(40)}));
  // The entries keep their bytes.
  EXPECT_EQ(written[10].Data, Cat({I32(2), Padded("pick", 32)}));
  EXPECT_EQ(written[14].Data, Text("Balmora"));
}

// A copy's statistics join its list before their bytes; it must still hold the
// form of its source, and read and write through it.
TEST(NpcCopy, TheCopyHoldsTheFormOfItsSource) {
  // The Autocalc flag is set in all three cases, so only the size of the block can decide the
  // form: 12 bytes, 52 bytes, or 20 bytes for neither.
  const struct {
    const char* Name;
    Bytes Block;
    int32_t Form;
    int32_t Level;
    int32_t Gold;
    // The offset of the rank differs by form, 4 in the short one and 46 in the full one, so a copy
    // holding the wrong form would write to the wrong byte.
    int32_t RankAt;  // -1: no block takes the rank
    // clang-format off
  } cases[] = {
      {"autocalc", Cat({I16(6), {3, 0x31, 2, 0, 0, 0}, I32(90)}), ESM_NPC_FORM_AUTOCALC, 6, 90, 4},
      {"full", FullStats(), ESM_NPC_FORM_FULL, 7, 250, 46},
      {"neither", Fill(20), -1, 0, 0, -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded<CEsmNpc> loaded = LoadOne<CEsmNpc>(NpcRecord({Sub("NPDT", c.Block), Sub("FLAG", U32(0x10))}));
    ASSERT_NE(loaded.Record, nullptr);
    CEsmFile other;
    auto* pCopy = dynamic_cast<CEsmNpc*>(other.AllocNewRecord(MakeEsmType("NPC_")));
    ASSERT_NE(pCopy, nullptr);
    pCopy->Copy(loaded.Record);
    // Frees the source file before the copy is used, so a copy that still pointed into its source
    // could not pass by luck.
    loaded.File.reset();
    for (int32_t form : {ESM_NPC_FORM_FULL, ESM_NPC_FORM_AUTOCALC}) {
      // Exactly the source's form must be present. In the case without a form, Form is -1, which
      // equals neither constant, so both lookups must give null.
      EXPECT_EQ(pCopy->GetStatistics(form) != nullptr, form == c.Form) << form;
    }
    EXPECT_EQ(pCopy->GetLevel(), c.Level);
    EXPECT_EQ(pCopy->GetGold(), c.Gold);
    // Writes through the copied form: -2 is stored as the single byte 0xFE. With no form, the call
    // must leave the 20 bytes as they were.
    pCopy->SetRank(-2);
    const Bytes expected = c.RankAt < 0 ? c.Block : WithAt(c.Block, static_cast<size_t>(c.RankAt), {0xFE});
    EXPECT_EQ(BlockOf(*pCopy, "NPDT"), expected);
  }
}

// Covers the form that a new NPC makes for itself, not one read from a file. The copy must take
// over that form and then switch without touching the source.
TEST(NpcCopy, ANewNpcAndItsCopyAreAutocalculated) {
  CEsmFile file;
  CEsmNpc* pNpc = NewNpc(file);
  ASSERT_NE(pNpc, nullptr);
  ASSERT_NE(pNpc->GetStatistics(ESM_NPC_FORM_AUTOCALC), nullptr);
  EXPECT_EQ(pNpc->GetStatistics(ESM_NPC_FORM_FULL), nullptr);
  EXPECT_EQ(pNpc->GetStatistics(ESM_NPC_FORM_AUTOCALC)->GetSize(), 12);
  EXPECT_TRUE(pNpc->SetFieldValue(ESM_FIELD_LEVEL, "8"));
  EXPECT_TRUE(pNpc->SetFieldValue(ESM_FIELD_GOLD, "33"));
  // The six bytes between level and gold are still zero, so the two setters wrote only their own
  // values.
  EXPECT_EQ(BlockOf(*pNpc, "NPDT"), Cat({I16(8), Fill(6), I32(33)}));

  CEsmFile other;
  auto* pCopy = dynamic_cast<CEsmNpc*>(other.AllocNewRecord(MakeEsmType("NPC_")));
  ASSERT_NE(pCopy, nullptr);
  pCopy->Copy(pNpc);
  ASSERT_NE(pCopy->GetStatistics(ESM_NPC_FORM_AUTOCALC), nullptr);
  EXPECT_EQ(pCopy->GetStatistics(ESM_NPC_FORM_FULL), nullptr);
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_LEVEL), "8");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_AUTOCALC), "Yes");
  // The copy switches like its source: the shared values go along.
  pCopy->SetAutoCalc(false);
  // The old form must be gone from the copy, not just hidden behind the new one, since a full form
  // left beside it would answer first in any case.
  EXPECT_EQ(pCopy->GetStatistics(ESM_NPC_FORM_AUTOCALC), nullptr);
  EXPECT_EQ(pCopy->GetLevel(), 8);
  EXPECT_EQ(pCopy->GetGold(), 33);
  // The source keeps its own block.
  EXPECT_EQ(BlockOf(*pNpc, "NPDT"), Cat({I16(8), Fill(6), I32(33)}));
}

TEST(NpcFields, AFullFormReadFromAFileShowsEveryStatistic) {
  // In the flags 0x80000807, 0x1 is female, 0x2 essential, 0x4 respawn and 0x800 the gold blood.
  // Bit 0x10 is clear, so Autocalc reads "No". The top bit has no field in this test.
  const Bytes bytes = NpcRecord({Sub("NPDT", FullStats()), Sub("FLAG", U32(0x80000807)), Sub("SCRI", Text("s"))});
  Loaded<CEsmNpc> loaded = LoadOne<CEsmNpc>(bytes);
  ASSERT_NE(loaded.Record, nullptr);
  CEsmNpc& npc = *loaded.Record;
  const struct {
    int32_t Field;
    const char* Text;
    // clang-format off
  } fields[] = {
      {ESM_FIELD_LEVEL, "7"},        {ESM_FIELD_STRENGTH, "10"},     {ESM_FIELD_INTELLIGENCE, "11"},
      {ESM_FIELD_WILLPOWER, "12"},   {ESM_FIELD_AGILITY, "13"},      {ESM_FIELD_SPEED, "14"},
      {ESM_FIELD_ENDURANCE, "15"},   {ESM_FIELD_PERSONALITY, "16"},  {ESM_FIELD_LUCK, "17"},
      {ESM_FIELD_HEALTH, "100"},     {ESM_FIELD_MAGIC, "50"},        {ESM_FIELD_SPELLPTS, "40"},
      {ESM_FIELD_DISPOSITION, "60"}, {ESM_FIELD_RANK, "3"},          {ESM_FIELD_GOLD, "250"},
      {ESM_FIELD_AUTOCALC, "No"},    {ESM_FIELD_FEMALE, "Yes"},      {ESM_FIELD_ESSENTIAL, "Yes"},
      {ESM_FIELD_RESPAWN, "Yes"},    {ESM_FIELD_BLOOD, "Metal (Gold)"}, {ESM_FIELD_RACE, "Dark Elf"},
      {ESM_FIELD_CLASS, "Guard"},    {ESM_FIELD_FACTION, "Hlaalu"},  {ESM_FIELD_HEAD, "b_head_01"},
      {ESM_FIELD_HAIR, "b_hair_01"}, {ESM_FIELD_ANIMATION, "base_anim.nif"}, {ESM_FIELD_MODEL, ""},
      {ESM_FIELD_NAME, "Guard"},     {ESM_FIELD_SCRIPT, "s"},        {ESM_FIELD_SKILL, ""},
  };
  // clang-format on
  for (const auto& f : fields) {
    SCOPED_TRACE(f.Field);
    EXPECT_STREQ(npc.GetFieldString(f.Field), f.Text);
  }
  // The first and last skill, at bytes 10 and 36, check both ends of the range: 20 + 0 and 20 +
  // 26.
  EXPECT_EQ(npc.GetSkill(0), 20);
  EXPECT_EQ(npc.GetSkill(26), 46);
  EXPECT_EQ(npc.GetAttribute(7), 17);
  // The model is the animation: the item model field neither reads nor takes it.
  EXPECT_TRUE(npc.SetFieldValue(ESM_FIELD_MODEL, "other.nif"));
  EXPECT_STREQ(npc.GetAnimation(), "base_anim.nif");

  const std::vector<WrittenSub> written = WriteRecord(npc);
  ASSERT_EQ(written.size(), 11u);
  // Compares the whole block, so the bytes without a field must come through reading and writing
  // as well.
  EXPECT_EQ(written[8].Data, FullStats());

  // A copy in a fresh record answers the same and writes the same bytes.
  CEsmFile other;
  CEsmRecord* pCopy = other.AllocNewRecord(MakeEsmType("NPC_"));
  ASSERT_NE(pCopy, nullptr);
  pCopy->Copy(&npc);
  // The source goes away first, so the answers below can only come from the copy's own data.
  loaded.File.reset();
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_LEVEL), "7");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_STRENGTH), "10");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_GOLD), "250");
  const std::vector<WrittenSub> copied = WriteRecord(*pCopy);
  ASSERT_EQ(copied.size(), written.size());
  for (size_t i = 0; i < copied.size(); ++i) EXPECT_EQ(copied[i].Data, written[i].Data) << i;
}

// Numbers too large for their field are handled in two ways. Level, health, magic, spell points,
// disposition and rank keep the low bits, so 70000 becomes 70000 - 65536 = 4464 and disposition
// 300 becomes 44. Attributes are limited to 0..255 instead, so 300 gives 255 and -4 gives 0. Text
// without a number gives 0.
TEST(NpcFields, SettersKeepTheLowBitsOfTheirField) {
  Loaded<CEsmNpc> loaded = LoadOne<CEsmNpc>(NpcRecord({Sub("NPDT", Fill(52)), Sub("FLAG", U32(0))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmNpc& npc = *loaded.Record;
  const struct {
    int32_t Field;
    const char* Text;
    size_t Offset;
    Bytes Stored;
    // What the field reads back, which can differ from the text that was set: magic 65535 has the
    // bytes of -1 and is shown as "-1", because the value is signed.
    const char* Shown;
    // clang-format off
  } cases[] = {
      {ESM_FIELD_LEVEL, "70000", 0, I16(4464), "4464"},
      {ESM_FIELD_HEALTH, "-2", 38, I16(-2), "-2"},
      {ESM_FIELD_MAGIC, "65535", 40, I16(-1), "-1"},
      {ESM_FIELD_SPELLPTS, "abc", 42, I16(0), "0"},
      {ESM_FIELD_DISPOSITION, "300", 44, {44}, "44"},
      {ESM_FIELD_RANK, "-1", 46, {0xFF}, "-1"},
      {ESM_FIELD_GOLD, "-5", 48, I32(-5), "-5"},
      {ESM_FIELD_STRENGTH, "300", 2, {255}, "255"},
      {ESM_FIELD_LUCK, "-4", 9, {0}, "0"},
      {ESM_FIELD_SPEED, "", 6, {0}, "0"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    // Zeroes the block between cases, because they share one record. Without this, the bytes of
    // earlier cases would remain and the comparison with a single changed place would fail.
    npc.GetStatistics(ESM_NPC_FORM_FULL)->CreateNew();
    EXPECT_TRUE(npc.SetFieldValue(c.Field, c.Text));
    EXPECT_EQ(BlockOf(npc, "NPDT"), WithAt(Fill(52), c.Offset, c.Stored));
    EXPECT_STREQ(npc.GetFieldString(c.Field), c.Shown);
  }
}

// One field takes both a name and a value as "name = value". Names match in any case, spaces and
// tabs around them are dropped before "=", and attributes also answer to short names such as
// "Agi". A name without "=" sets 15.
TEST(NpcFields, AttributesAndSkillsByName) {
  const struct {
    int32_t Field;
    const char* Text;
    // Attribute n is at 2 + n and skill n at 10 + n: "Agi" is attribute 3, so byte 5, and "Long
    // Blade" is skill 5, so byte 15.
    size_t Offset;
    uint8_t Value;
    // clang-format off
  } cases[] = {
      {ESM_FIELD_ATTRIBUTE, "Agi = 300", 5, 255},
      {ESM_FIELD_ATTRIBUTE, "  Luc=-5", 9, 0},
      {ESM_FIELD_ATTRIBUTE, "Spd", 6, 15},
      {ESM_FIELD_ATTRIBUTE, "personality =42", 8, 42},
      {ESM_FIELD_SKILL, "Long Blade = 45", 15, 45},
      {ESM_FIELD_SKILL, "  block\t= 9  ", 10, 9},
      {ESM_FIELD_SKILL, "Speechcraft", 35, 15},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // A fresh record for each case, so that exactly one byte may differ from the zeroed block.
    Loaded<CEsmNpc> loaded = LoadOne<CEsmNpc>(NpcRecord({Sub("NPDT", Fill(52)), Sub("FLAG", U32(0))}));
    ASSERT_NE(loaded.Record, nullptr);
    EXPECT_TRUE(loaded.Record->SetFieldValue(c.Field, c.Text));
    EXPECT_EQ(BlockOf(*loaded.Record, "NPDT"), WithAt(Fill(52), c.Offset, {c.Value}));
  }
  // Names that are not skills or attributes change nothing; only the attribute
  // lookup reports.
  Loaded<CEsmNpc> loaded = LoadOne<CEsmNpc>(NpcRecord({Sub("NPDT", Fill(52)), Sub("FLAG", U32(0))}));
  ASSERT_NE(loaded.Record, nullptr);
  // The error handler is shared by all tests, so old errors are cleared before its last error can
  // say anything about the calls here.
  SystemErrorHandler.ClearErrors();
  EXPECT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_SKILL, "Juggling = 5"));
  EXPECT_EQ(SystemErrorHandler.GetLastError(), nullptr);
  EXPECT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_SKILL, "Long Blade =45"));
  // Without "=" the name is not trimmed.
  EXPECT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_SKILL, "Long Blade "));
  EXPECT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_ATTRIBUTE, "Charm = 5"));
  EXPECT_NE(SystemErrorHandler.GetLastError(), nullptr);
  SystemErrorHandler.ClearErrors();
  // The 45 shows that "Long Blade " with its trailing space was not found: a match without "="
  // would have replaced it with 15.
  EXPECT_EQ(BlockOf(*loaded.Record, "NPDT"), WithAt(Fill(52), 15, {45}));

  // Nothing at all while the Autocalc flag is set, even with a full form.
  Loaded<CEsmNpc> flagged = LoadOne<CEsmNpc>(NpcRecord({Sub("NPDT", Fill(52)), Sub("FLAG", U32(0x10))}));
  ASSERT_NE(flagged.Record, nullptr);
  EXPECT_TRUE(flagged.Record->SetFieldValue(ESM_FIELD_ATTRIBUTE, "Str = 5"));
  EXPECT_TRUE(flagged.Record->SetFieldValue(ESM_FIELD_SKILL, "Block = 5"));
  EXPECT_TRUE(flagged.Record->SetFieldValue(ESM_FIELD_LUCK, "5"));
  // The direct setter obeys the flag just like the fields do, so the check is not tied to setting
  // by name.
  flagged.Record->SetSkill("5", 1);
  EXPECT_EQ(BlockOf(*flagged.Record, "NPDT"), Fill(52));
  // Only the values that are not statistics still change.
  EXPECT_TRUE(flagged.Record->SetFieldValue(ESM_FIELD_HEALTH, "5"));
  // Health is stored even with the flag set. Of the values tried here, only attributes and skills
  // are closed to an autocalculated NPC.
  EXPECT_EQ(BlockOf(*flagged.Record, "NPDT"), WithAt(Fill(52), 38, I16(5)));
}

TEST(NpcFlags, FlagsAndBloodChangeOnlyTheirBits) {
  // The start value sets both blood bits, 0x400 and 0x800, as well as the top bit. The first step
  // must therefore clear one blood bit and not merely add the other: 0x80000C18 becomes
  // 0x80000418.
  Loaded<CEsmNpc> loaded = LoadOne<CEsmNpc>(NpcRecord({Sub("NPDT", Fill(12)), Sub("FLAG", U32(0x80000C18))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmNpc& npc = *loaded.Record;
  EXPECT_STREQ(npc.GetFieldString(ESM_FIELD_BLOOD), "");  // 0xC00 has no name
  const struct {
    int32_t Field;
    const char* Text;
    // The complete flags after the step. The steps build on each other in this order, so a wrong
    // bit in one of them shows in those that follow.
    uint32_t Flags;
    const char* Blood;
    // clang-format off
  } steps[] = {
      {ESM_FIELD_BLOOD, "white", 0x80000418, "Skeleton (White)"},
      {ESM_FIELD_BLOOD, "Metal (GOLD)", 0x80000818, "Metal (Gold)"},
      {ESM_FIELD_FEMALE, "yes", 0x80000819, "Metal (Gold)"},
      {ESM_FIELD_ESSENTIAL, "1", 0x8000081B, "Metal (Gold)"},
      {ESM_FIELD_RESPAWN, "TRUE", 0x8000081F, "Metal (Gold)"},
      {ESM_FIELD_FEMALE, "maybe", 0x8000081E, "Metal (Gold)"},
      // A name the blood names do not know keeps the blood; the lookup reports it.
      {ESM_FIELD_BLOOD, "green", 0x8000081E, "Metal (Gold)"},
      {ESM_FIELD_BLOOD, "", 0x8000081E, "Metal (Gold)"},
      {ESM_FIELD_BLOOD, "default", 0x8000001E, "Default (Red)"},
  };
  // clang-format on
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Text);
    SystemErrorHandler.ClearErrors();
    // True also for "green" and for the empty text, which change nothing. For a female value, text
    // that is not a known yes, such as "maybe", counts as no and clears the bit: 0x81F becomes
    // 0x81E in the low part.
    EXPECT_TRUE(npc.SetFieldValue(s.Field, s.Text));
    EXPECT_EQ(static_cast<uint32_t>(npc.GetFlags()), s.Flags);
    EXPECT_STREQ(npc.GetFieldString(ESM_FIELD_BLOOD), s.Blood);
    if (std::string(s.Text) == "green") {
      EXPECT_EQ(esmbytes::LastErrorText(), "Value for the string 'green' was not found!");
    }
  }
  SystemErrorHandler.ClearErrors();
  EXPECT_TRUE(npc.IsFemale() == false && npc.IsEssential() && npc.IsRespawn() && npc.IsAutoCalc());
  // The setter itself tells a name it took from one it did not.
  EXPECT_TRUE(npc.SetBlood("Skeleton"));
  EXPECT_FALSE(npc.SetBlood("Skeletons"));
  EXPECT_FALSE(npc.SetBlood(nullptr));
  SystemErrorHandler.ClearErrors();
  // Only the accepted call left a mark: 0x8000001E with 0x400 added.
  EXPECT_EQ(static_cast<uint32_t>(npc.GetFlags()), 0x8000041Eu);

  // Without FLAG everything reads "No" and the default blood; setting changes nothing.
  Loaded<CEsmNpc> bare = LoadOne<CEsmNpc>(NpcRecord({}));
  ASSERT_NE(bare.Record, nullptr);
  EXPECT_TRUE(bare.Record->SetFieldValue(ESM_FIELD_FEMALE, "yes"));
  EXPECT_TRUE(bare.Record->SetFieldValue(ESM_FIELD_BLOOD, "Gold"));
  EXPECT_FALSE(bare.Record->SetBlood("Gold"));
  EXPECT_STREQ(bare.Record->GetFieldString(ESM_FIELD_FEMALE), "No");
  EXPECT_STREQ(bare.Record->GetFieldString(ESM_FIELD_BLOOD), "Default (Red)");
  // Still the eight fixed subrecords: setting a flag does not create a missing FLAG.
  EXPECT_EQ(bare.Record->GetNumSubRecords(), 8);
}

// The name setters change a subrecord that exists and drop the value when there is none. The
// animation behaves otherwise: a text adds MODL when it is missing, and an empty or null text
// removes it.
TEST(NpcTexts, NameSettersNeverAddAndTheAnimationComesAndGoes) {
  CEsmFile file;
  CEsmNpc* pNpc = NewNpc(file);
  ASSERT_NE(pNpc, nullptr);
  for (int32_t field : {ESM_FIELD_RACE, ESM_FIELD_CLASS, ESM_FIELD_FACTION, ESM_FIELD_HEAD, ESM_FIELD_HAIR}) {
    EXPECT_TRUE(pNpc->SetFieldValue(field, "Value"));
    EXPECT_STREQ(pNpc->GetFieldString(field), "Value");
  }
  EXPECT_TRUE(pNpc->SetFieldValue(ESM_FIELD_ANIMATION, "anim.nif"));
  // A new NPC has no MODL, so the setter had to add one, and it goes to the end of the list.
  EXPECT_EQ(SubTypes(*pNpc).back(), "MODL");
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_ANIMATION), "anim.nif");
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_MODEL), "");
  EXPECT_TRUE(pNpc->IsUsed("ANIM.NIF"));
  EXPECT_TRUE(pNpc->SetFieldValue(ESM_FIELD_ANIMATION, ""));
  // Back to the ten subrecords of a new NPC: the empty text removed MODL instead of leaving an
  // empty one.
  EXPECT_EQ(pNpc->GetNumSubRecords(), 10);
  EXPECT_STREQ(pNpc->GetAnimation(), "");

  Loaded<CEsmNpc> bare =
      LoadOne<CEsmNpc>(Rec("NPC_", {Sub("NAME", Text("x")), Sub("MODL", Text("a")), Sub("MODL", Text("b"))}));
  ASSERT_NE(bare.Record, nullptr);
  // With two MODL subrecords the later one answers.
  EXPECT_STREQ(bare.Record->GetAnimation(), "b");
  EXPECT_TRUE(bare.Record->SetFieldValue(ESM_FIELD_RACE, "Nord"));
  EXPECT_STREQ(bare.Record->GetRace(), "");
  EXPECT_TRUE(bare.Record->SetFieldValue(ESM_FIELD_ANIMATION, nullptr));
  // Null removed both MODL subrecords, not just the one that answered, and the race set before it
  // left no RNAM behind.
  EXPECT_EQ(SubTypes(*bare.Record), (std::vector<std::string>{"NAME"}));
}

// Each set appends one entry and none replaces another, so the same spell given twice is stored
// twice. An item entry is a four-byte count followed by the ID in 32 bytes. Counts below 1 become
// 1, and IDs are cut to 32 characters.
TEST(NpcEntries, ItemsAndSpellsAreAddedAtTheEnd) {
  CEsmFile file;
  CEsmNpc* pNpc = NewNpc(file);
  ASSERT_NE(pNpc, nullptr);
  const struct {
    int32_t Field;
    // The text is split at "=" and the name trimmed only when there is one: "  gold_001 \t= 3"
    // gives the ID "gold_001" and count 3, while " spoon " keeps its spaces as part of the ID.
    const char* Text;
    const char* Type;
    Bytes Block;
    // clang-format off
  } cases[] = {
      {ESM_FIELD_ITEMEX, "  gold_001 \t= 3", "NPCO", Cat({I32(3), Padded("gold_001", 32)})},
      {ESM_FIELD_ITEMEX, "pick=0", "NPCO", Cat({I32(1), Padded("pick", 32)})},
      {ESM_FIELD_ITEMEX, "pick=-7", "NPCO", Cat({I32(1), Padded("pick", 32)})},
      {ESM_FIELD_ITEMEX, " spoon ", "NPCO", Cat({I32(1), Padded(" spoon ", 32)})},
      {ESM_FIELD_ITEM, "an_item_id_much_longer_than_thirty_two", "NPCO",
       Cat({I32(1), Padded("an_item_id_much_longer_than_thir", 32)})},
      {ESM_FIELD_SPELL, "fireball", "NPCS", Padded("fireball", 32)},
      {ESM_FIELD_SPELL, "fireball", "NPCS", Padded("fireball", 32)},
      {ESM_FIELD_SPELL, "a_spell_id_much_longer_than_thirty_two", "NPCS",
       Padded("a_spell_id_much_longer_than_thir", 32)},
  };
  // clang-format on
  int32_t count = pNpc->GetNumSubRecords();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_TRUE(pNpc->SetFieldValue(c.Field, c.Text));
    // The expected count grows with each case, which proves that exactly one subrecord was added,
    // so the last one is the entry to check.
    ASSERT_EQ(pNpc->GetNumSubRecords(), ++count);
    const CEsmSubRecord* pLast = pNpc->GetSubRecord(count - 1);
    EXPECT_EQ(SubTypes(*pNpc).back(), c.Type);
    EXPECT_EQ(Bytes(pLast->GetData(), pLast->GetData() + pLast->GetDataSize()), c.Block);
  }
  // The field only adds. It has no single item to show, so it reads as empty.
  EXPECT_STREQ(pNpc->GetFieldString(ESM_FIELD_ITEM), "");
  EXPECT_TRUE(pNpc->IsUsed("FIREBALL"));
  EXPECT_TRUE(pNpc->IsUsed("Gold_001"));
  // Uses match whole IDs: the beginning of "gold_001" is not enough.
  EXPECT_FALSE(pNpc->IsUsed("gold"));
  // A spell entry holds a whole ID of 32 characters: a longer ID is not the one it names.
  EXPECT_TRUE(pNpc->IsUsed("A_SPELL_ID_MUCH_LONGER_THAN_THIR"));
  EXPECT_FALSE(pNpc->IsUsed("a_spell_id_much_longer_than_thirty_two"));
  EXPECT_FALSE(pNpc->IsUsed("fireballs"));
}

// Between two NPCs, numbers compare by their difference, flags by 1 against 0 and the class with
// its case. Other fields, and records of another type, fall back to the general comparison of
// texts.
TEST(NpcCompare, OwnRulesOnlyAgainstAnotherNpc) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Rec("NPC_",
          {Sub("NAME", Text("a")), Sub("CNAM", Text("guard")), Sub("NPDT", FullStats()), Sub("FLAG", U32(0x1))}),
      Rec("NPC_", {Sub("NAME", Text("b")), Sub("CNAM", Text("Guard")), Sub("NPDT", Cat({I16(10), Fill(10)})),
                   Sub("FLAG", U32(0x10))}),
      Rec("CREA", {Sub("NAME", Text("c"))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 3);
  CEsmRecord* pA = file->GetRecord(0);
  CEsmRecord* pB = file->GetRecord(1);
  EXPECT_GT(pA->CompareFields(ESM_FIELD_CLASS, pB), 0);  // 'g' after 'G'
  // Level 7 against 10 gives -3. The results here are the plain differences, not only signs.
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_LEVEL, pB), -3);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_RANK, pB), 3);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_FEMALE, pB), 1);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_AUTOCALC, pB), -1);
  // Neither record has RNAM, and two missing races compare as equal.
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_RACE, pB), 0);
  // Gold has no rule of its own: "250" and "0" compare as texts.
  EXPECT_GT(pA->CompareFields(ESM_FIELD_GOLD, pB), 0);
  // Against a creature the class texts compare ignoring case.
  EXPECT_GT(pA->CompareFields(ESM_FIELD_CLASS, file->GetRecord(2)), 0);
  // The name field reads FNAM, which both records lack, so two empty texts are compared and not
  // the IDs "b" and "c".
  EXPECT_EQ(pB->CompareFields(ESM_FIELD_NAME, file->GetRecord(2)), 0);
}

// Only blocks of exactly 12 or 52 bytes count as statistics. The sizes include the direct
// neighbours of both, so a test for "at least" would be caught.
TEST(NpcBlocks, StatisticsOfAnyOtherSizeAreKeptButNotRead) {
  for (int32_t size : {0, 1, 2, 11, 13, 20, 51, 53, 60}) {
    SCOPED_TRACE(size);
    Bytes block;
    // The bytes are nonzero from the start, so reading a field from such a block would not give
    // the expected "0" by chance.
    for (int32_t i = 0; i < size; ++i) block.push_back(static_cast<uint8_t>(i + 1));
    const Bytes bytes = NpcRecord({Sub("NPDT", block), Sub("FLAG", U32(0))});
    Loaded<CEsmNpc> loaded = LoadOne<CEsmNpc>(bytes);
    ASSERT_NE(loaded.Record, nullptr);
    CEsmNpc& npc = *loaded.Record;
    for (int32_t field : {ESM_FIELD_LEVEL, ESM_FIELD_GOLD, ESM_FIELD_STRENGTH, ESM_FIELD_HEALTH}) {
      EXPECT_STREQ(npc.GetFieldString(field), "0");
      // The setter reports true as usual, but the comparison of the block below shows that the 9
      // went nowhere.
      EXPECT_TRUE(npc.SetFieldValue(field, "9"));
    }
    npc.SetSkill("9", 0);
    EXPECT_EQ(npc.GetStatistics(ESM_NPC_FORM_FULL), nullptr);
    EXPECT_EQ(npc.GetStatistics(ESM_NPC_FORM_AUTOCALC), nullptr);
    const std::vector<WrittenSub> written = WriteRecord(npc);
    ASSERT_EQ(written.size(), 10u);
    EXPECT_EQ(written[8].Data, block);
  }
}

// First each block type gets its defaults from CreateNew. Then blocks of odd sizes are read from a
// file and must be written back unchanged.
TEST(NpcBlocks, AIBlocksKeepTheirBytesAndNewOnesTheirDefaults) {
  const struct {
    const char* Type;
    // The default content. The packages are not all zeros: each ends in a mark of 1, at byte 32 of
    // AI_A, 46 of AI_E, 12 of AI_T and 13 of AI_W.
    Bytes New;
    // clang-format off
  } blocks[] = {
      {"AIDT", Fill(12)},
      {"AI_A", WithAt(Fill(33), 32, {1})},
      {"AI_E", Cat({U32(0x7F7FFFFF), U32(0x7F7FFFFF), U32(0x7F7FFFFF), Fill(34), I16(1)})},
      {"AI_T", WithAt(Fill(16), 12, I32(1))},
      {"AI_W", WithAt(Fill(14), 13, {1})},
      {"NPCS", Fill(32)},
      {"DODT", Fill(24)},
      {"NPDT", Fill(52)},  // a statistics block of no form's size becomes the full form
  };
  // clang-format on
  CEsmFile file;
  CEsmNpc* pNpc = NewNpc(file);
  ASSERT_NE(pNpc, nullptr);
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.Type);
    CEsmSubRecord* pBlock = pNpc->AddNewSubRecord(MakeEsmType(b.Type), 0);
    ASSERT_NE(pBlock, nullptr);
    // Compares the actual class of the object: the NPC must supply a class of its own for the
    // block, not the plain base class.
    EXPECT_NE(esmbytes::KindOf(pBlock), typeid(CEsmSubRecord));
    pBlock->CreateNew();
    EXPECT_EQ(Bytes(pBlock->GetData(), pBlock->GetData() + pBlock->GetDataSize()), b.New);
  }

  // Blocks of any size from a file are written back as read; an activate package
  // uses the ID at its start, cut at the block's end.
  const Bytes shortActivate = esmbytes::Str("ab_cd");
  // This block has five bytes more than the 33 of a normal one. The ID is still read from its
  // start, and the extra bytes must be written back.
  const Bytes longActivate = Cat({Padded("door_01", 32), {1, 2, 3, 4, 5}});
  const Bytes bytes = Rec("NPC_", {Sub("NAME", Text("n")), Sub("AIDT", Fill(3)), Sub("AI_A", shortActivate),
                                   Sub("AI_A", longActivate), Sub("AI_E", Fill(50)), Sub("AI_T", {}),
                                   Sub("AI_W", Fill(2)), Sub("NPCS", esmbytes::Str("frost")), Sub("DODT", F32(1.5f)),
                                   Sub("DNAM", Text("Balmora")), Sub("CNDT", Text("Vivec")), Sub("XSCL", F32(1.1f))});
  Loaded<CEsmNpc> loaded = LoadOne<CEsmNpc>(bytes);
  ASSERT_NE(loaded.Record, nullptr);
  CEsmNpc& npc = *loaded.Record;
  for (const char* id : {"AB_CD", "door_01", "Frost", "balmora", "VIVEC"}) EXPECT_TRUE(npc.IsUsed(id)) << id;
  // Neither part of an ID nor a longer one counts as a use. The NPC's own ID "n" is no use either.
  for (const char* id : {"ab_c", "door_0", "frost_", "n"}) EXPECT_FALSE(npc.IsUsed(id)) << id;
  // The AI data is found although it has 3 bytes instead of 12.
  EXPECT_NE(npc.GetAIData(), nullptr);
  // The comparison takes in the record header with its size, so the size is set from the
  // subrecords before writing.
  npc.SetSize(npc.CalculateSize());
  EXPECT_TRUE(esmbytes::SameBytes(esmbytes::WriteRecord(npc), bytes));
}

}  // namespace
