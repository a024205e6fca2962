// Tests of the file header record CEsmTES3 and its HEDR block.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "EsmTestBytes.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmTES3.h"
#include "support/ErrorHandler.h"

using namespace esmbytes;
using namespace EsmTypes;

namespace {

// Checks CEsmTES3 from bytes to bytes: a test lays out a header record with the builders, loads it
// or creates a new one, queries or changes it through its accessors, and often writes it back to
// compare with the expected bytes. The accessors work on one remembered HEDR block inside the
// record's subrecord list, so many checks tie GetHeader to that list as it is loaded, emptied,
// refilled or copied. Errors go to the global SystemErrorHandler, which the fixture clears before
// and after each test so that no message leaks from one into the next.
class EsmTES3Test : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }
};

// The 300-byte block of a new header.
Bytes NewHeaderBlock() { return Cat(F32(1.0f), Zeros(292), Le32(1)); }

// Version at bytes 0 to 3, filler over bytes 4 to 295, value at bytes 296 to 299: 300 bytes in
// all. A filler other than zero shows whether the bytes between the two numbers survive a load and
// a write.
Bytes HeaderBlock(float version, int32_t value, uint8_t filler) {
  return Cat(F32(version), Bytes(292, filler), Le32(value));
}

// Null when the record is missing or of another class. The pointer is borrowed: it dies with the
// LoadedRecord, which owns the record.
CEsmTES3* AsHeader(const LoadedRecord& loaded) { return dynamic_cast<CEsmTES3*>(loaded.pRecord.get()); }

TEST_F(EsmTES3Test, NewHeaderHoldsOneDefaultHedrBlock) {
  CEsmFile file;
  CEsmRecord* pRecord = file.CreateNewRecord(TES3);
  auto* pHeader = dynamic_cast<CEsmTES3*>(pRecord);
  ASSERT_NE(pHeader, nullptr);
  ASSERT_EQ(pHeader->GetNumSubRecords(), 1);
  // The remembered block is the list's own entry, not a second copy of it.
  EXPECT_EQ(pHeader->GetHeader(), pHeader->GetSubRecord(0));
  EXPECT_EQ(KindOf(pHeader->GetSubRecord(0)), typeid(CEsmSubHEDR));
  EXPECT_FLOAT_EQ(pHeader->GetVersion(), 1.0f);
  EXPECT_EQ(pHeader->GetRecordCount(), 1);
  EXPECT_STREQ(pHeader->GetID(), "");
  EXPECT_STREQ(pHeader->GetItemType(), "?");
  EXPECT_EQ(pHeader->GetClassType(), 1);

  // WriteHeader writes the stored size as it stands, so it has to be brought up to date first.
  // Here it becomes 308: 8 bytes of type and size plus the 300-byte block.
  pHeader->SetSize(pHeader->CalculateSize());
  EXPECT_TRUE(SameBytes(WriteRecord(*pHeader), Record("TES3", 0, {Sub("HEDR", NewHeaderBlock())})));
}

TEST_F(EsmTES3Test, MastersStayInFileOrderAndWriteBackUnchanged) {
  const Bytes bytes = Record("TES3", 0,
                             {Sub("HEDR", HeaderBlock(1.3f, 1234, 0xAB)), Sub("MAST", Z("Morrowind.esm")),
                              Sub("DATA", Cat(Le32(79837557), Le32(0))), Sub("MAST", Z("Tribunal.esm")),
                              Sub("DATA", Cat(Le32(4565686), Le32(-1)))});
  LoadedRecord loaded = LoadRecord(bytes);
  ASSERT_TRUE(loaded.Ok);
  CEsmTES3* pHeader = AsHeader(loaded);
  ASSERT_NE(pHeader, nullptr);
  ASSERT_EQ(pHeader->GetNumSubRecords(), 5);
  // MAST and DATA have no classes of their own here: a master's name is read as a CEsmSubName and
  // its size as a CEsmSubLongPair. The casts below rely on this order.
  const std::type_info* kinds[] = {&typeid(CEsmSubHEDR), &typeid(CEsmSubName), &typeid(CEsmSubLongPair),
                                   &typeid(CEsmSubName), &typeid(CEsmSubLongPair)};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(KindOf(pHeader->GetSubRecord(i)), *kinds[i]) << i;
  EXPECT_STREQ(static_cast<CEsmSubName*>(pHeader->GetSubRecord(3))->GetName(), "Tribunal.esm");
  EXPECT_EQ(static_cast<CEsmSubLongPair*>(pHeader->GetSubRecord(4))->GetSecond(), -1);
  EXPECT_FLOAT_EQ(pHeader->GetVersion(), 1.3f);
  EXPECT_EQ(pHeader->GetRecordCount(), 1234);
  // The stored size still comes from the load, so no SetSize is needed, and the 0xAB filler must
  // come back as it was read.
  EXPECT_TRUE(SameBytes(WriteRecord(*pHeader), bytes));
}

TEST_F(EsmTES3Test, HedrKeepsTheSizeTheFileGives) {
  for (int32_t size : {0, 10, 299, 300, 301, 400}) {
    Bytes block = HeaderBlock(2.0f, 7, 0x5C);
    // Cuts the block or extends it with 0x77. At 299 only the last byte of the record count is
    // gone, which is enough to make the count unreadable.
    block.resize(static_cast<size_t>(size), 0x77);
    LoadedRecord loaded = LoadRecord(Record("TES3", 0, {Sub("HEDR", block), Sub("MAST", Z("a.esm"))}));
    ASSERT_TRUE(loaded.Ok) << size;
    CEsmTES3* pHeader = AsHeader(loaded);
    ASSERT_NE(pHeader->GetHeader(), nullptr);
    EXPECT_EQ(pHeader->GetHeader()->GetSize(), size);
    EXPECT_EQ(pHeader->GetHeader()->GetRecordSize(), size);
    EXPECT_EQ(pHeader->GetNumSubRecords(), 2) << size;
    // The MAST behind the block shows that reading went on at the right offset for each size,
    // including 0 and the oversized 301 and 400.
    EXPECT_TRUE(SameBytes(WriteRecordBody(*pHeader), Cat(Sub("HEDR", block), Sub("MAST", Z("a.esm"))))) << size;
    // The numbers lie where the block reaches them, else read as 0.
    EXPECT_FLOAT_EQ(pHeader->GetVersion(), size >= 4 ? 2.0f : 0.0f) << size;
    EXPECT_EQ(pHeader->GetRecordCount(), size >= 300 ? 7 : 0) << size;
    // Tells a count that is absent from one that is stored as 0, since GetRecordCount gives 0 for
    // both.
    EXPECT_EQ(pHeader->HasRecordCount(), size >= 300) << size;
  }
}

// File type, author and description lie at bytes 4, 8 (32 wide) and 40 (256 wide);
// a text ends at its first zero, its width or the block's end.
TEST_F(EsmTES3Test, HeaderTextsEndAtZeroWidthOrBlock) {
  const struct {
    int32_t Size;
    int32_t FileType;
    const char* pAuthor;
    const char* pDescription;
  } cases[] = {
      {300, 1, "Ian", "Tools and armour"},
      {50, 1, "Ian", "Tools and "},
      {20, 1, "Ian", ""},
      {4, 0, "", ""},
  };
  for (const auto& c : cases) {
    Bytes block = Cat(F32(1.3f), Le32(1), Str("Ian"), Zeros(29), Str("Tools and armour"), Zeros(240), Le32(3));
    // Only shortens the block. At 50 bytes the description, which starts at byte 40, keeps 10
    // characters, "Tools and "; at 20 it is out of reach while the author still ends at its own
    // zero; at 4 even the file type is missing and reads as 0.
    block.resize(static_cast<size_t>(c.Size));
    LoadedRecord loaded = LoadRecord(Record("TES3", 0, {Sub("HEDR", block)}));
    ASSERT_TRUE(loaded.Ok) << c.Size;
    CEsmTES3* pHeader = AsHeader(loaded);
    EXPECT_EQ(pHeader->GetFileType(), c.FileType) << c.Size;
    EXPECT_EQ(pHeader->GetAuthor(), c.pAuthor) << c.Size;
    EXPECT_EQ(pHeader->GetDescription(), c.pDescription) << c.Size;
  }
  // A full-width author has no zero after it: it stops at its 32 bytes.
  const Bytes wide = Cat(F32(1.3f), Le32(0), Bytes(32, 'a'), Str("desc"), Zeros(256 - 4), Le32(0));
  LoadedRecord loaded = LoadRecord(Record("TES3", 0, {Sub("HEDR", wide)}));
  ASSERT_TRUE(loaded.Ok);
  // Without the limit of 32 the text would run on into "desc", which follows directly.
  EXPECT_EQ(AsHeader(loaded)->GetAuthor(), std::string(32, 'a'));
  EXPECT_EQ(AsHeader(loaded)->GetDescription(), "desc");
}

TEST_F(EsmTES3Test, DamagedHedrFailsTheRead) {
  struct Row {
    Bytes Body;
    const char* pMessage;
  };
  // clang-format off
  const Row rows[] = {
      {Cat(SubSized("HEDR", 300), Zeros(120)), "Failed to read section from file, only 120 of 300 bytes received!"},
      {Cat(SubSized("HEDR", 0x7FFFFFFF), Zeros(300)),
       "Failed to read section from file, only 300 of 2147483647 bytes received!"},
      {Cat(Sub("HEDR", NewHeaderBlock()), SubSized("DATA", 8), Le32(1)),
       "Failed to read section from file, only 0 of 4 bytes received!"},
  };
  // clang-format on
  for (const Row& row : rows) {
    // Clears the previous row's incident, so that the message compared below can only come from
    // this row.
    SystemErrorHandler.ClearErrors();
    CEsmFile file;
    // The record claims 100 bytes more than its body holds. In the last row that makes 420 against
    // a body of 320, so the DATA's 8 bytes fit the record's size and it is the end of the file
    // that stops the read. Its message speaks of 4 bytes because the pair is read one number at a
    // time: the first arrives, the second finds nothing.
    EXPECT_FALSE(LoadFile(file, RecordSized("TES3", static_cast<int32_t>(row.Body.size()) + 100, 0, 0, row.Body)));
    EXPECT_EQ(LastErrorText(), row.pMessage);
    ASSERT_EQ(file.GetNumRecords(), 1);
    // A failed read still leaves the damaged record in the file's list, with its proper class.
    EXPECT_NE(dynamic_cast<CEsmTES3*>(file.GetRecord(0)), nullptr);
  }
}

TEST_F(EsmTES3Test, RememberedHedrFollowsTheList) {
  // Only the exact type code is remembered; the later block replaces the earlier.
  LoadedRecord loaded = LoadRecord(Record("TES3", 0,
                                          {Sub("hedr", HeaderBlock(9.0f, 9, 0)), Sub("HEDR", HeaderBlock(1.5f, 2, 0)),
                                           Sub("HEDR", HeaderBlock(2.5f, 3, 0))}));
  ASSERT_TRUE(loaded.Ok);
  CEsmTES3* pHeader = AsHeader(loaded);
  // The class is chosen without regard to letter case, so "hedr" also becomes a CEsmSubHEDR,
  // although it is not the block that GetHeader gives.
  EXPECT_EQ(KindOf(pHeader->GetSubRecord(0)), typeid(CEsmSubHEDR));
  EXPECT_EQ(pHeader->GetHeader(), pHeader->GetSubRecord(2));
  EXPECT_FLOAT_EQ(pHeader->GetVersion(), 2.5f);

  // Loading into a used record drops the block remembered before. With no HEDR in the new bytes
  // the pointer must be null rather than stale, and the numbers fall back to 0.
  ASSERT_TRUE(LoadInto(*pHeader, Record("TES3", 0, {Sub("MAST", Z("x.esm"))})));
  EXPECT_EQ(pHeader->GetHeader(), nullptr);
  EXPECT_FLOAT_EQ(pHeader->GetVersion(), 0.0f);
  EXPECT_EQ(pHeader->GetRecordCount(), 0);

  // CreateNew empties the list before it adds its default block: the MAST just loaded is gone and
  // one subrecord remains.
  pHeader->CreateNew(nullptr);
  ASSERT_EQ(pHeader->GetNumSubRecords(), 1);
  EXPECT_EQ(pHeader->GetHeader(), pHeader->GetSubRecord(0));
  pHeader->Destroy();
  EXPECT_EQ(pHeader->GetHeader(), nullptr);
}

TEST_F(EsmTES3Test, CopyDuplicatesTheBlock) {
  const Bytes bytes =
      Record("TES3", 0x400,
             {Sub("HEDR", HeaderBlock(1.25f, 42, 0x3C)), Sub("MAST", Z("m.esm")), Sub("DATA", Cat(Le32(1), Le32(2)))});
  LoadedRecord loaded = LoadRecord(bytes);
  ASSERT_TRUE(loaded.Ok);
  CEsmTES3 copy;
  copy.Copy(loaded.pRecord.get());
  ASSERT_NE(copy.GetHeader(), nullptr);
  EXPECT_NE(copy.GetHeader(), AsHeader(loaded)->GetHeader());
  EXPECT_NE(copy.GetHeader()->GetData(), AsHeader(loaded)->GetHeader()->GetData());
  // The source is destroyed before the copy is read, so a block or data buffer shared between the
  // two would show up here.
  loaded.pRecord.reset();
  EXPECT_FLOAT_EQ(copy.GetVersion(), 1.25f);
  EXPECT_EQ(copy.GetRecordCount(), 42);
  // No SetSize is called on the copy, so the stored size and the 0x400 flags must have come over
  // with Copy.
  EXPECT_TRUE(SameBytes(WriteRecord(copy), bytes));
}

TEST_F(EsmTES3Test, HeaderAnswersOnlyTheBaseFields) {
  CEsmTES3 header;
  header.SetType(TES3);
  header.CreateNew(nullptr);
  EXPECT_STREQ(header.GetFieldString(ESM_FIELD_ID), "");
  EXPECT_STREQ(header.GetFieldString(ESM_FIELD_ITEMTYPE), "?");
  // A field the header does not know reads as an empty text, while setting one, as with the name
  // below, returns false.
  EXPECT_STREQ(header.GetFieldString(ESM_FIELD_WEIGHT), "");
  EXPECT_FALSE(header.SetFieldValue(ESM_FIELD_NAME, "x"));
  EXPECT_TRUE(header.SetFieldValue(ESM_FIELD_ID, "named"));  // no NAME: nothing changes, yet true
  EXPECT_STREQ(header.GetID(), "");
  EXPECT_EQ(header.GetNumSubRecords(), 1);
}

// Texts go into their fixed fields zero-filled; one that does not fit, or a block
// that does not reach the field, changes nothing.
TEST_F(EsmTES3Test, SettersFillTheFixedFieldsOrRefuse) {
  const Bytes block = Cat(F32(1.3f), Le32(0), Str("Ian"), Bytes(29, 0x55), Str("desc"), Zeros(252), Le32(3));
  // The author takes bytes 8 to 39 and the description bytes 40 to 295, so a block needs at least
  // 40 or 296 bytes to take them; at 295 even a single character is refused. A text may fill its
  // field without a zero after it, but a zero inside it is refused, as it would read back as just
  // "a".
  const struct {
    int32_t Size;
    bool Description;
    std::string Text;
    bool Taken;
  } cases[] = {
      {300, false, "Bo", true},
      {300, false, std::string(32, 'x'), true},
      {300, false, std::string(33, 'x'), false},
      {300, false, std::string("a\0b", 3), false},
      {300, true, std::string(256, 'y'), true},
      {300, true, std::string(257, 'y'), false},
      {39, false, "Bo", false},  // the block ends inside the author
      {40, false, "Bo", true},
      {295, true, "d", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Size) + " " + c.Text.substr(0, 4));
    Bytes data = block;
    data.resize(static_cast<size_t>(c.Size));
    LoadedRecord loaded = LoadRecord(Record("TES3", 0, {Sub("HEDR", data)}));
    ASSERT_TRUE(loaded.Ok);
    CEsmTES3* pHeader = AsHeader(loaded);
    // For the author this is "Ian" followed by 29 bytes of 0x55, since no zero ends it before its
    // width.
    const std::string before(c.Description ? pHeader->GetDescription() : pHeader->GetAuthor());
    EXPECT_EQ(c.Description ? pHeader->SetDescription(c.Text) : pHeader->SetAuthor(c.Text), c.Taken);
    EXPECT_EQ(c.Description ? pHeader->GetDescription() : pHeader->GetAuthor(), c.Taken ? c.Text : before);
    if (c.Taken && !c.Description) {
      // The old bytes after the author are cleared; the description is untouched.
      const Bytes written = WriteRecordBody(*pHeader);
      // The first 8 is the subrecord's type and size, the second the author's offset in the block.
      // For "Bo" the bytes 18 to 47 of the output must be zero; for a text of 32 characters the
      // range is empty.
      EXPECT_TRUE(std::all_of(written.begin() + 8 + 8 + static_cast<int32_t>(c.Text.size()), written.begin() + 8 + 40,
                              [](uint8_t b) { return b == 0; }));
      // The 40-byte block ends where the description would begin, so there is none to compare.
      if (c.Size == 300) {
        EXPECT_EQ(pHeader->GetDescription(), "desc");
      }
    }
  }
  LoadedRecord loaded = LoadRecord(Record("TES3", 0, {Sub("HEDR", block)}));
  AsHeader(loaded)->SetFileType(ESM_FILE_MASTER);
  EXPECT_EQ(AsHeader(loaded)->GetFileType(), 1);
  EXPECT_STREQ(CEsmTES3::FileTypeName(ESM_FILE_MASTER), "master");
  EXPECT_STREQ(CEsmTES3::FileTypeName(7), "unknown");
}

TEST_F(EsmTES3Test, MastersPairWithTheSizeAfterThem) {
  const Bytes bytes =
      Record("TES3", 0,
             {Sub("HEDR", NewHeaderBlock()), Sub("MAST", Z("Morrowind.esm")), Sub("DATA", Cat(Le32(-1), Le32(1))),
              Sub("MAST", Z("Lone.esm")), Sub("MAST", Z("Tribunal.esm")), Sub("DATA", Cat(Le32(4565686), Le32(0)))});
  LoadedRecord loaded = LoadRecord(bytes);
  ASSERT_TRUE(loaded.Ok);
  CEsmTES3* pHeader = AsHeader(loaded);
  // A size belongs to a master only when its DATA comes directly after it. "Lone.esm" is followed
  // by another MAST, so it gets -1 and does not borrow the size of "Tribunal.esm".
  const std::vector<CEsmMasterEntry> masters = pHeader->GetMasters();
  ASSERT_EQ(masters.size(), 3u);
  EXPECT_EQ(masters[0].Name, "Morrowind.esm");
  EXPECT_EQ(masters[0].Size, 0x1FFFFFFFFll);  // two halves, low first
  EXPECT_EQ(masters[1].Name, "Lone.esm");
  EXPECT_EQ(masters[1].Size, -1);
  EXPECT_EQ(masters[2].Size, 4565686);

  // Refused because this master has no DATA to hold the number, and none is added for it. The next
  // call is refused for its negative size.
  EXPECT_FALSE(CEsmTES3::SetMasterSize(masters[1], 10));
  EXPECT_FALSE(CEsmTES3::SetMasterSize(masters[2], -5));
  EXPECT_TRUE(CEsmTES3::SetMasterSize(masters[0], 1587716));
  // The size is split into halves, low first: 0x100000002 is stored as 2 and 1. The call before it
  // must also overwrite the old high half of 1 with 0, or the size would stay above 4 GB.
  EXPECT_TRUE(CEsmTES3::SetMasterSize(masters[2], 0x100000002ll));
  // The list is fetched again because the entries taken earlier still hold the sizes from before
  // the change.
  const std::vector<CEsmMasterEntry> after = pHeader->GetMasters();
  EXPECT_EQ(after[0].Size, 1587716);
  EXPECT_EQ(after[2].Size, 0x100000002ll);
  EXPECT_TRUE(SameBytes(
      WriteRecord(*pHeader),
      Record("TES3", 0,
             {Sub("HEDR", NewHeaderBlock()), Sub("MAST", Z("Morrowind.esm")), Sub("DATA", Cat(Le32(1587716), Le32(0))),
              Sub("MAST", Z("Lone.esm")), Sub("MAST", Z("Tribunal.esm")), Sub("DATA", Cat(Le32(2), Le32(1)))})));
}

}  // namespace
