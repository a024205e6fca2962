// The container record (weight, organic/respawn flags, item list) and its
// inventory entry CEsmSubNPCO (count and 32-character item ID).
#include <gtest/gtest.h>

#include <string>

#include "items/ItemTestKit.h"
#include "support/ErrorHandler.h"

using namespace itemkit;

namespace {

// A whole inventory entry of 36 bytes: the count in the first four and the ID, zero-padded, in the
// other 32.
Bytes Entry(int32_t count, const char* pID) { return Cat({I32(count), Padded(pID, 32)}); }

// Gives null when the new record is not a CEsmContainer, so the tests check the result before
// using it.
CEsmContainer* NewContainer(CEsmFile& file) { return dynamic_cast<CEsmContainer*>(NewRecord(file, "CONT")); }

// Reads the flags from the written bytes and not through the accessor, lowest byte first. It takes
// the last subrecord, so it suits only records whose FLAG is written last; with an NPCO after it
// the result would be -1 for the wrong size. A word with all bits set gives -1 too.
int32_t FlagValue(const CEsmRecord& record) {
  const Bytes flags = WriteRecord(const_cast<CEsmRecord&>(record)).back().Data;
  return flags.size() == 4 ? static_cast<int32_t>(flags[0] | flags[1] << 8 | flags[2] << 16 | flags[3] << 24) : -1;
}

TEST(ContainerFlags, RespawnAndOrganicChangeOnlyTheirBits) {
  CEsmFile file;
  CEsmContainer* pContainer = NewContainer(file);
  ASSERT_NE(pContainer, nullptr);
  EXPECT_STREQ(pContainer->GetFieldString(ESM_FIELD_WEIGHT), "0.00");
  EXPECT_STREQ(pContainer->GetFieldString(ESM_FIELD_ORGANIC), "No");
  EXPECT_STREQ(pContainer->GetFieldString(ESM_FIELD_RESPAWN), "No");
  // A new container starts with the bit of value 8 set. Organic is bit 1 and respawn bit 2, so 8
  // means neither, and the 8 has to stay through the steps below.
  EXPECT_EQ(pContainer->GetFlags(), 8);

  const struct {
    int32_t Field;
    const char* Text;
    // The whole flag word expected after the step. The steps build on each other: "YES" makes 8
    // into 10, "0" takes it back to 8, "True" for organic gives 9, and "2" for respawn gives 11.
    // Numbers other than zero count as yes, hexadecimal ones included, while an unknown word such
    // as "perhaps" clears the bit.
    int32_t Flags;
    // clang-format off
  } steps[] = {
      {ESM_FIELD_RESPAWN, "YES", 10}, {ESM_FIELD_RESPAWN, "yes", 10},  {ESM_FIELD_RESPAWN, "0", 8},
      {ESM_FIELD_ORGANIC, "True", 9}, {ESM_FIELD_RESPAWN, "2", 11},    {ESM_FIELD_ORGANIC, "perhaps", 10},
      {ESM_FIELD_RESPAWN, "NO", 8},   {ESM_FIELD_ORGANIC, "0x10", 9},  {ESM_FIELD_ORGANIC, "false", 8},
  };
  // clang-format on
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.Text) + " -> field " + std::to_string(step.Field));
    EXPECT_TRUE(pContainer->SetFieldValue(step.Field, step.Text));
    EXPECT_EQ(pContainer->GetFlags(), step.Flags);
    // The written bytes are checked next to the accessor, so a change that reached only one of
    // them is noticed.
    EXPECT_EQ(FlagValue(*pContainer), step.Flags);
  }
  // The steps end with both bits clear, so the direct setter is seen to turn on respawn and leave
  // organic off.
  pContainer->SetRespawn(true);
  EXPECT_TRUE(pContainer->IsRespawn());
  EXPECT_FALSE(pContainer->IsOrganic());
  EXPECT_STREQ(pContainer->GetFieldString(ESM_FIELD_RESPAWN), "Yes");
}

TEST(ContainerFlags, OtherBitsReadFromAFileAreKept) {
  Loaded<CEsmContainer> loaded = LoadOne<CEsmContainer>(
      Rec("CONT", {Sub("NAME", Text("chest")), Sub("CNDT", F32(50)), Sub("FLAG", U32(0x80000F05))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmContainer& container = *loaded.Record;
  EXPECT_STREQ(container.GetFieldString(ESM_FIELD_ORGANIC), "Yes");
  EXPECT_STREQ(container.GetFieldString(ESM_FIELD_RESPAWN), "No");
  // The low digit 5 is organic plus a bit of value 4. Clearing organic leaves 4 and setting
  // respawn makes 6, so 0x80000F05 becomes 0x80000F06 with the upper bits kept.
  EXPECT_TRUE(container.SetFieldValue(ESM_FIELD_ORGANIC, "no"));
  EXPECT_TRUE(container.SetFieldValue(ESM_FIELD_RESPAWN, "yes"));
  EXPECT_EQ(FlagValue(container), static_cast<int32_t>(0x80000F06));
}

TEST(ContainerFlags, FlagsCompareAsBitsAndAMissingFlagIsZero) {
  std::unique_ptr<CEsmFile> file = LoadFile(
      Cat({Rec("CONT", {Sub("NAME", Text("a")), Sub("FLAG", U32(0xFFFFFFFF))}),
           Rec("CONT", {Sub("NAME", Text("b")), Sub("FLAG", U32(0x1))}), Rec("CONT", {Sub("NAME", Text("c"))})}));
  ASSERT_EQ(file->GetNumRecords(), 3);
  CEsmRecord* pAll = file->GetRecord(0);
  // Both records are organic, so they are equal although their flag words differ: the bit is
  // masked out before the comparison.
  EXPECT_EQ(pAll->CompareFields(ESM_FIELD_ORGANIC, file->GetRecord(1)), 0);
  // Respawn has the value 2 in the word, yet the result is 1, as the flags are compared as set or
  // not set.
  EXPECT_EQ(pAll->CompareFields(ESM_FIELD_RESPAWN, file->GetRecord(1)), 1);
  EXPECT_EQ(file->GetRecord(2)->CompareFields(ESM_FIELD_ORGANIC, pAll), -1);
  EXPECT_STREQ(file->GetRecord(2)->GetFieldString(ESM_FIELD_ORGANIC), "No");
  // Succeeds without effect: a missing FLAG is not created, so the getter still says "No" and the
  // subrecord count stays at 1.
  EXPECT_TRUE(file->GetRecord(2)->SetFieldValue(ESM_FIELD_ORGANIC, "yes"));
  EXPECT_STREQ(file->GetRecord(2)->GetFieldString(ESM_FIELD_ORGANIC), "No");
  EXPECT_EQ(file->GetRecord(2)->GetNumSubRecords(), 1);
}

TEST(ContainerWeight, NamedAccessorsAndTheCompareAgainstAnotherKind) {
  CEsmFile file;
  CEsmContainer* pContainer = NewContainer(file);
  CEsmRecord* pNpc = NewRecord(file, "NPC_");
  ASSERT_TRUE(pContainer != nullptr && pNpc != nullptr);
  // A negative weight is stored as given and is not raised to zero. It is the odd value that lets
  // the comparison below tell text order from number order.
  pContainer->SetWeight(-2.0f);
  EXPECT_EQ(pContainer->GetWeight(), -2.0f);
  EXPECT_EQ(BlockOf(*pContainer, "CNDT"), F32(-2.0f));
  EXPECT_STREQ(pContainer->GetFieldString(ESM_FIELD_WEIGHT), "-2.00");
  // Against an NPC the container's own rule does not apply: "-2.00" against the
  // NPC's empty weight text sorts after it, where -200 would sort before.
  EXPECT_GT(pContainer->CompareFields(ESM_FIELD_WEIGHT, pNpc), 0);
}

TEST(ContainerItemList, HasNoTextCannotBeSetAndComparesEqual) {
  std::unique_ptr<CEsmFile> file = LoadFile(
      Cat({Rec("CONT", {Sub("NAME", Text("a")), Sub("NPCO", Entry(3, "gold_001")), Sub("NPCO", Entry(1, "pick"))}),
           Rec("CONT", {Sub("NAME", Text("b"))})}));
  ASSERT_EQ(file->GetNumRecords(), 2);
  CEsmRecord* pContainer = file->GetRecord(0);
  EXPECT_STREQ(pContainer->GetFieldString(ESM_FIELD_ITEMLIST), "");
  // Equal even though one record has two entries and the other none, so sorting by this field
  // leaves the records tied.
  EXPECT_EQ(pContainer->CompareFields(ESM_FIELD_ITEMLIST, file->GetRecord(1)), 0);
  SystemErrorHandler.ClearErrors();
  EXPECT_FALSE(pContainer->SetFieldValue(ESM_FIELD_ITEMLIST, "gold_001"));
  // Checked fatally because the next two lines read the code and the message through this pointer.
  ASSERT_NE(SystemErrorHandler.GetLastError(), nullptr);
  EXPECT_EQ(SystemErrorHandler.GetLastError()->Code, ERR_BADINPUT);
  EXPECT_STREQ(SystemErrorHandler.GetLastError()->pMessage, "Unknown field ID 28 specified!");
  // Leaves the shared handler empty, so the expected error is not seen by a later test.
  SystemErrorHandler.ClearErrors();
}

TEST(ContainerInventory, UsesEveryItemItsEntriesNameButNotItself) {
  // The counts are 0, -5 and 1: an entry names its item whatever its count is. The last entry
  // names the container itself, which has to be left out.
  Loaded<CEsmContainer> loaded =
      LoadOne<CEsmContainer>(Rec("CONT", {Sub("NAME", Text("chest_small")), Sub("SCRI", Text("chestScript")),
                                          Sub("CNDT", F32(10)), Sub("FLAG", U32(8)), Sub("NPCO", Entry(0, "Gold_001")),
                                          Sub("NPCO", Entry(-5, "misc_spoon")), Sub("NPCO", Entry(1, "chest_small"))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmContainer& container = *loaded.Record;
  EXPECT_TRUE(container.IsUsed("GOLD_001"));
  EXPECT_TRUE(container.IsUsed("Misc_Spoon"));
  // The script in SCRI counts as a use just as the inventory does, again without regard to case.
  EXPECT_TRUE(container.IsUsed("chestscript"));
  // One character too few here and one too many in the next check: the ID has to match over its
  // whole length.
  EXPECT_FALSE(container.IsUsed("misc_spoo"));
  EXPECT_FALSE(container.IsUsed("misc_spoon2"));
  EXPECT_FALSE(container.IsUsed("CHEST_SMALL"));
}

TEST(ContainerInventory, EntriesAndOtherSubrecordsAreWrittenBackInOrder) {
  const Bytes first = Entry(3, "gold_001");
  // A negative count and an ID field filled to its last byte, with no terminating zero. Both must
  // come back unchanged when written.
  const Bytes second = Cat({I32(-1), Bytes(32, 'x')});
  const Bytes bytes = Rec("CONT", {Sub("NAME", Text("c")), Sub("FNAM", Text("Chest")), Sub("MODL", Text("c.nif")),
                                   Sub("ITEX", Text("c.dds")), Sub("ENAM", Text("ench")), Sub("CNDT", F32(1.5f)),
                                   Sub("FLAG", U32(0x9)), Sub("NPCO", first), Sub("NPCO", second)});
  Loaded<CEsmContainer> loaded = LoadOne<CEsmContainer>(bytes);
  ASSERT_NE(loaded.Record, nullptr);
  CEsmContainer& container = *loaded.Record;
  EXPECT_STREQ(container.GetFieldString(ESM_FIELD_WEIGHT), "1.50");
  EXPECT_TRUE(container.IsOrganic());
  // ITEX and ENAM are plain names to a container: kept and used, but no fields.
  EXPECT_TRUE(container.IsUsed("C.DDS"));
  EXPECT_TRUE(container.IsUsed("ench"));
  EXPECT_STREQ(container.GetFieldString(ESM_FIELD_ICON), "");
  const std::vector<WrittenSub> written = WriteRecord(container);
  EXPECT_EQ(Types(written),
            (std::vector<std::string>{"NAME", "FNAM", "MODL", "ITEX", "ENAM", "CNDT", "FLAG", "NPCO", "NPCO"}));
  // Fatal, because entries 7 and 8 are indexed next.
  ASSERT_EQ(written.size(), 9u);
  EXPECT_EQ(written[7].Data, first);
  EXPECT_EQ(written[8].Data, second);
}

TEST(ContainerInventory, ACopyRemembersItsOwnWeightAndFlags) {
  // Held by pointer so that the first file can be destroyed while the copy in the second lives on.
  auto first = std::make_unique<CEsmFile>();
  CEsmContainer* pContainer = NewContainer(*first);
  ASSERT_NE(pContainer, nullptr);
  ASSERT_TRUE(pContainer->SetFieldValue(ESM_FIELD_WEIGHT, "7"));
  ASSERT_TRUE(pContainer->SetFieldValue(ESM_FIELD_RESPAWN, "yes"));
  CEsmFile second;
  CEsmRecord* pCopy = second.AllocNewRecord(MakeEsmType("CONT"));
  ASSERT_NE(pCopy, nullptr);
  pCopy->Copy(pContainer);
  // From here pContainer is dangling. The copy's weight and flags must come from its own
  // subrecords, or the getters below would read freed memory.
  first.reset();
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_WEIGHT), "7.00");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_RESPAWN), "Yes");
  EXPECT_TRUE(pCopy->SetFieldValue(ESM_FIELD_ORGANIC, "yes"));
  // The default 8, the copied respawn bit 2 and the organic bit 1 just set add up to 11.
  EXPECT_EQ(FlagValue(*pCopy), 11);
  pCopy->Destroy();
  // After Destroy the getters fall back to their defaults, so the remembered weight and flag
  // subrecords must have been forgotten along with the list.
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_WEIGHT), "0.00");
  EXPECT_STREQ(pCopy->GetFieldString(ESM_FIELD_RESPAWN), "No");
}

// ---- CEsmSubNPCO ----

CEsmSubNPCO* EntryOf(CEsmRecord& record, int32_t index) {
  // The index counts all subrecords, so with NAME at 0 the first entry of these records is at 1.
  // The result is null when the subrecord there is of another kind.
  return dynamic_cast<CEsmSubNPCO*>(record.GetSubRecord(index));
}

TEST(ContainerEntry, AFullLengthIdComparesAsExactlyItsThirtyTwoCharacters) {
  const std::string id32 = "abcdefghijklmnopqrstuvwxyz012345";
  ASSERT_EQ(id32.size(), 32u);
  Loaded<CEsmContainer> loaded = LoadOne<CEsmContainer>(
      Rec("CONT", {Sub("NAME", Text("c")), Sub("NPCO", Entry(2, id32.c_str())), Sub("CNDT", F32(1))}));
  ASSERT_NE(loaded.Record, nullptr);
  CEsmSubNPCO* pEntry = EntryOf(*loaded.Record, 1);
  ASSERT_NE(pEntry, nullptr);
  // One byte more than the ID field, since a full-length ID has no terminator of its own and
  // GetItemID has to add one.
  char buffer[CEsmSubNPCO::ID_SIZE + 1];
  EXPECT_EQ(std::string(pEntry->GetItemID(buffer)), id32);
  EXPECT_EQ(pEntry->GetCount(), 2);
  EXPECT_TRUE(pEntry->IsUsed("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
  // The first 31 characters are no match, so the comparison must not stop at the shorter text.
  EXPECT_FALSE(pEntry->IsUsed(id32.substr(0, 31).c_str()));
  EXPECT_TRUE(loaded.Record->IsUsed(id32.c_str()));
}

TEST(ContainerEntry, EntriesShorterThanTheirLayoutAreReadSafely) {
  const struct {
    // The cases stop inside the count, right after it and inside the ID. Two bytes holding 7 still
    // give a count of 0, as a count is read whole or not at all, while an ID may be cut short: 4 +
    // 5 bytes give "abcde".
    Bytes Block;
    int32_t Count;
    const char* ID;
    // clang-format off
  } cases[] = {
      {{}, 0, ""},
      {I16(7), 0, ""},
      {I32(7), 7, ""},
      {Cat({I32(7), {'a', 'b', 'c', 'd', 'e'}}), 7, "abcde"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Block.size());
    Loaded<CEsmContainer> loaded = LoadOne<CEsmContainer>(Rec("CONT", {Sub("NAME", Text("c")), Sub("NPCO", c.Block)}));
    ASSERT_NE(loaded.Record, nullptr);
    CEsmSubNPCO* pEntry = EntryOf(*loaded.Record, 1);
    ASSERT_NE(pEntry, nullptr);
    char buffer[CEsmSubNPCO::ID_SIZE + 1];
    EXPECT_EQ(pEntry->GetCount(), c.Count);
    EXPECT_STREQ(pEntry->GetItemID(buffer), c.ID);
    EXPECT_EQ(loaded.Record->IsUsed("abcde"), std::string(c.ID) == "abcde");
    if (c.Block.empty()) {
      // An entry without data has an empty ID, and that must not match an empty search text.
      EXPECT_FALSE(pEntry->IsUsed(""));
    }
    // The setters are called on the short blocks too. They may fill only the bytes that exist, and
    // the written size must be the one that was read.
    pEntry->SetCount(9);
    pEntry->SetItemID("zzzzzzzzzz");
    const std::vector<WrittenSub> written = WriteRecord(*loaded.Record);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].Data.size(), c.Block.size());
  }
}

TEST(ContainerEntry, SettersFillTheZeroPaddedIdField) {
  CEsmSubNPCO entry;
  entry.CreateNew();
  ASSERT_EQ(entry.GetDataSize(), 36);
  // CreateNew gives the full layout of 36 zero bytes, that is count 0 and an empty ID.
  EXPECT_EQ(Bytes(entry.GetData(), entry.GetData() + 36), Fill(36));
  entry.SetCount(-3);
  // Longer than the field, so only the first 32 characters are stored and no terminator follows
  // them.
  entry.SetItemID("a_very_long_item_identifier_that_goes_past_32");
  EXPECT_EQ(Bytes(entry.GetData(), entry.GetData() + 36),
            Cat({I32(-3), Padded("a_very_long_item_identifier_that", 32)}));
  // Setting a shorter ID after the long one shows that the other 27 bytes are cleared; otherwise
  // the end of the old ID would follow "short". The count in front stays -3.
  entry.SetItemID("short");
  EXPECT_EQ(Bytes(entry.GetData(), entry.GetData() + 36), Cat({I32(-3), Padded("short", 32)}));
  EXPECT_EQ(entry.GetCount(), -3);
  EXPECT_TRUE(entry.IsUsed("SHORT"));
  EXPECT_FALSE(entry.IsUsed("shor"));
  // Partial block: the ID field is cut at the block's end.
  CEsmSubNPCO partial;
  // Four bytes of count and two of the ID, so only "ab" of the new text has room.
  const Bytes six = Cat({I32(1), {'q', 'q'}});
  partial.SetData(six.data(), static_cast<int32_t>(six.size()));
  partial.SetItemID("abcdef");
  EXPECT_EQ(Bytes(partial.GetData(), partial.GetData() + 6), Cat({I32(1), {'a', 'b'}}));
}

}  // namespace
