// The class, race and faction records: their new forms byte for byte, the name,
// playable and description fields, the faction's rank names, and data blocks of
// the wrong size.
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"
#include "support/ErrorHandler.h"

using namespace itemkit;

namespace {

// Appends the I32 bytes of each value in turn, so n values give a block of 4n bytes and the value
// at index i starts at offset 4i. The offsets used further down rest on this.
Bytes Longs(std::initializer_list<int32_t> values) {
  Bytes out;
  for (int32_t value : values) {
    const Bytes bytes = I32(value);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// Appends the whole part count times, so the result is count times its size; a count of zero or
// less gives an empty block.
Bytes Repeat(const Bytes& part, int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Takes the block by value, so the caller's constant keeps its bytes and only the returned copy is
// patched. The size stays as it was. The patch must end within the block: std::copy does not
// check, and offset plus patch size past the end would write outside the vector.
Bytes WithAt(Bytes block, size_t offset, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
  return block;
}

// Fifteen longs, 60 bytes. Two attributes lie at offsets 0 and 4, the specialization at 8, ten
// skills from 12 to 51 and the playable flag word at 52. Skill i is at 12 + 4i, so skill 1 is the
// 5 at offset 16 and skill 9 is the 9 at offset 48.
const Bytes kNewClassData = Longs({0, 1, 0, 0, 5, 1, 6, 2, 7, 3, 8, 4, 9, 0, 0});
// 56 bytes of longs, 64 bytes from sixteen 30s, 16 bytes from four floats and a last long: 56 + 64
// + 16 + 4 = 140. That last long, at offset 136, is the flag word with the playable bit.
const Bytes kNewRaceData =
    Cat({Longs({0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}), Repeat(I32(30), 16), Repeat(F32(1.0f), 4), I32(0)});
// 8 bytes, 200 filled bytes and 32 bytes of longs make 240. The -1 is the one negative long, at
// offset 232.
const Bytes kNewFactionData = Cat({Longs({0, 1}), Fill(200), Longs({0, 1, 2, 3, 4, 5, -1, 0})});

// ---- new records ----

TEST(CharacterRecordsNew, WriteTheirSubrecordsInOrderWithTheDefaultBlocks) {
  const struct {
    const char* Type;
    const char* ItemType;
    // The expected order of the subrecords, repeats included. It differs by type: a class writes
    // DESC before its data block, a race writes it after.
    std::vector<std::string> Subs;
    const char* DataType;
    Bytes Data;
    // clang-format off
  } cases[] = {
      {"CLAS", "Class", {"NAME", "FNAM", "DESC", "CLDT"}, "CLDT", kNewClassData},
      {"RACE", "Race", {"NAME", "FNAM", "RADT", "DESC"}, "RADT", kNewRaceData},
      {"FACT",
       "Faction",
       {"NAME", "FNAM", "RNAM", "RNAM", "RNAM", "RNAM", "RNAM", "RNAM", "RNAM", "RNAM", "RNAM", "RNAM", "FADT"},
       "FADT",
       kNewFactionData},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    CEsmFile file;
    CEsmRecord* pRecord = NewRecord(file, c.Type);
    // A fatal check leaves the whole test, not just this round of the loop, so the types after a
    // failing one are not tried.
    ASSERT_NE(pRecord, nullptr);
    const std::vector<WrittenSub> written = WriteRecord(*pRecord);
    EXPECT_EQ(Types(written), c.Subs);
    // Three kinds of subrecord are told apart here: the data block must match the constant, a rank
    // name is a field of 32 zero bytes, and the remaining texts hold just their terminating zero.
    for (const WrittenSub& sub : written) {
      if (sub.Type == c.DataType) {
        EXPECT_TRUE(esmbytes::SameBytes(sub.Data, c.Data));
      } else if (sub.Type == "RNAM") {
        EXPECT_EQ(sub.Data, Fill(32));
      } else {
        EXPECT_EQ(sub.Data, Fill(1)) << sub.Type;  // an empty text
      }
    }
    EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_ITEMTYPE), c.ItemType);
    EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_NAME), "");
    // The same class type is expected of all three records, so it cannot tell a class from a race
    // or a faction; the tests use dynamic_cast or the record type for that.
    EXPECT_EQ(pRecord->GetClassType(), ESM_CLASSTYPE_RECORD);
  }
}

TEST(CharacterRecordsNew, NamedAccessorsReadTheDefaults) {
  CEsmFile file;
  auto* pClass = dynamic_cast<CEsmClass*>(NewRecord(file, "CLAS"));
  auto* pRace = dynamic_cast<CEsmRace*>(NewRecord(file, "RACE"));
  auto* pFaction = dynamic_cast<CEsmFaction*>(NewRecord(file, "FACT"));
  // One check for the three casts, since a null from a failed dynamic_cast would be dereferenced
  // further down.
  ASSERT_TRUE(pClass != nullptr && pRace != nullptr && pFaction != nullptr);
  EXPECT_EQ(pClass->GetAttribute(1), 1);
  EXPECT_EQ(pClass->GetSpecialization(), 0);
  EXPECT_EQ(pClass->GetSkill(1), 5);
  EXPECT_EQ(pClass->GetSkill(9), 9);
  // Skill 10 would lie at 12 + 40 = 52, which is the flag word and is zero in a new class. This
  // read alone therefore does not prove the bounds check; the SetSkill call with 99 below does.
  EXPECT_EQ(pClass->GetSkill(10), 0);
  EXPECT_EQ(pClass->GetAttribute(-1), 0);
  EXPECT_FALSE(pClass->IsPlayable());
  EXPECT_FALSE(pRace->IsPlayable());
  // A new faction already carries a full set of empty rank names, so the count is at its limit
  // before a name is set.
  EXPECT_EQ(pFaction->GetNumRanks(), ESM_FACTION_RANKS);
  EXPECT_STREQ(pFaction->GetRankName(9), "");

  pClass->SetAttribute(0, 6);
  pClass->SetSpecialization(2);
  pClass->SetSkill(9, 26);
  pClass->SetSkill(10, 99);  // outside the array: nothing
  pClass->SetPlayable(true);
  // Patches the default block at the offsets of attribute 0, the specialization, skill 9 (12 + 36
  // = 48) and the flag word. Had SetSkill(10, 99) reached offset 52, the word would hold 99 and
  // not 1, as SetPlayable sets a single bit. The comparison covers the whole block, so a stray
  // write elsewhere shows as well.
  Bytes expected = WithAt(kNewClassData, 0, I32(6));
  expected = WithAt(expected, 8, I32(2));
  expected = WithAt(expected, 48, I32(26));
  expected = WithAt(expected, 52, I32(1));
  EXPECT_TRUE(esmbytes::SameBytes(BlockOf(*pClass, "CLDT"), expected));
  pRace->SetPlayable(true);
  EXPECT_TRUE(esmbytes::SameBytes(BlockOf(*pRace, "RADT"), WithAt(kNewRaceData, 136, I32(1))));
}

// ---- name, playable, description ----

TEST(CharacterRecordsFields, NameIsSetAndComparedIgnoringCaseAgainstTheSameType) {
  for (const char* type : {"CLAS", "RACE", "FACT"}) {
    SCOPED_TRACE(type);
    CEsmFile file;
    CEsmRecord* pFirst = NewRecord(file, type);
    CEsmRecord* pSecond = NewRecord(file, type);
    CEsmRecord* pWeapon = NewRecord(file, "WEAP");
    ASSERT_TRUE(pFirst != nullptr && pSecond != nullptr && pWeapon != nullptr);
    EXPECT_TRUE(pFirst->SetFieldValue(ESM_FIELD_NAME, "Warrior"));
    EXPECT_TRUE(pSecond->SetFieldValue(ESM_FIELD_NAME, "WARRIOR"));
    EXPECT_STREQ(pFirst->GetFieldString(ESM_FIELD_NAME), "Warrior");
    // Index 1 is FNAM, after NAME. The name field is thus the displayed name and not the record's
    // ID, and it is stored with the case it was given.
    EXPECT_EQ(WriteRecord(*pFirst)[1].Data, Text("Warrior"));
    EXPECT_EQ(pFirst->CompareFields(ESM_FIELD_NAME, pSecond), 0);
    ASSERT_TRUE(pSecond->SetFieldValue(ESM_FIELD_NAME, "Archer"));
    // Compared in both directions, as sorting needs the sign to flip when the two records change
    // places.
    EXPECT_GT(pFirst->CompareFields(ESM_FIELD_NAME, pSecond), 0);
    EXPECT_LT(pSecond->CompareFields(ESM_FIELD_NAME, pFirst), 0);
    // Against a weapon the base compares the two field texts ("Warrior" before
    // "Zz"); the record's own rule would have taken the weapon's name as "".
    ASSERT_TRUE(pWeapon->SetFieldValue(ESM_FIELD_NAME, "Zz"));
    EXPECT_LT(pFirst->CompareFields(ESM_FIELD_NAME, pWeapon), 0);
  }
}

TEST(CharacterRecordsFields, PlayableChangesOnlyBitZeroOfTheFlagWord) {
  const struct {
    const char* Type;
    const char* DataType;
    size_t Size;
    size_t Offset;
  } cases[] = {{"CLAS", "CLDT", 60, 52}, {"RACE", "RADT", 140, 136}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    // The filler 0x11 has bit zero set while the flag word has it clear, so a getter reading the
    // wrong offset would answer "Yes". The other bits set in the word must survive both setter
    // calls.
    const Bytes block = WithAt(Fill(c.Size, 0x11), c.Offset, U32(0x80000F00));
    // Three records of one type: a flag word with other bits set, a block of zeros, and no data
    // block at all. The second and third are the partners for the comparisons.
    std::unique_ptr<CEsmFile> file = LoadFile(Cat({Rec(c.Type, {Sub("NAME", Text("a")), Sub(c.DataType, block)}),
                                                   Rec(c.Type, {Sub("NAME", Text("b")), Sub(c.DataType, Fill(c.Size))}),
                                                   Rec(c.Type, {Sub("NAME", Text("c"))})}));
    ASSERT_EQ(file->GetNumRecords(), 3);
    CEsmRecord* pRecord = file->GetRecord(0);
    CEsmRecord* pOther = file->GetRecord(1);
    CEsmRecord* pMissing = file->GetRecord(2);
    EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_PLAYABLE), "No");
    EXPECT_TRUE(pRecord->SetFieldValue(ESM_FIELD_PLAYABLE, "YES"));
    EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_PLAYABLE), "Yes");
    EXPECT_EQ(BlockOf(*pRecord, c.DataType), WithAt(block, c.Offset, U32(0x80000F01)));
    // The two playable bits are compared as 1 and 0. The other bits of the flag word play no part,
    // and a record without a block counts as 0, hence -1 in the next check.
    EXPECT_EQ(pRecord->CompareFields(ESM_FIELD_PLAYABLE, pOther), 1);
    EXPECT_EQ(pMissing->CompareFields(ESM_FIELD_PLAYABLE, pRecord), -1);
    // Text that is not a recognized "yes" counts as no and is not an error: the call succeeds, bit
    // zero is cleared and the block is back to its first bytes.
    EXPECT_TRUE(pRecord->SetFieldValue(ESM_FIELD_PLAYABLE, "maybe"));
    EXPECT_EQ(BlockOf(*pRecord, c.DataType), block);
    // Without a data block: "No", and setting stores nothing but succeeds.
    EXPECT_STREQ(pMissing->GetFieldString(ESM_FIELD_PLAYABLE), "No");
    EXPECT_TRUE(pMissing->SetFieldValue(ESM_FIELD_PLAYABLE, "true"));
    EXPECT_STREQ(pMissing->GetFieldString(ESM_FIELD_PLAYABLE), "No");
    EXPECT_EQ(pMissing->GetNumSubRecords(), 1);
  }
}

TEST(CharacterRecordsFields, DescriptionIsSetButGivesNoFieldText) {
  for (const char* type : {"CLAS", "RACE"}) {
    SCOPED_TRACE(type);
    const Bytes bytes = Rec(type, {Sub("NAME", Text("n")), Sub("FNAM", Text("Name")), Sub("DESC", Text("old"))});
    std::unique_ptr<CEsmFile> file = LoadFile(Cat({bytes, Rec(type, {Sub("NAME", Text("bare"))})}));
    ASSERT_EQ(file->GetNumRecords(), 2);
    CEsmRecord* pRecord = file->GetRecord(0);
    for (const char* pField : {"Desc", "Descript", "Description"}) {
      int32_t id = 0;
      ASSERT_TRUE(FindEsmFieldID(pField, id));
      // The field's own name serves as the new text, so the value changes in every round and one
      // left from the round before cannot pass.
      EXPECT_TRUE(pRecord->SetFieldValue(id, pField));
      // The getter answers with an empty text even though the description was stored, so the
      // stored value can only be checked in the written subrecord, DESC at index 2.
      EXPECT_STREQ(pRecord->GetFieldString(id), "");
      EXPECT_EQ(WriteRecord(*pRecord)[2].Data, Text(pField));
    }
    EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_NAME), "Name");
    // A record without FNAM or DESC: both setters succeed and add nothing.
    CEsmRecord* pBare = file->GetRecord(1);
    EXPECT_TRUE(pBare->SetFieldValue(ESM_FIELD_DESC, "text"));
    EXPECT_TRUE(pBare->SetFieldValue(ESM_FIELD_NAME, "text"));
    EXPECT_STREQ(pBare->GetFieldString(ESM_FIELD_NAME), "");
    EXPECT_EQ(pBare->GetNumSubRecords(), 1);
  }
}

TEST(CharacterRecordsFields, OtherIdsGoToTheRecordBase) {
  CEsmFile file;
  CEsmRecord* pFaction = NewRecord(file, "FACT");
  CEsmRecord* pClass = NewRecord(file, "CLAS");
  ASSERT_TRUE(pFaction != nullptr && pClass != nullptr);
  // The error handler is shared by the tests, so it is emptied first; otherwise a message left by
  // earlier code could be taken for the one expected here.
  SystemErrorHandler.ClearErrors();
  EXPECT_FALSE(pFaction->SetFieldValue(ESM_FIELD_FACTION, "x"));
  EXPECT_EQ(esmbytes::LastErrorText(), "Unknown field ID 45 specified!");
  // A faction has neither a playable flag nor a description, so both ids are refused, though a
  // class accepts them.
  EXPECT_FALSE(pFaction->SetFieldValue(ESM_FIELD_PLAYABLE, "yes"));
  EXPECT_FALSE(pFaction->SetFieldValue(ESM_FIELD_DESC, "x"));
  EXPECT_EQ(esmbytes::LastErrorText(), "Unknown field ID 94 specified!");
  EXPECT_FALSE(pClass->SetFieldValue(ESM_FIELD_WEIGHT, "1"));
  SystemErrorHandler.ClearErrors();
  EXPECT_TRUE(pClass->SetFieldValue(ESM_FIELD_ID, "Pilgrim"));
  EXPECT_STREQ(pClass->GetFieldString(ESM_FIELD_ID), "Pilgrim");
  // For a faction the playable field is unknown and gives an empty text. A class or race without a
  // usable block answers "No" instead.
  EXPECT_STREQ(pFaction->GetFieldString(ESM_FIELD_PLAYABLE), "");
}

// ---- faction ranks ----

TEST(FactionRanks, OnlyTheFirstTenAreRememberedButAllAreKept) {
  std::vector<Bytes> subs = {Sub("NAME", Text("guild")), Sub("FNAM", Text("Guild"))};
  // Twelve ranks, two more than the ten slots. The temporary string lives until the end of the
  // full expression, so its c_str() is still valid while Padded reads it.
  for (int i = 0; i < 12; ++i) subs.push_back(Sub("RNAM", Padded(("rank" + std::to_string(i)).c_str(), 32)));
  subs.push_back(Sub("FADT", kNewFactionData));
  subs.push_back(Sub("ANAM", Text("friends")));
  subs.push_back(Sub("INTV", I32(-3)));
  subs.push_back(Sub("ANAM", Text("foes")));
  subs.push_back(Sub("INTV", I32(4)));
  Bytes body;
  for (const Bytes& sub : subs) body.insert(body.end(), sub.begin(), sub.end());
  // The header is put together by hand: four type characters, the body's byte count and two zero
  // longs. The later byte comparison includes it.
  const Bytes record = Cat({Padded("FACT", 4), I32(static_cast<int32_t>(body.size())), I32(0), I32(0), body});

  Loaded<CEsmFaction> loaded = LoadOne<CEsmFaction>(record);
  ASSERT_NE(loaded.Record, nullptr);
  CEsmFaction& faction = *loaded.Record;
  EXPECT_EQ(faction.GetNumRanks(), 10);
  EXPECT_STREQ(faction.GetRankName(0), "rank0");
  EXPECT_STREQ(faction.GetRankName(9), "rank9");
  EXPECT_STREQ(faction.GetRankName(10), "");
  // Ranks past the tenth, ANAM texts and rank names are all uses of an ID.
  EXPECT_TRUE(faction.IsUsed("RANK11"));
  EXPECT_TRUE(faction.IsUsed("Foes"));
  // The faction's NAME and FNAM both match "guild" when case is ignored, yet neither counts as a
  // use.
  EXPECT_FALSE(faction.IsUsed("guild"));
  const std::vector<WrittenSub> written = WriteRecord(faction);
  ASSERT_EQ(written.size(), subs.size());
  EXPECT_EQ(esmbytes::WriteRecord(faction), record);

  // Removing a rank shifts the later ones into the slots; none is left dangling.
  int32_t position = 0;
  ASSERT_TRUE(faction.DeleteSubRecord(faction.FindFirstSubRecord(MakeEsmType("RNAM"), position)));
  EXPECT_EQ(faction.GetNumRanks(), 10);
  EXPECT_STREQ(faction.GetRankName(0), "rank1");
  // Eleven ranks are left after the deletion, still enough for ten slots. The tenth slot now holds
  // rank10, which had no slot before.
  EXPECT_STREQ(faction.GetRankName(9), "rank10");
  faction.SetRankName(9, "a_rank_name_longer_than_thirty_two_chars");
  // NAME and FNAM come first, so slot 9 is written at index 2 + 9 = 11. The text is cut to 32
  // characters, which fills the field and leaves no room for a terminating zero.
  EXPECT_EQ(WriteRecord(faction)[11].Data, Padded("a_rank_name_longer_than_thirty_t", 32));
  faction.Destroy();
  // Destroy must also empty the rank slots, since the subrecords they point to are gone.
  EXPECT_EQ(faction.GetNumRanks(), 0);
  EXPECT_STREQ(faction.GetRankName(0), "");
}

// ---- copies and block sizes ----

TEST(CharacterRecordsCopy, ACopyWritesTheSameBytesAndOwnsItsSubrecords) {
  // clang-format off
  const Bytes records[] = {
      Rec("CLAS", {Sub("NAME", Text("c")), Sub("FNAM", Text("Crusader")),
                   Sub("CLDT", WithAt(kNewClassData, 52, I32(3))), Sub("DESC", Text("holy"))}),
      Rec("RACE", {Sub("NAME", Text("r")), Sub("FNAM", Text("Nord")), Sub("RADT", WithAt(kNewRaceData, 136, I32(1))),
                   Sub("NPCS", Padded("frost_resist", 32)), Sub("NPCS", Padded("shield", 32)), Sub("DESC", Text("d"))}),
      Rec("FACT", {Sub("NAME", Text("f")), Sub("FNAM", Text("Legion")), Sub("RNAM", Padded("Recruit", 32)),
                   Sub("FADT", kNewFactionData), Sub("ANAM", Text("x")), Sub("INTV", I32(1))}),
  };
  // clang-format on
  for (const Bytes& bytes : records) {
    auto source = LoadFile(bytes);
    ASSERT_EQ(source->GetNumRecords(), 1);
    CEsmRecord* pSource = source->GetRecord(0);
    SCOPED_TRACE(pSource->GetItemType());
    CEsmFile target;
    CEsmRecord* pCopy = target.AllocNewRecord(pSource->GetType());
    ASSERT_NE(pCopy, nullptr);
    pCopy->Copy(pSource);
    // The source file and its record are destroyed before the copy is read, so the copy must hold
    // its own subrecords and must have found its name, data block and ranks among them.
    source.reset();
    EXPECT_TRUE(esmbytes::SameBytes(esmbytes::WriteRecord(*pCopy), bytes));
    EXPECT_TRUE(pCopy->SetFieldValue(ESM_FIELD_NAME, "Changed"));
    EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_NAME), "Changed");
    // A faction has no playable field, so its first rank name is checked instead. The class flag
    // word is 3, with a second bit set, and must still read as "Yes".
    if (auto* pFaction = dynamic_cast<CEsmFaction*>(pCopy)) {
      EXPECT_STREQ(pFaction->GetRankName(0), "Recruit");
    } else {
      EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_PLAYABLE), "Yes");
    }
  }
  // A race uses the spells its NPCS entries name.
  Loaded<CEsmRace> race = LoadOne<CEsmRace>(records[1]);
  ASSERT_NE(race.Record, nullptr);
  EXPECT_TRUE(race.Record->IsUsed("SHIELD"));
  // The whole spell ID must match; a leading part is not enough.
  EXPECT_FALSE(race.Record->IsUsed("shiel"));
}

TEST(CharacterRecordsBlocks, ShortOrOversizedBlocksKeepTheirSize) {
  const struct {
    const char* Type;
    const char* DataType;
    // The sizes sit on both sides of the flag word's end. The class word covers bytes 52 to 55, so
    // 55 is too short and 56 is enough; the race word covers 136 to 139, so 139 fails and 140
    // passes.
    size_t Size;
    bool HasPlayable;  // the flag word lies wholly inside the block
    // clang-format off
  } cases[] = {
      {"CLAS", "CLDT", 0, false},   {"CLAS", "CLDT", 52, false}, {"CLAS", "CLDT", 55, false},
      {"CLAS", "CLDT", 56, true},   {"CLAS", "CLDT", 64, true},  {"RACE", "RADT", 4, false},
      {"RACE", "RADT", 139, false}, {"RACE", "RADT", 140, true}, {"RACE", "RADT", 200, true},
      {"FACT", "FADT", 100, false}, {"FACT", "FADT", 260, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " " + std::to_string(c.Size));
    // With each bit set, a usable flag reads "Yes" and a byte cleared by mistake is visible.
    const Bytes block = Fill(c.Size, 0xFF);
    const Bytes bytes = Rec(c.Type, {Sub("NAME", Text("n")), Sub("FNAM", Text("Name")), Sub(c.DataType, block)});
    Loaded<CEsmRecord> loaded = LoadOne<CEsmRecord>(bytes);
    ASSERT_NE(loaded.Record, nullptr);
    CEsmRecord& record = *loaded.Record;
    const bool isFaction = std::string(c.Type) == "FACT";
    EXPECT_STREQ(record.GetFieldString(ESM_FIELD_PLAYABLE), isFaction ? "" : (c.HasPlayable ? "Yes" : "No"));
    if (!isFaction) {
      // Succeeds for a block that is too short as well; in that case nothing may be written.
      EXPECT_TRUE(record.SetFieldValue(ESM_FIELD_PLAYABLE, "no"));
      EXPECT_STREQ(record.GetFieldString(ESM_FIELD_PLAYABLE), "No");
    }
    const std::vector<WrittenSub> written = WriteRecord(record);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[2].Data.size(), c.Size);
    // Only the playable bit may have changed.
    const size_t changed = c.HasPlayable ? (std::string(c.Type) == "CLAS" ? 52 : 136) : c.Size;
    // Clearing bit zero turns 0xFF into 0xFE in the first byte of the flag word. Without a usable
    // flag, changed equals the block size, an index the loop does not reach, so all bytes must
    // still be 0xFF.
    for (size_t i = 0; i < c.Size; ++i) EXPECT_EQ(written[2].Data[i], i == changed ? 0xFE : 0xFF) << "offset " << i;
    CEsmFile target;
    CEsmRecord* pCopy = target.AllocNewRecord(record.GetType());
    ASSERT_NE(pCopy, nullptr);
    pCopy->Copy(&record);
    // Compared with the record as changed above, so the copy must take over both the odd block
    // size and the cleared bit.
    EXPECT_EQ(esmbytes::WriteRecord(*pCopy), esmbytes::WriteRecord(record));
  }
}

}  // namespace
