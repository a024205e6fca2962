// The creature record: type and level in its statistics block, flags and the
// movement word they make, the sound subrecord, and its shared entries.
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"

using namespace itemkit;

namespace {

// Null when the record is not a CEsmCreature; the callers check for it.
CEsmCreature* NewCreature(CEsmFile& file) { return dynamic_cast<CEsmCreature*>(NewRecord(file, "CREA")); }

// Type, level and 88 more bytes make the 96 of a full statistics block. The tail counts from 1 to
// 88, so each byte is different and nonzero, and a shifted or cleared byte is noticed.
Bytes CreatureStats(int32_t type, int32_t level) {
  Bytes tail;
  for (int32_t i = 0; i < 88; ++i) tail.push_back(static_cast<uint8_t>(i + 1));
  return Cat({I32(type), I32(level), tail});
}

TEST(CreatureNew, WalksAndWritesItsDefaults) {
  CEsmFile file;
  CEsmCreature* pCreature = NewCreature(file);
  ASSERT_NE(pCreature, nullptr);
  const std::vector<WrittenSub> written = WriteRecord(*pCreature);
  EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "FNAM", "MODL", "NPDT", "FLAG", "AIDT"}));
  ASSERT_EQ(written.size(), 6u);
  EXPECT_EQ(written[3].Data, Fill(96));
  // 0x48 is the walking bit 0x40 together with 0x08, the bit that the text "None" sets. Walking is
  // what the movement field shows.
  EXPECT_EQ(written[4].Data, I32(0x48));
  EXPECT_EQ(written[5].Data, Fill(12));
  // The field texts that follow from those blocks: type 0 is "Creature", level 0 is "0", and a
  // sound without a CNAM is empty.
  const struct {
    int32_t Field;
    const char* Text;
    // clang-format off
  } fields[] = {
      {ESM_FIELD_TYPE, "Creature"}, {ESM_FIELD_LEVEL, "0"},         {ESM_FIELD_MOVEMENT, "Walks"},
      {ESM_FIELD_BIPED, "No"},      {ESM_FIELD_ITEMTYPE, "Creature"}, {ESM_FIELD_SOUND, ""},
  };
  // clang-format on
  for (const auto& f : fields) {
    SCOPED_TRACE(f.Field);
    EXPECT_STREQ(pCreature->GetFieldString(f.Field), f.Text);
  }
}

// The texts set these bits: Biped 0x01, None 0x08, Swims 0x10, Flies 0x20, Walks 0x40. Setting one
// does not clear the others, so the field may show another movement afterwards: "swims" on 0x48
// gives 0x58, which still reads "Walks". With 0x30 "Swims" wins over "Flies", and with 0x09
// "Biped" wins over "None".
TEST(CreatureFlags, MovementIsReadInAFixedOrderAndOnlySet) {
  const struct {
    uint32_t Before;
    const char* Text;
    uint32_t After;
    const char* Movement;
    // clang-format off
  } cases[] = {
      {0x48, "swims", 0x58, "Walks"},   {0x00, "swims", 0x10, "Swims"},    {0x00, "None", 0x08, "None"},
      {0x01, "None", 0x09, "Biped"},    {0x30, "Flies", 0x30, "Swims"},    {0x00, "FLIES", 0x20, "Flies"},
      {0x00, "BIPED", 0x01, "Biped"},   {0x00, "runs", 0x00, "None"},      {0x88, "walks", 0xC8, "Walks"},
      {0xFFFFFF00, "", 0xFFFFFF00, "None"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " on " + std::to_string(c.Before));
    Loaded<CEsmCreature> loaded = LoadOne<CEsmCreature>(
        Rec("CREA", {Sub("NAME", Text("c")), Sub("NPDT", CreatureStats(0, 1)), Sub("FLAG", U32(c.Before))}));
    ASSERT_NE(loaded.Record, nullptr);
    // Succeeds for unknown and empty texts as well; "runs" leaves the word at 0x00, which reads as
    // "None".
    EXPECT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_MOVEMENT, c.Text));
    // The cast lets words with the top bit set, such as 0xFFFFFF00, be compared as unsigned
    // values.
    EXPECT_EQ(static_cast<uint32_t>(loaded.Record->GetFlags()), c.After);
    EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_MOVEMENT), c.Movement);
  }
}

TEST(CreatureFlags, FlagFieldsChangeOnlyTheirBits) {
  Loaded<CEsmCreature> loaded = LoadOne<CEsmCreature>(
      Rec("CREA", {Sub("NAME", Text("c")), Sub("NPDT", CreatureStats(0, 1)), Sub("FLAG", U32(0x80000008))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmCreature& creature = *loaded.Record;
  const struct {
    int32_t Field;
    const char* Text;
    // The word after each step, which starts from the step before. Biped adds 1, respawn 2, weapon
    // and shield 4 and essential 0x80, so 0x80000008 grows to 0x8000008F. Clearing biped then
    // gives 0x8000008E, and the unknown word "what" clears essential, giving 0x8000000E.
    uint32_t Flags;
    const char* Shown;
    // clang-format off
  } steps[] = {
      {ESM_FIELD_BIPED, "yes", 0x80000009, "Yes"},      {ESM_FIELD_RESPAWN, "1", 0x8000000B, "Yes"},
      {ESM_FIELD_WEAPSHIELD, "TRUE", 0x8000000F, "Yes"}, {ESM_FIELD_ESSENTIAL, "yes", 0x8000008F, "Yes"},
      {ESM_FIELD_BIPED, "no", 0x8000008E, "No"},        {ESM_FIELD_ESSENTIAL, "what", 0x8000000E, "No"},
  };
  // clang-format on
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Field);
    EXPECT_TRUE(creature.SetFieldValue(s.Field, s.Text));
    EXPECT_EQ(static_cast<uint32_t>(creature.GetFlags()), s.Flags);
    EXPECT_STREQ(creature.GetFieldString(s.Field), s.Shown);
  }
  EXPECT_TRUE(creature.IsRespawn() && creature.IsWeapShield() && !creature.IsBiped() && !creature.IsEssential());
  // The other bits are written back as read.
  EXPECT_EQ(WriteRecord(creature)[2].Data, U32(0x8000000E));
}

TEST(CreatureStats, TypeAndLevelKeepTheRestOfTheBlock) {
  // Type 4 is one past the last known type, 3 for "Humanoid", so it reads as "Unknown".
  const Bytes stats = CreatureStats(4, 9);
  Loaded<CEsmCreature> loaded =
      LoadOne<CEsmCreature>(Rec("CREA", {Sub("NAME", Text("c")), Sub("NPDT", stats), Sub("FLAG", U32(0))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmCreature& creature = *loaded.Record;
  EXPECT_STREQ(creature.GetFieldString(ESM_FIELD_TYPE), "Unknown");
  EXPECT_STREQ(creature.GetFieldString(ESM_FIELD_LEVEL), "9");
  // An unknown name is accepted without an error but does not select a type, so the field still
  // reads "Unknown".
  EXPECT_TRUE(creature.SetFieldValue(ESM_FIELD_TYPE, "dragon"));
  EXPECT_STREQ(creature.GetFieldString(ESM_FIELD_TYPE), "Unknown");
  EXPECT_TRUE(creature.SetFieldValue(ESM_FIELD_TYPE, "undead"));
  // Text that is no number sets the level to 0 in place of the 9 read from the file.
  EXPECT_TRUE(creature.SetFieldValue(ESM_FIELD_LEVEL, "abc"));
  Bytes expected = stats;
  // Replaces just type and level, the first 8 bytes; the 88 behind them must be as read. The
  // temporary block lives until the end of the full expression, so its iterator is valid during
  // the copy.
  std::copy_n(Cat({I32(2), I32(0)}).begin(), 8, expected.begin());
  EXPECT_EQ(BlockOf(creature, "NPDT"), expected);
  // Type numbers outside 0 to 3 are ignored, on either side of the range, so the type stays at 2,
  // "Undead".
  creature.SetCreatureType(4);
  creature.SetCreatureType(-1);
  EXPECT_STREQ(creature.GetCreatureType(), "Undead");
  creature.SetLevel(-3);
  EXPECT_EQ(creature.GetLevel(), -3);
  EXPECT_EQ(FindCreatureType("HUMANOID"), 3);
  // The whole name must match, though in any case; otherwise the result is -1.
  EXPECT_EQ(FindCreatureType("Human"), -1);
}

TEST(CreatureStats, BlocksOfAnySizeAreReadWithinTheirBounds) {
  const struct {
    // A value counts only if all four of its bytes are there. The block {1, 0} is therefore
    // "Unknown" and not "Daedra", and six bytes give type 3 but level 0, though a 5 begins at
    // offset 4. A missing type is not taken as type 0, which would read "Creature".
    Bytes Block;
    const char* Type;
    const char* Level;
    // clang-format off
  } cases[] = {
      {{}, "Unknown", "0"},
      {{1, 0}, "Unknown", "0"},
      {I32(1), "Daedra", "0"},
      {Cat({I32(3), I16(5)}), "Humanoid", "0"},
      {Cat({I32(2), I32(5)}), "Undead", "5"},
      {Cat({I32(1), I32(6), Fill(100, 7)}), "Daedra", "6"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Block.size());
    Loaded<CEsmCreature> loaded = LoadOne<CEsmCreature>(Rec("CREA", {Sub("NAME", Text("c")), Sub("NPDT", c.Block)}));
    ASSERT_NE(loaded.Record, nullptr);
    CEsmCreature& creature = *loaded.Record;
    EXPECT_STREQ(creature.GetFieldString(ESM_FIELD_TYPE), c.Type);
    EXPECT_STREQ(creature.GetFieldString(ESM_FIELD_LEVEL), c.Level);
    EXPECT_TRUE(creature.SetFieldValue(ESM_FIELD_LEVEL, "77"));
    EXPECT_TRUE(creature.SetFieldValue(ESM_FIELD_TYPE, "Creature"));
    const std::vector<WrittenSub> written = WriteRecord(creature);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].Data.size(), c.Block.size());
    // The level occupies bytes 4 to 7, so 77 is kept only by blocks of at least 8 bytes. Shorter
    // ones accept the call and do not grow.
    EXPECT_STREQ(creature.GetFieldString(ESM_FIELD_LEVEL), c.Block.size() >= 8 ? "77" : "0");
  }
}

TEST(CreatureSound, IsAddedWhenMissingAndRemovedByAnEmptyText) {
  CEsmFile file;
  CEsmCreature* pCreature = NewCreature(file);
  ASSERT_NE(pCreature, nullptr);
  EXPECT_TRUE(pCreature->SetFieldValue(ESM_FIELD_SOUND, "rat"));
  // A new creature has no CNAM; the first sound text adds one at the end of the list.
  EXPECT_EQ(SubTypes(*pCreature).back(), "CNAM");
  EXPECT_TRUE(pCreature->SetFieldValue(ESM_FIELD_SOUND, "Rat Moan"));
  // Six default subrecords and one sound: the second text replaced the first and did not add
  // another CNAM.
  EXPECT_EQ(pCreature->GetNumSubRecords(), 7);
  EXPECT_STREQ(pCreature->GetFieldString(ESM_FIELD_SOUND), "Rat Moan");
  EXPECT_TRUE(pCreature->IsUsed("rat moan"));

  Loaded<CEsmCreature> loaded = LoadOne<CEsmCreature>(Rec(
      "CREA", {Sub("NAME", Text("c")), Sub("CNAM", Text("a")), Sub("MODL", Text("c.nif")), Sub("CNAM", Text("b"))}));
  ASSERT_NE(loaded.Record, nullptr);
  // With two CNAM subrecords in the record, the later one gives the sound.
  EXPECT_STREQ(loaded.Record->GetSound(), "b");
  EXPECT_STREQ(loaded.Record->GetFieldString(ESM_FIELD_MODEL), "c.nif");
  // An empty text removes both CNAM subrecords and not only the one in use; otherwise "a" would
  // remain and become the sound.
  EXPECT_TRUE(loaded.Record->SetFieldValue(ESM_FIELD_SOUND, ""));
  EXPECT_EQ(SubTypes(*loaded.Record), (std::vector<std::string>{"NAME", "MODL"}));
  EXPECT_STREQ(loaded.Record->GetSound(), "");
}

TEST(CreatureCompare, OwnRulesOnlyAgainstAnotherCreature) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Rec("CREA", {Sub("NAME", Text("a")), Sub("NPDT", CreatureStats(1, 10)), Sub("FLAG", U32(0x41)),
                   Sub("CNAM", Text("Wolf"))}),
      Rec("CREA", {Sub("NAME", Text("b")), Sub("NPDT", CreatureStats(2, 4)), Sub("FLAG", U32(0x10)),
                   Sub("CNAM", Text("WOLF"))}),
      Rec("NPC_", {Sub("NAME", Text("n")), Sub("NPDT", Cat({I16(3), Fill(10)}))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 3);
  CEsmRecord* pA = file->GetRecord(0);
  CEsmRecord* pB = file->GetRecord(1);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_SOUND, pB), 0);
  // The levels are numbers between two creatures, and the result is their difference, 10 - 4.
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_LEVEL, pB), 6);
  EXPECT_LT(pA->CompareFields(ESM_FIELD_TYPE, pB), 0);      // "Daedra" before "Undead"
  EXPECT_GT(pA->CompareFields(ESM_FIELD_MOVEMENT, pB), 0);  // "Walks" after "Swims"
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_BIPED, pB), 1);
  // Neither flag word has the respawn bit, so the records are equal although the words 0x41 and
  // 0x10 differ.
  EXPECT_EQ(pB->CompareFields(ESM_FIELD_RESPAWN, pA), 0);
  // Against an NPC the levels compare as texts: "10" before "3".
  EXPECT_LT(pA->CompareFields(ESM_FIELD_LEVEL, file->GetRecord(2)), 0);
}

TEST(CreatureEntries, SharedEntriesAreUsedAndWrittenBackAsRead) {
  const Bytes bytes =
      Rec("CREA", {Sub("NAME", Text("c")), Sub("FNAM", Text("Cat")), Sub("MODL", Text("c.nif")),
                   Sub("NPDT", CreatureStats(0, 2)), Sub("FLAG", U32(0x48)), Sub("SCRI", Text("catScript")),
                   Sub("NPCO", Cat({I32(2), Padded("meat", 32)})), Sub("NPCS", Padded("bite", 32)),
                   Sub("AIDT", Fill(12)), Sub("AI_W", Fill(14)), Sub("XSCL", F32(1.5f)), Sub("CNAM", Text("cat"))});
  Loaded<CEsmCreature> loaded = LoadOne<CEsmCreature>(bytes);
  ASSERT_NE(loaded.Record, nullptr);
  CEsmCreature& creature = *loaded.Record;
  // One ID from each source: the inventory entry, the spell, the script, the model and the sound,
  // matched without regard to case.
  for (const char* id : {"MEAT", "Bite", "catscript", "C.NIF", "Cat"}) EXPECT_TRUE(creature.IsUsed(id)) << id;
  // The creature's own ID is not a use of itself.
  EXPECT_FALSE(creature.IsUsed("c"));
  EXPECT_NE(creature.GetAIData(), nullptr);
  // The NPC's AI package classes are not a creature's: its packages stay raw blocks
  // (that name their values).
  EXPECT_EQ(dynamic_cast<CEsmSubAI_W*>(creature.GetSubRecord(9)), nullptr);
  // Counting from NAME at 0, the AI_W entry is at index 9, right behind AIDT.
  EXPECT_EQ(creature.GetSubRecord(9)->GetSubKind(), EsmSubKind::Raw);
  // The size is worked out again from the subrecords before writing; the result, header included,
  // must still equal the bytes read.
  creature.SetSize(creature.CalculateSize());
  EXPECT_TRUE(esmbytes::SameBytes(esmbytes::WriteRecord(creature), bytes));

  CEsmFile other;
  CEsmRecord* pCopy = other.AllocNewRecord(MakeEsmType("CREA"));
  ASSERT_NE(pCopy, nullptr);
  pCopy->Copy(&creature);
  // Destroys the file the creature came from, so the reference to it must not be used from here
  // on. The copy has to answer from its own subrecords and still write the same bytes.
  loaded.File.reset();
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_LEVEL), "2");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_SOUND), "cat");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_MOVEMENT), "Walks");
  EXPECT_TRUE(esmbytes::SameBytes(esmbytes::WriteRecord(*pCopy), bytes));
}

}  // namespace
