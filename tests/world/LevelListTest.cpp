// The levelled item and creature lists: list flags, chance none, and the entries
// made of an ID subrecord directly followed by its INTV level.
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"

using namespace itemkit;

namespace {

// Loads or creates levelled lists of both kinds and checks their ID, flag bits, chance none, entry
// text and copies. A list is a flat run of subrecords, and an entry exists only where an ID
// subrecord has its INTV level right behind it, so the order of the blocks decides what is listed.
// Item lists pair INAM with INTV and creature lists pair CNAM with INTV. Item builds one such pair
// for an item list.
Bytes Item(const char* pID, int32_t level) { return Cat({Sub("INAM", Text(pID)), Sub("INTV", I16(level))}); }

TEST(LevelListRecord, ANewListHoldsItsDataBlocksAndNoEntries) {
  const struct {
    const char* Type;
    const char* ItemType;
  } kinds[] = {{"LEVI", "Level Item"}, {"LEVC", "Level Creature"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.Type);
    CEsmFile file;
    auto* pList = dynamic_cast<CEsmLevelList*>(NewRecord(file, kind.Type));
    ASSERT_NE(pList, nullptr);
    const std::vector<WrittenSub> written = WriteRecord(*pList);
    // This order also fixes the positions used further down: 1 is DATA, 2 is NNAM and 3 is INDX.
    EXPECT_EQ(Types(written), (std::vector<std::string>{"NAME", "DATA", "NNAM", "INDX"}));
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[1].Data, Fill(4));
    EXPECT_EQ(written[2].Data, Fill(1));
    EXPECT_EQ(written[3].Data, Fill(4));
    EXPECT_STREQ(pList->GetItemType(), kind.ItemType);
    EXPECT_STREQ(pList->GetFieldString(ESM_FIELD_LIST), "");
    EXPECT_STREQ(pList->GetFieldString(ESM_FIELD_CHANCENONE), "0");
    EXPECT_EQ(pList->GetEntryCount(), 0);
  }
}

// A list goes by its NAME, never by an entry ID.
TEST(LevelListRecord, TheIdIsTheName) {
  // The first two lists differ in the case of their names and in their entries, yet count as the
  // same. The third list's name appears in the fourth only as an entry, which must not make those
  // two match.
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Rec("LEVI", {Sub("NAME", Text("l_loot")), Item("x", 1)}),
      Rec("LEVI", {Sub("NAME", Text("L_LOOT")), Item("y", 2)}),
      Rec("LEVC", {Sub("NAME", Text("l_crea")), Sub("CNAM", Text("rat")), Sub("INTV", I16(1))}),
      Rec("LEVC", {Sub("NAME", Text("other")), Sub("CNAM", Text("l_crea")), Sub("INTV", I16(1))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 4);
  CEsmRecord *pA = file->GetRecord(0), *pB = file->GetRecord(1);
  CEsmRecord *pC = file->GetRecord(2), *pD = file->GetRecord(3);
  EXPECT_STREQ(pA->GetID(), "l_loot");
  EXPECT_STREQ(pA->GetFieldString(ESM_FIELD_ID), "l_loot");
  EXPECT_STREQ(pC->GetFieldString(ESM_FIELD_ID), "l_crea");
  EXPECT_STREQ(pD->GetID(), "other");
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_ID, pB), 0);
  EXPECT_TRUE(pA->IsSame(pB));
  EXPECT_FALSE(pC->IsSame(pD));
  EXPECT_TRUE(pC->SetFieldValue(ESM_FIELD_ID, "l_new"));
  EXPECT_STREQ(pC->GetID(), "l_new");
  // Setting the ID rewrites the NAME subrecord itself, so the new name reaches the written bytes.
  EXPECT_EQ(WriteRecord(*pC)[0].Data, Text("l_new"));
}

TEST(LevelListRecord, FlagFieldsShowAndSetTheirBitsOnly) {
  std::unique_ptr<CEsmFile> file = LoadFile(Cat({
      Rec("LEVI", {Sub("NAME", Text("a")), Sub("DATA", U32(3)), Sub("NNAM", {200})}),
      Rec("LEVI", {Sub("NAME", Text("b")), Sub("DATA", U32(0x80000002)), Sub("NNAM", {10})}),
      Rec("LEVC", {Sub("NAME", Text("c")), Sub("DATA", U32(3)), Sub("NNAM", {0})}),
      Rec("LEVI", {Sub("NAME", Text("d"))}),
  }));
  ASSERT_EQ(file->GetNumRecords(), 4);
  CEsmRecord* pA = file->GetRecord(0);
  CEsmRecord* pB = file->GetRecord(1);
  CEsmRecord* pC = file->GetRecord(2);
  CEsmRecord* pD = file->GetRecord(3);
  EXPECT_STREQ(pA->GetFieldString(ESM_FIELD_ALLPC), "Yes");
  EXPECT_STREQ(pA->GetFieldString(ESM_FIELD_CALCEACH), "Yes");
  EXPECT_STREQ(pB->GetFieldString(ESM_FIELD_ALLPC), "No");
  EXPECT_STREQ(pB->GetFieldString(ESM_FIELD_CALCEACH), "Yes");
  // A flag compares as 1 or 0, so Yes against No gives 1. Chance none is read as an unsigned byte:
  // 200 - 10 = 190, where a signed reading would make 200 negative.
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_ALLPC, pB), 1);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_CALCEACH, pB), 0);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_CHANCENONE, pB), 190);
  // A creature list has no CalcEach field: its text and setting are the base's.
  EXPECT_STREQ(pC->GetFieldString(ESM_FIELD_ALLPC), "Yes");
  EXPECT_STREQ(pC->GetFieldString(ESM_FIELD_CALCEACH), "");
  EXPECT_FALSE(pC->SetFieldValue(ESM_FIELD_CALCEACH, "no"));
  // Clears the shared error handler after the refused set, so later tests start with it empty.
  SystemErrorHandler.ClearErrors();
  EXPECT_EQ(BlockOf(*pC, "DATA"), Bytes());  // number kinds keep no raw block
  EXPECT_TRUE(dynamic_cast<CEsmLevelCrea*>(pC)->IsAllPC());
  EXPECT_EQ(dynamic_cast<CEsmLevelCrea*>(pC)->GetListFlags(), 3);

  // The steps build on each other, starting from 0x80000002, so their order matters. In an item
  // list bit 1 is AllPC and bit 2 is CalcEach. The top bit belongs to neither field and has to
  // survive each step. The texts also show that "0" works like "no" and that "True" is accepted in
  // mixed case.
  const struct {
    int32_t Field;
    const char* Text;
    uint32_t Flags;
  } steps[] = {{ESM_FIELD_ALLPC, "yes", 0x80000003},
               {ESM_FIELD_CALCEACH, "no", 0x80000001},
               {ESM_FIELD_ALLPC, "0", 0x80000000},
               {ESM_FIELD_CALCEACH, "True", 0x80000002}};
  auto* pItems = dynamic_cast<CEsmLevelItem*>(pB);
  ASSERT_NE(pItems, nullptr);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Text);
    EXPECT_TRUE(pB->SetFieldValue(step.Field, step.Text));
    // The top bit is set in these values, so both sides are compared as unsigned numbers.
    EXPECT_EQ(static_cast<uint32_t>(pItems->GetListFlags()), step.Flags);
    EXPECT_EQ(WriteRecord(*pB)[1].Data, U32(step.Flags));
  }

  // Without DATA and NNAM the fields read as clear and setting changes nothing.
  EXPECT_STREQ(pD->GetFieldString(ESM_FIELD_ALLPC), "No");
  EXPECT_STREQ(pD->GetFieldString(ESM_FIELD_CHANCENONE), "0");
  // Success here means only that the field is known. The subrecord count of 1 below shows that no
  // DATA or NNAM was created to hold the value.
  EXPECT_TRUE(pD->SetFieldValue(ESM_FIELD_ALLPC, "Yes"));
  EXPECT_TRUE(pD->SetFieldValue(ESM_FIELD_CHANCENONE, "50"));
  EXPECT_STREQ(pD->GetFieldString(ESM_FIELD_ALLPC), "No");
  EXPECT_EQ(pD->GetNumSubRecords(), 1);
  // The missing chance counts as 0, so the result is 0 - 200.
  EXPECT_EQ(pD->CompareFields(ESM_FIELD_CHANCENONE, pA), -200);
}

TEST(LevelListRecord, ChanceNoneKeepsTheLowEightBits) {
  CEsmFile file;
  CEsmRecord* pList = NewRecord(file, "LEVI");
  ASSERT_NE(pList, nullptr);
  // The text is read as a number up to the first character that does not belong to it, then cut to
  // one byte: 300 - 256 = 44, -1 becomes 255, "12abc" gives 12 and "none" gives 0. Values above
  // 100 are not capped.
  const struct {
    const char* Text;
    const char* Read;
  } cases[] = {{"300", "44"}, {"255", "255"}, {"-1", "255"}, {"12abc", "12"}, {"none", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_TRUE(pList->SetFieldValue(ESM_FIELD_CHANCENONE, c.Text));
    EXPECT_STREQ(pList->GetFieldString(ESM_FIELD_CHANCENONE), c.Read);
    EXPECT_EQ(WriteRecord(*pList)[2].Data, Bytes{static_cast<uint8_t>(std::stoi(c.Read))});
  }
}

TEST(LevelListEntries, TheListTextShowsEachPairedEntryWithItsLevel) {
  // "orphan" is followed by DATA and "last" by nothing, so neither is an entry. INDX claims 3
  // entries although only two pairs exist, which shows that the count comes from the pairs.
  Loaded<CEsmLevelItem> items =
      LoadOne<CEsmLevelItem>(Rec("LEVI", {Sub("NAME", Text("l_gold")), Sub("DATA", U32(0)), Sub("NNAM", {0}),
                                          Sub("INDX", U32(3)), Item("Gold_001", 1), Sub("INAM", Text("orphan")),
                                          Sub("DATA", U32(1)), Item("gold_005", -1), Sub("INAM", Text("last"))}));
  ASSERT_NE(items.Record, nullptr);
  CEsmLevelItem& list = *items.Record;
  // Item lists put three spaces after each comma and creature lists only one. The separator also
  // follows the last entry.
  EXPECT_STREQ(list.GetFieldString(ESM_FIELD_LIST), "Gold_001 (1),   gold_005 (-1),   ");
  // The later DATA is the one remembered.
  EXPECT_TRUE(list.IsAllPC());
  EXPECT_EQ(list.GetEntryCount(), 2);
  const char* pID = nullptr;
  int32_t level = 0;
  // The index counts pairs, not ID subrecords, so entry 1 is gold_005 and "orphan" between them is
  // skipped.
  ASSERT_TRUE(list.GetEntry(1, pID, level));
  EXPECT_STREQ(pID, "gold_005");
  EXPECT_EQ(level, -1);
  EXPECT_FALSE(list.GetEntry(2, pID, level));
  // The use check ignores case and looks at ID subrecords even when they have no level, but the
  // list's own name is not a use.
  EXPECT_TRUE(list.IsUsed("GOLD_001"));
  EXPECT_TRUE(list.IsUsed("orphan"));
  EXPECT_FALSE(list.IsUsed("l_gold"));

  // An added entry follows the unpaired "last", which stays no entry.
  list.AddEntry("ring", 12);
  EXPECT_STREQ(list.GetFieldString(ESM_FIELD_LIST), "Gold_001 (1),   gold_005 (-1),   ring (12),   ");
  const std::vector<WrittenSub> written = WriteRecord(list);
  // Eleven subrecords were loaded, at positions 0 to 10, so the added pair lands at 11 and 12.
  ASSERT_EQ(written.size(), 13u);
  EXPECT_EQ(written[11].Type, "INAM");
  EXPECT_EQ(written[11].Data, Text("ring"));
  EXPECT_EQ(written[12].Type, "INTV");
  EXPECT_EQ(written[12].Data, I16(12));
  EXPECT_EQ(written[3].Data, U32(3));  // INDX is not kept up to date

  // In a creature list an INAM is no entry even with an INTV behind it, so the pair with level 3
  // is left out.
  Loaded<CEsmLevelCrea> creatures =
      LoadOne<CEsmLevelCrea>(Rec("LEVC", {Sub("NAME", Text("l_rats")), Sub("CNAM", Text("rat")), Sub("INTV", I16(2)),
                                          Sub("INAM", Text("not_an_entry")), Sub("INTV", I16(3)),
                                          Sub("CNAM", Text("Rat_Diseased")), Sub("INTV", I16(7))}));
  ASSERT_NE(creatures.Record, nullptr);
  EXPECT_STREQ(creatures.Record->GetFieldString(ESM_FIELD_LIST), "rat (2), Rat_Diseased (7), ");
  EXPECT_EQ(creatures.Record->GetEntryCount(), 2);
  // The entries never order lists.
  EXPECT_EQ(list.CompareFields(ESM_FIELD_LIST, items.Record), 0);
  EXPECT_EQ(creatures.Record->CompareFields(ESM_FIELD_LIST, creatures.Record), 0);
}

TEST(LevelListEntries, TheListTextStopsAtTheLastPartThatFits) {
  const std::string id30(30, 'x');
  const std::string id27(27, 'y');
  // Six entries of 30 + 8 characters fill 228; a 27-character ID still fits (255)
  // but its piece does not, and nothing after it is added.
  std::string expected;
  for (int i = 0; i < 6; ++i) expected += id30 + " (1),   ";
  expected += id27;
  // Confirms the test's own sum, 6 * 38 + 27 = 255, before the text is compared with it.
  ASSERT_EQ(expected.size(), 255u);
  Loaded<CEsmLevelItem> loaded =
      LoadOne<CEsmLevelItem>(Rec("LEVI", {Sub("NAME", Text("long")), Item(id30.c_str(), 1), Item(id30.c_str(), 1),
                                          Item(id30.c_str(), 1), Item(id30.c_str(), 1), Item(id30.c_str(), 1),
                                          Item(id30.c_str(), 1), Item(id27.c_str(), 1), Item("z", 1)}));
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_EQ(std::string(loaded.Record->GetFieldString(ESM_FIELD_LIST)), expected);

  // An ID that does not fit stops the text after the previous piece.
  const std::string id40(40, 'w');
  // After six entries the text is 228 long and 228 + 40 = 268 is over the 255 that fit. The ID is
  // dropped whole, not cut to fill the space.
  Loaded<CEsmLevelItem> over = LoadOne<CEsmLevelItem>(
      Rec("LEVI", {Sub("NAME", Text("over")), Item(id30.c_str(), 1), Item(id30.c_str(), 1), Item(id30.c_str(), 1),
                   Item(id30.c_str(), 1), Item(id30.c_str(), 1), Item(id30.c_str(), 1), Item(id40.c_str(), 1)}));
  ASSERT_NE(over.Record, nullptr);
  EXPECT_EQ(std::string(over.Record->GetFieldString(ESM_FIELD_LIST)), expected.substr(0, 228));
}

TEST(LevelListRecord, ACopyWritesTheSameBytesAndRemembersItsOwnBlocks) {
  // The source file is held by pointer so that it can be destroyed while the copy lives on.
  auto source = std::make_unique<CEsmFile>();
  ASSERT_TRUE(esmbytes::LoadFile(*source, Rec("LEVI", {Sub("NAME", Text("l")), Sub("DATA", U32(2)), Sub("NNAM", {25}),
                                                       Sub("INDX", U32(1)), Item("a", 1)})));
  ASSERT_EQ(source->GetNumRecords(), 1);
  CEsmRecord* pSource = source->GetRecord(0);
  const std::vector<WrittenSub> original = WriteRecord(*pSource);
  CEsmFile target;
  CEsmRecord* pCopy = target.AllocNewRecord(MakeEsmType("LEVI"));
  ASSERT_NE(pCopy, nullptr);
  pCopy->Copy(pSource);
  // From here the source record is gone. If the copy still pointed at the source's blocks, the
  // writing and setting below would use freed memory.
  source.reset();
  const std::vector<WrittenSub> copied = WriteRecord(*pCopy);
  ASSERT_EQ(copied.size(), original.size());
  for (size_t i = 0; i < copied.size(); ++i) EXPECT_EQ(copied[i].Data, original[i].Data);
  // The copied flags are 2, so adding AllPC gives 3 and both flags read Yes.
  EXPECT_TRUE(pCopy->SetFieldValue(ESM_FIELD_ALLPC, "yes"));
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_ALLPC), "Yes");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_CALCEACH), "Yes");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_CHANCENONE), "25");
}

}  // namespace
