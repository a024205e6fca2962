// Tests of CEsmRecord and the raw CEsmSubRecord: loading and writing, the subrecord
// factory, remembered subrecords, Copy, CreateNew, deletion, lookups and the base
// field ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "EsmTestBytes.h"
#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmRecord.h"
#include "esm/core/EsmRecordReader.h"
#include "esm/items/EsmWeapon.h"
#include "support/ErrorHandler.h"

using namespace esmbytes;
using namespace EsmTypes;

namespace {

// Fixture shared by the record tests. SystemErrorHandler is one global object and several tests
// count its errors or read the last one, so it is emptied before each test. It is emptied again
// afterwards, so that errors provoked on purpose do not reach whatever runs next in the same
// program.
class EsmRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }
};

// A plain record of a type, made outside any file.
std::unique_ptr<CEsmRecord> PlainRecord(EsmType type) {
  // Only the type is set. No NAME is added and no file is attached, so SetID has nothing to write
  // to until a test adds subrecords or calls CreateNew.
  auto pRecord = std::make_unique<CEsmRecord>();
  pRecord->SetType(type);
  return pRecord;
}

// A plain record holding the given subrecords, loaded from its bytes.
std::unique_ptr<CEsmRecord> Loaded(const Bytes& bytes) {
  // The type in the bytes decides the class of the record. "ZZZZ" gives a plain one, while "MISC"
  // gives one that knows its script subrecord, as the IsUsed test relies on. A test that needs a
  // plain record of a listed type must use PlainRecord with LoadInto instead.
  LoadedRecord loaded = LoadRecord(bytes);
  // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
  // in a function that returns one. A failed load is therefore reported, and the record is still
  // handed back.
  EXPECT_TRUE(loaded.Ok);
  // The move is needed: a member of a local object is not moved implicitly on return, and a
  // unique_ptr cannot be copied.
  return std::move(loaded.pRecord);
}

std::string SubText(const CEsmSubRecord* pSub) {
  // A dynamic_cast of a null pointer gives null too, so a missing subrecord and one of another
  // class both end as the placeholder text. The comparison then fails with a readable message
  // instead of crashing.
  auto* pName = dynamic_cast<const CEsmSubName*>(pSub);
  return pName != nullptr ? pName->GetName() : "<not a name>";
}

// ---- loading and writing ----

TEST_F(EsmRecordTest, LoadKeepsTheHeaderAndWritesItBackUnchanged) {
  // The size 27 is (8 + 6) for NAME, whose text has an ending zero, plus (8 + 5) for ABCD, whose
  // text has none. INT32_MIN adds the sign bit, giving flags 0xFFFF0401: every high bit must
  // survive, 0x400 means persistent, and 0x2000, the blocked bit, is left clear.
  const Bytes bytes = RecordSized("ZZZZ", 27, 0x12345678, 0x7FFF0401 | INT32_MIN,
                                  Cat(Sub("NAME", Z("thing")), Sub("ABCD", Str("hello"))));
  LoadedRecord loaded = LoadRecord(bytes);
  ASSERT_TRUE(loaded.Ok);
  CEsmRecord& record = *loaded.pRecord;
  EXPECT_EQ(loaded.EndPosition, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(record.GetSize(), 27);
  EXPECT_EQ(record.GetHeader(), 0x12345678);
  EXPECT_EQ(record.GetFlags(), static_cast<int32_t>(0x7FFF0401 | 0x80000000u));
  EXPECT_TRUE(record.IsPersist());
  EXPECT_FALSE(record.IsBlocked());
  ASSERT_EQ(record.GetNumSubRecords(), 2);
  EXPECT_EQ(record.GetSubRecord(1)->GetSize(), 5);
  // Positions 0 and 1 are the valid ones here. An index outside the list on either side answers
  // null rather than failing.
  EXPECT_EQ(record.GetSubRecord(2), nullptr);
  EXPECT_EQ(record.GetSubRecord(-1), nullptr);

  bool ok = false;
  EXPECT_TRUE(SameBytes(WriteRecord(record, &ok), bytes));
  EXPECT_TRUE(ok);
}

TEST_F(EsmRecordTest, WriteToAppendsTheBytesAFileHoldsWithTheSizeBroughtUpToDate) {
  const Bytes body = Cat(Sub("NAME", Z("thing")), Sub("ABCD", Str("hello")));
  // The header states a size the subrecords do not have.
  LoadedRecord loaded = LoadRecord(RecordSized("ZZZZ", static_cast<int32_t>(body.size()), 7, 0x400, body));
  ASSERT_TRUE(loaded.Ok);
  CEsmRecord& record = *loaded.pRecord;
  // Makes the stored size stale on purpose. WriteTo works out the real one, 14 + 13 = 27, writes
  // it and stores it in the record, which the GetSize check below confirms. WriteHeader does not
  // do this; it writes whatever size is stored.
  record.SetSize(3);
  // Text already in the string shows that WriteTo appends. If it cleared or overwrote its target,
  // the first six characters would not be "before".
  std::string bytes = "before";
  ASSERT_TRUE(record.WriteTo(bytes));
  const Bytes expected = RecordSized("ZZZZ", static_cast<int32_t>(body.size()), 7, 0x400, body);
  EXPECT_EQ(bytes.substr(0, 6), "before");
  EXPECT_TRUE(SameBytes(Bytes(bytes.begin() + 6, bytes.end()), expected));
  EXPECT_EQ(record.GetSize(), static_cast<int32_t>(body.size()));

  std::string sub;
  ASSERT_TRUE(record.GetSubRecord(1)->WriteTo(sub));
  EXPECT_TRUE(SameBytes(Bytes(sub.begin(), sub.end()), Sub("ABCD", Str("hello"))));
}

TEST_F(EsmRecordTest, SplitSubRecordsTakesWhatTheBytesHold) {
  // A negative size has no bytes; a size past the end takes what is there; fewer
  // bytes than a header after the last subrecord are no subrecord.
  Bytes bytes = RecordSized("ZZZZ", 0, 0, 0, Cat(Sub("NAME", Z("a")), Sub("NEGA", {})));
  // NEGA has no data, so the last four bytes of the record are its size field. Filling them with
  // 0xFF makes the size -1.
  bytes[bytes.size() - 4] = 0xFF;
  bytes[bytes.size() - 3] = 0xFF;
  bytes[bytes.size() - 2] = 0xFF;
  bytes[bytes.size() - 1] = 0xFF;
  // LONG states nine bytes of data but only 'x' and 'y' follow. The view keeps the stated 9 in
  // Size, while Data is cut to the two bytes present.
  const Bytes longSub = {'L', 'O', 'N', 'G', 9, 0, 0, 0, 'x', 'y'};
  bytes.insert(bytes.end(), longSub.begin(), longSub.end());
  std::vector<CEsmSubView> subs;
  SplitEsmSubRecords(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), subs);
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[0].Type, "NAME");
  // The length is given explicitly because a string_view made from the literal alone would stop at
  // the zero, and the ending zero is part of the subrecord's data.
  EXPECT_EQ(subs[0].Data, std::string_view("a\0", 2));
  EXPECT_EQ(subs[1].Size, -1);
  EXPECT_TRUE(subs[1].Data.empty());
  EXPECT_EQ(subs[2].Size, 9);
  EXPECT_EQ(subs[2].Data, "xy");
  // Cuts LONG from ten bytes to five, less than the eight of a subrecord header. The same vector
  // is passed again, so a count of 2 also shows that the splitter drops earlier results; appending
  // would have given 5.
  bytes.resize(bytes.size() - 5);
  SplitEsmSubRecords(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), subs);
  EXPECT_EQ(subs.size(), 2u);
}

TEST_F(EsmRecordTest, RecordOfSizeZeroReadsNoSubrecords) {
  // What follows the header belongs to the next record.
  LoadedRecord loaded = LoadRecord(Cat(RecordSized("ZZZZ", 0, 0, 0), Sub("NAME", Z("next"))));
  ASSERT_TRUE(loaded.Ok);
  EXPECT_EQ(loaded.pRecord->GetNumSubRecords(), 0);
  // Reading stops right after the 16 header bytes, which is where a reader of several records must
  // find the next type code.
  EXPECT_EQ(loaded.EndPosition, 16);
}

TEST_F(EsmRecordTest, ReadHeaderAttemptsEveryValue) {
  // Size and half the header word: the header and flags reads both fail.
  LoadedRecord loaded = LoadRecord(Cat(Type("ZZZZ"), Le32(40), Bytes{1, 2}));
  EXPECT_FALSE(loaded.Ok);
  EXPECT_EQ(loaded.pRecord->GetSize(), 40);
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 2);
  EXPECT_EQ(LastErrorText(), "Failed to read section from file, only 0 of 4 bytes received!");
}

TEST_F(EsmRecordTest, LoadStartsFromAnEmptyRecordButKeepsUserData) {
  // Every value that Load must reset starts out different from its empty state: persistent flag,
  // deletion mark, ID and count. Anything left over from the first load would show in the checks
  // at the end.
  auto pRecord = Loaded(Record("ZZZZ", 0x400, {Sub("NAME", Z("one")), Sub("DELE", Le32(0))}));
  pRecord->SetFieldValue(ESM_FIELD_USERDATA, "7");
  pRecord->SetFieldValue(ESM_FIELD_COUNT, "3");

  const std::string path = WriteTemp("again.esm", Record("ZZZZ", 0, {Sub("NAME", Z("two"))}));
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));
  // Load expects the stream just behind the four-byte type code, since the type has to be known
  // before a record object can be chosen. Without the seek the type code would be read as the
  // size.
  ASSERT_TRUE(file.Seek(4));
  ASSERT_TRUE(pRecord->Load(file));
  file.Close();
  RemoveFile(path);

  EXPECT_EQ(pRecord->GetNumSubRecords(), 1);
  EXPECT_STREQ(pRecord->GetID(), "two");
  EXPECT_FALSE(pRecord->IsDeleted());
  EXPECT_EQ(pRecord->GetFlags(), 0);
  EXPECT_EQ(pRecord->GetCount(), 0);
  EXPECT_EQ(pRecord->GetUserData(), 7);
}

TEST_F(EsmRecordTest, RawSubrecordReadsAndWritesItsBytesUnchanged) {
  // The zero in the middle and the 0xFF would be lost or changed if raw data were handled as text.
  const Bytes data = {'a', 0, 'B', 0xFF, 7};
  auto pRecord = Loaded(Record("ZZZZ", 0, {Sub("RAWS", data)}));
  CEsmSubRecord* pSub = pRecord->GetSubRecord(0);
  ASSERT_EQ(typeid(*pSub), typeid(CEsmSubRecord));
  // Fatal on purpose: the next line reads five bytes through the data pointer, which is only valid
  // if the subrecord holds that many.
  ASSERT_EQ(pSub->GetDataSize(), 5);
  EXPECT_EQ(Bytes(pSub->GetData(), pSub->GetData() + 5), data);
  EXPECT_TRUE(SameBytes(WriteSub(*pSub), Sub("RAWS", data)));
}

TEST_F(EsmRecordTest, RawSubrecordWithANegativeSizeHasNoDataAndWritesNone) {
  // The negative size counts as no data, so the next subrecord is read directly behind the eight
  // header bytes and NAME is still found.
  auto pRecord = Loaded(Record("ZZZZ", 0, {SubSized("RAWS", -3), Sub("NAME", Z("after"))}));
  ASSERT_EQ(pRecord->GetNumSubRecords(), 2);
  EXPECT_EQ(pRecord->GetSubRecord(0)->GetData(), nullptr);
  EXPECT_EQ(pRecord->GetSubRecord(0)->GetDataSize(), 0);
  EXPECT_STREQ(pRecord->GetID(), "after");
  // The size field is written back as -3, unchanged, yet it adds nothing to the total: 8 for the
  // RAWS header, then 8 + 6 for NAME with "after" and its zero, which makes 22.
  EXPECT_TRUE(SameBytes(WriteRecordBody(*pRecord), Cat(SubSized("RAWS", -3), Sub("NAME", Z("after")))));
  EXPECT_EQ(pRecord->CalculateSize(), 8 + 8 + 6);
}

TEST_F(EsmRecordTest, RawSubrecordWithoutDataSkipsItsSizeWhenWritten) {
  auto pRecord = PlainRecord(MakeEsmType("ZZZZ"));
  // GAPS gets a size of 3 but no data block, since it is neither loaded nor made new. Writing it
  // must still account for three bytes, expected here as zeros, or NAME would start earlier than
  // the size of GAPS says.
  pRecord->AddNewSubRecord(MakeEsmType("GAPS"), 3);
  pRecord->AddNewSubRecord(NAME, 0);
  // Works because AddNewSubRecord made the record remember the NAME. The text also replaces its
  // size of 0, so it is written with 2 bytes: "x" and the ending zero.
  pRecord->SetID("x");
  bool ok = false;
  EXPECT_TRUE(SameBytes(WriteRecordBody(*pRecord, &ok), Cat(Sub("GAPS", Zeros(3)), Sub("NAME", Z("x")))));
  EXPECT_TRUE(ok);
}

TEST_F(EsmRecordTest, WriteHeaderWritesTheStoredSize) {
  // The header says 5 although NAME takes 8 + 4 = 12 bytes. The subrecord is still read whole, the
  // stated 5 is kept as it was, and CalculateSize reports the real 12.
  auto pRecord = Loaded(RecordSized("ZZZZ", 5, 0, 0, Sub("NAME", Z("abc"))));
  EXPECT_EQ(pRecord->GetSize(), 5);
  EXPECT_EQ(pRecord->CalculateSize(), 12);
  const Bytes written = WriteRecord(*pRecord);
  ASSERT_GE(written.size(), 8u);
  EXPECT_EQ(Bytes(written.begin() + 4, written.begin() + 8), Le32(5));
  // A caller that uses WriteHeader has to bring the stored size up to date first, as here.
  // Otherwise the old value goes out, as the bytes at offset 4 have just shown.
  pRecord->SetSize(pRecord->CalculateSize());
  EXPECT_TRUE(SameBytes(WriteRecord(*pRecord), Record("ZZZZ", 0, {Sub("NAME", Z("abc"))})));
}

TEST_F(EsmRecordTest, WritesToAStreamThatRefusesThemReportEachShortWrite) {
  auto pRecord = Loaded(Record("ZZZZ", 0, {Sub("RAWS", Str("abc")), Sub("NAME", Z("n"))}));
  const std::string path = WriteTemp("readonly.esm", Zeros(4));
  CGenFile file;
  // The file is opened for reading only, so each write to it comes up short without needing a full
  // disk.
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));

  // WriteHeader tries all four values even after the first one fails, so one call reports four
  // errors.
  EXPECT_FALSE(pRecord->WriteHeader(file));
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 4);  // type, size, header word and flags
  EXPECT_EQ(LastErrorText(), "Failed to write section to file, only 0 of 4 bytes output!");

  // Starts the count again for the second half. Write puts out the subrecords only, not the record
  // header. Its three errors are the type, the size and the three data bytes "abc" of RAWS; the
  // NAME behind it is never tried.
  SystemErrorHandler.ClearErrors();
  EXPECT_FALSE(pRecord->Write(file));
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 3);  // the first subrecord's header and data, then stop
  EXPECT_EQ(LastErrorText(), "Failed to write section to file, only 0 of 3 bytes output!");
  file.Close();
  RemoveFile(path);
}

// ---- the subrecord factory and remembered subrecords ----

TEST_F(EsmRecordTest, AllocNewSubRecordUsesTheClassTableThenTheBaseTable) {
  // A type_info cannot be copied, so the row holds a reference. The objects that typeid refers to
  // last until the program ends.
  struct Row {
    const char* pType;
    const std::type_info& Kind;
  };
  CEsmTES3 header;
  // MAST, HEDR and DATA come from the header class's own table, NAME and DELE from the base table
  // behind it. Both are matched ignoring letter case. FNAM is in neither, so it becomes a raw
  // subrecord, just as MAST does in a plain record.
  const Row headerRows[] = {{"HEDR", typeid(CEsmSubHEDR)},  {"MAST", typeid(CEsmSubName)},
                            {"mast", typeid(CEsmSubName)},  {"DATA", typeid(CEsmSubLongPair)},
                            {"NAME", typeid(CEsmSubName)},  {"Dele", typeid(CEsmSubLong)},
                            {"FNAM", typeid(CEsmSubRecord)}};
  const Row plainRows[] = {{"NAME", typeid(CEsmSubName)},
                           {"nAmE", typeid(CEsmSubName)},
                           {"DELE", typeid(CEsmSubLong)},
                           {"MAST", typeid(CEsmSubRecord)},
                           {"NAM\0", typeid(CEsmSubRecord)}};
  auto check = [](CEsmRecord& record, const Row& row) {
    const EsmType type = MakeEsmType(row.pType);
    // The new subrecord is not put into the record's list, so the caller owns it and has to free
    // it, as this check does. The count of 0 at the end of the test confirms that nothing was
    // added.
    CEsmSubRecord* pSub = record.AllocNewSubRecord(type, 7);
    EXPECT_EQ(typeid(*pSub), row.Kind) << row.pType;
    EXPECT_EQ(pSub->GetType(), type) << row.pType;
    EXPECT_EQ(pSub->GetSize(), 7) << row.pType;  // neither read nor made new
    EXPECT_EQ(pSub->GetData(), nullptr) << row.pType;
    delete pSub;
  };
  for (const Row& row : headerRows) check(header, row);
  auto pPlain = PlainRecord(MakeEsmType("ZZZZ"));
  for (const Row& row : plainRows) check(*pPlain, row);
  EXPECT_EQ(header.GetNumSubRecords(), 0);
}

TEST_F(EsmRecordTest, LaterNameReplacesTheRememberedOne) {
  auto pRecord = Loaded(Record("ZZZZ", 0, {Sub("NAME", Z("first")), Sub("NAME", Z("second"))}));
  // Both subrecords stay in the list, and the ID comes from the one seen last. Writing the record
  // back therefore keeps the duplicate.
  EXPECT_STREQ(pRecord->GetID(), "second");
  EXPECT_EQ(pRecord->GetNumSubRecords(), 2);
}

TEST_F(EsmRecordTest, LowerCaseNameIsATextButNotTheID) {
  auto pRecord = Loaded(Record("ZZZZ", 0, {Sub("name", Z("hidden")), Sub("dele", Le32(0))}));
  ASSERT_EQ(pRecord->GetNumSubRecords(), 2);
  // Two rules meet here. The factory ignores letter case, so "name" becomes a text subrecord, but
  // the record remembers only the exact codes NAME and DELE. The text can be read, yet it is
  // neither the ID nor, for "dele", a deletion.
  EXPECT_EQ(KindOf(pRecord->GetSubRecord(0)), typeid(CEsmSubName));
  EXPECT_EQ(SubText(pRecord->GetSubRecord(0)), "hidden");
  EXPECT_STREQ(pRecord->GetID(), "");
  EXPECT_FALSE(pRecord->IsDeleted());
  EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_CHANGED), "");
}

TEST_F(EsmRecordTest, AddNewSubRecordAppendsAndRemembers) {
  auto pRecord = PlainRecord(MakeEsmType("ZZZZ"));
  CEsmSubRecord* pName = pRecord->AddNewSubRecord(NAME);
  ASSERT_NE(pName, nullptr);
  EXPECT_EQ(pRecord->GetSubRecord(0), pName);
  pRecord->SetID("Named");
  EXPECT_STREQ(pRecord->GetID(), "Named");
  // GetSize counts the five letters of "Named", while GetRecordSize adds the ending zero that is
  // written with them. Size calculations need the second.
  EXPECT_EQ(pName->GetSize(), 5);
  EXPECT_EQ(pName->GetRecordSize(), 6);
}

TEST_F(EsmRecordTest, SetIDWithoutNameChangesNothing) {
  auto pRecord = PlainRecord(MakeEsmType("ZZZZ"));
  // SetID changes a remembered NAME and does not create one. On a record without it the call does
  // nothing and the ID stays empty.
  pRecord->SetID("ghost");
  EXPECT_EQ(pRecord->GetNumSubRecords(), 0);
  EXPECT_STREQ(pRecord->GetID(), "");
}

// ---- Copy ----

TEST_F(EsmRecordTest, CopyIsADeepCopyWithItsOwnRememberedSubrecords) {
  CEsmFile owner;
  const Bytes body =
      Subs({Sub("NAME", Z("blade")), Sub("FNAM", Z("Blade")), Sub("DELE", Le32(0)), Sub("XTRA", Str("xyz"))});
  LoadedRecord loaded = LoadRecord(RecordSized("WEAP", static_cast<int32_t>(body.size()), 99, 0x2400, body));
  ASSERT_TRUE(loaded.Ok);
  CEsmRecord* pSource = loaded.pRecord.get();
  pSource->SetFile(&owner);
  pSource->SetFieldValue(ESM_FIELD_COUNT, "4");
  pSource->SetFieldValue(ESM_FIELD_USERDATA, "9");

  CEsmWeapon copy;
  // Gives the target a NAME of its own beforehand. Copy must drop it, or the target would end up
  // with five subrecords instead of the four of the source.
  copy.AddNewSubRecord(NAME)->SetSize(0);  // replaced by the copy
  copy.SetFieldValue(ESM_FIELD_USERDATA, "1");
  copy.Copy(pSource);

  EXPECT_EQ(copy.GetFile(), &owner);
  EXPECT_EQ(copy.GetType(), WEAP);
  EXPECT_EQ(copy.GetFlags(), 0x2400);
  EXPECT_EQ(copy.GetHeader(), 99);
  EXPECT_EQ(copy.GetSize(), pSource->GetSize());
  EXPECT_EQ(copy.GetCount(), 4);
  EXPECT_EQ(copy.GetUserData(), 1);  // UserData is not copied
  ASSERT_EQ(copy.GetNumSubRecords(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NE(copy.GetSubRecord(i), pSource->GetSubRecord(i));
    EXPECT_EQ(KindOf(copy.GetSubRecord(i)), KindOf(pSource->GetSubRecord(i)));
  }
  // Pointers differ and classes match, as checked above; equal bytes complete the proof that the
  // contents were copied in the same order.
  EXPECT_TRUE(SameBytes(WriteRecordBody(copy), WriteRecordBody(*pSource)));

  // The copy's remembered subrecords are its own.
  pSource->SetID("changed");
  pSource->SetFieldValue(ESM_FIELD_NAME, "Changed");
  pSource->ToggleDelete();
  EXPECT_STREQ(copy.GetID(), "blade");
  EXPECT_STREQ(copy.GetFieldString(ESM_FIELD_NAME), "Blade");
  EXPECT_TRUE(copy.IsDeleted());
  copy.SetID("mine");
  // Read through the list, not through GetID: the remembered NAME and the one at position 0 must
  // be the same object, or a changed ID would not be written.
  EXPECT_EQ(SubText(copy.GetSubRecord(0)), "mine");
}

TEST_F(EsmRecordTest, CopyIntoAnotherClassTakesValuesFromRawBytes) {
  // A plain record keeps FNAM and INDX raw; the armour class reads them as a text and
  // a byte.
  const Bytes bytes =
      Record("ARMO", 0, {Sub("NAME", Z("cuirass")), Sub("FNAM", Z("Iron Cuirass")), Sub("INDX", Bytes{5})});
  // Loaded would pick the armour class for "ARMO", so the plain record is made first and then
  // filled.
  auto pPlain = PlainRecord(MakeEsmType("ARMO"));
  ASSERT_TRUE(LoadInto(*pPlain, bytes));
  ASSERT_EQ(KindOf(pPlain->GetSubRecord(1)), typeid(CEsmSubRecord));
  CEsmArmor armor;
  // The target's own factory chooses the subrecord classes, and each then takes its value from the
  // source's raw bytes. INDX with the single byte 5 becomes a byte subrecord of value 5, and
  // writing it gives the same bytes again.
  armor.Copy(pPlain.get());
  ASSERT_EQ(armor.GetNumSubRecords(), 3);
  EXPECT_STREQ(armor.GetID(), "cuirass");
  EXPECT_STREQ(armor.GetFieldString(ESM_FIELD_NAME), "Iron Cuirass");
  auto* pIndex = dynamic_cast<CEsmSubByte*>(armor.GetSubRecord(2));
  ASSERT_NE(pIndex, nullptr);
  EXPECT_EQ(pIndex->GetValue(), 5);
  EXPECT_TRUE(SameBytes(WriteRecordBody(armor), WriteRecordBody(*pPlain)));
}

TEST_F(EsmRecordTest, CopyOfItselfKeepsTheRecord) {
  auto pRecord = Loaded(Record("ZZZZ", 0, {Sub("NAME", Z("self"))}));
  // Copy clears the target before filling it. With source and target being one record, that would
  // destroy what is to be copied, so this case has to leave the record alone.
  pRecord->Copy(pRecord.get());
  EXPECT_STREQ(pRecord->GetID(), "self");
  EXPECT_EQ(pRecord->GetNumSubRecords(), 1);
}

// ---- CreateNew and Destroy ----

TEST_F(EsmRecordTest, CreateNewAddsAnEmptyNameExceptForTypesWithoutOne) {
  struct Row {
    const char* pType;
    int32_t Subrecords;
  };
  // Every listed type as its list says, then the exact code only: other letter case
  // and types outside the list start with the name.
  std::vector<Row> rows = {
#define ESM_RECORD(code, cls, start) {#code, EsmNewRecord::start == EsmNewRecord::Empty ? 0 : 1},
#include "esm/core/EsmTypeList.def"
  };
  rows.insert(rows.end(), {{"skil", 1}, {"ZZZZ", 1}});
  // Pins the number of types that start empty. The expected counts are taken from the same list
  // the code uses, so a changed entry would pass the loop below unnoticed; this number makes such
  // a change show. Neither of the two added rows counts towards it.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Row& row) { return row.Subrecords == 0; }), 6);
  CEsmFile owner;
  for (const Row& row : rows) {
    auto pRecord = PlainRecord(MakeEsmType(row.pType));
    // Fills the record first, so CreateNew has something to clear: a NAME of 8 + 5 = 13 bytes,
    // header word 55 and the persistent flag. User data is the one value set here that must
    // survive.
    ASSERT_TRUE(LoadInto(*pRecord, RecordSized(row.pType, 13, 55, 0x400, Sub("NAME", Z("old!")))));
    pRecord->SetFieldValue(ESM_FIELD_COUNT, "3");
    pRecord->SetFieldValue(ESM_FIELD_USERDATA, "8");
    pRecord->CreateNew(&owner);
    EXPECT_EQ(pRecord->GetNumSubRecords(), row.Subrecords) << row.pType;
    EXPECT_EQ(pRecord->GetFile(), &owner);
    EXPECT_EQ(pRecord->GetHeader(), 0);
    EXPECT_EQ(pRecord->GetFlags(), 0);
    // Zero even when a NAME was just added: the stored size is not kept in step with the list and
    // has to be calculated before writing.
    EXPECT_EQ(pRecord->GetSize(), 0);
    EXPECT_EQ(pRecord->GetCount(), 0);
    EXPECT_EQ(pRecord->GetUserData(), 8);
    EXPECT_STREQ(pRecord->GetID(), "");
    if (row.Subrecords == 1) {
      EXPECT_TRUE(pRecord->GetSubRecord(0)->IsType(NAME));
      // An empty text still takes one byte, the ending zero, so the new NAME has a data size of 1
      // and not 0.
      EXPECT_TRUE(SameBytes(WriteRecordBody(*pRecord), Sub("NAME", Z(""))));
    }
  }
}

TEST_F(EsmRecordTest, CreateNewOfAClassStartsWithTheName) {
  CEsmWeapon weapon;
  weapon.SetType(WEAP);
  // A null file is allowed; the record then simply belongs to none. The class adds its own
  // subrecords behind the NAME, hence at least two.
  weapon.CreateNew(nullptr);
  ASSERT_GE(weapon.GetNumSubRecords(), 2);
  EXPECT_TRUE(weapon.GetSubRecord(0)->IsType(NAME));
  weapon.SetID("new");
  EXPECT_STREQ(weapon.GetID(), "new");
}

TEST_F(EsmRecordTest, DestroyEmptiesTheRecordButKeepsItsIdentity) {
  CEsmFile owner;
  auto pRecord = Loaded(RecordSized("ZZZZ", 21, 66, 0x400, Cat(Sub("NAME", Z("gone")), Sub("DELE", Le32(0)))));
  pRecord->SetFile(&owner);
  pRecord->SetFieldValue(ESM_FIELD_USERDATA, "5");
  pRecord->SetFieldValue(ESM_FIELD_COUNT, "5");
  // Destroy clears the content: subrecords, size, flags and count. Type, file, header word and
  // user data stay. CreateNew differs in that it also resets the header word, to 0.
  pRecord->Destroy();
  EXPECT_EQ(pRecord->GetNumSubRecords(), 0);
  EXPECT_STREQ(pRecord->GetID(), "");
  EXPECT_FALSE(pRecord->IsDeleted());
  EXPECT_EQ(pRecord->GetSize(), 0);
  EXPECT_EQ(pRecord->GetFlags(), 0);
  EXPECT_EQ(pRecord->GetCount(), 0);
  EXPECT_EQ(pRecord->GetHeader(), 66);
  EXPECT_EQ(pRecord->GetUserData(), 5);
  EXPECT_EQ(pRecord->GetType(), MakeEsmType("ZZZZ"));
  EXPECT_EQ(pRecord->GetFile(), &owner);
}

// ---- deletion ----

TEST_F(EsmRecordTest, ToggleDeleteRemovesEveryMarkerThenAddsOne) {
  // Two marks with different values, 5 and 6, stand on either side of the NAME. The presence of a
  // mark makes the record deleted, not its value, and one toggle has to remove both or the record
  // would still be deleted in the file.
  auto pRecord = Loaded(Record("ZZZZ", 0, {Sub("DELE", Le32(5)), Sub("NAME", Z("d")), Sub("DELE", Le32(6))}));
  EXPECT_TRUE(pRecord->IsDeleted());
  EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_CHANGED), "D");

  pRecord->ToggleDelete();
  EXPECT_FALSE(pRecord->IsDeleted());
  EXPECT_EQ(pRecord->GetNumSubRecords(), 1);
  EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_CHANGED), "");

  pRecord->ToggleDelete();
  EXPECT_TRUE(pRecord->IsDeleted());
  EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_CHANGED), "D");
  // The new mark carries the value 0; neither old value comes back.
  EXPECT_TRUE(SameBytes(WriteRecordBody(*pRecord), Cat(Sub("NAME", Z("d")), Sub("DELE", Le32(0)))));
}

TEST_F(EsmRecordTest, SetDeleteAddsOneMarkerAndRemovesAll) {
  auto pRecord = Loaded(Record("ZZZZ", 0, {Sub("NAME", Z("d"))}));
  EXPECT_TRUE(pRecord->SetFieldValue(ESM_FIELD_DELETE, "yes"));
  // The field has already added a mark, so this second request must not add another. The count of
  // 2 is the NAME and one DELE.
  pRecord->SetDelete(true);
  EXPECT_EQ(pRecord->GetNumSubRecords(), 2);
  EXPECT_TRUE(pRecord->IsDeleted());
  // The delete field can be set but gives no text. The state is shown by the "D" of the changed
  // field.
  EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_DELETE), "");

  // Adds a second mark directly, which SetDelete itself would not do. The "0" below then has to
  // remove both, taking the list from three subrecords to one.
  pRecord->AddNewSubRecord(DELE)->CreateNew();
  EXPECT_TRUE(pRecord->SetFieldValue(ESM_FIELD_DELETE, "0"));
  EXPECT_FALSE(pRecord->IsDeleted());
  EXPECT_EQ(pRecord->GetNumSubRecords(), 1);
  pRecord->SetDelete(false);  // nothing left to remove
  EXPECT_EQ(pRecord->GetNumSubRecords(), 1);
}

TEST_F(EsmRecordTest, DeleteSubRecordsRemovesOneExactTypeAndCountsThem) {
  auto pRecord = Loaded(Record("ZZZZ", 0,
                               {Sub("ABCD", Str("1")), Sub("NAME", Z("n")), Sub("ABCD", Str("2")),
                                Sub("abcd", Str("3")), Sub("ABCD", Str("4"))}));
  // The matches stand first, in the middle and last, so removing one must not make the walk skip
  // another. "abcd" stays because the type is compared exactly, unlike in the factory.
  EXPECT_EQ(pRecord->DeleteSubRecords(MakeEsmType("ABCD")), 3);
  ASSERT_EQ(pRecord->GetNumSubRecords(), 2);
  EXPECT_TRUE(pRecord->GetSubRecord(0)->IsType(NAME));
  EXPECT_TRUE(pRecord->GetSubRecord(1)->IsType(MakeEsmType("abcd")));
  EXPECT_EQ(pRecord->DeleteSubRecords(MakeEsmType("ABCD")), 0);
}

TEST_F(EsmRecordTest, RemoveAndDeleteSubRecordTakeOneOutOfTheList) {
  auto pRecord = Loaded(Record("ZZZZ", 0, {Sub("AAAA", {}), Sub("BBBB", {}), Sub("CCCC", {})}));
  CEsmSubRecord* pMiddle = pRecord->GetSubRecord(1);
  // Takes the subrecord out of the list without freeing it, so ownership passes to the caller.
  // DeleteSubRecord below does both.
  pRecord->RemoveSubRecord(pMiddle);
  ASSERT_EQ(pRecord->GetNumSubRecords(), 2);
  EXPECT_TRUE(pRecord->GetSubRecord(1)->IsType(MakeEsmType("CCCC")));
  // Removed, not destroyed: it is still ours to use and free.
  EXPECT_TRUE(pMiddle->IsType(MakeEsmType("BBBB")));
  delete pMiddle;

  EXPECT_FALSE(pRecord->DeleteSubRecord(nullptr));
  EXPECT_TRUE(pRecord->DeleteSubRecord(pRecord->GetSubRecord(0)));
  ASSERT_EQ(pRecord->GetNumSubRecords(), 1);
  EXPECT_TRUE(pRecord->GetSubRecord(0)->IsType(MakeEsmType("CCCC")));
}

// Whatever takes subrecords out of the list, the remembered ones follow: no pointer
// is left to a subrecord that is gone, and one that stays is still found.
TEST_F(EsmRecordTest, RememberedSubrecordsFollowDeletions) {
  CEsmFile file;
  // CreateNewRecord returns the base class, and GetData further down needs the weapon class. The
  // test does not free this record, since the file made it.
  auto* pWeapon = dynamic_cast<CEsmWeapon*>(file.CreateNewRecord(WEAP));
  ASSERT_NE(pWeapon, nullptr);
  pWeapon->SetFieldValue(ESM_FIELD_ID, "blade");
  pWeapon->SetFieldValue(ESM_FIELD_NAME, "Blade");
  pWeapon->SetFieldValue(ESM_FIELD_WEIGHT, "2.5");
  pWeapon->ToggleDelete();

  // Only the ID is lost. Name and deletion are answered from other remembered subrecords, which
  // must not be forgotten along with the NAME.
  EXPECT_EQ(pWeapon->DeleteSubRecords(NAME), 1);
  EXPECT_STREQ(pWeapon->GetID(), "");
  EXPECT_STREQ(pWeapon->GetFieldString(ESM_FIELD_NAME), "Blade");
  EXPECT_STREQ(pWeapon->GetFieldString(ESM_FIELD_CHANGED), "D");

  int32_t position;
  EXPECT_TRUE(pWeapon->DeleteSubRecord(pWeapon->FindFirstSubRecord(FNAM, position)));
  EXPECT_STREQ(pWeapon->GetFieldString(ESM_FIELD_NAME), "");
  EXPECT_STREQ(pWeapon->GetFieldString(ESM_FIELD_WEIGHT), "2.50");

  CEsmSubRecord* pData = pWeapon->GetData();
  // The subrecord still exists, so a pointer kept by the weapon would seem to work until the
  // delete below. GetData must already answer null here, and the weight falls back to "0.00".
  pWeapon->RemoveSubRecord(pData);
  EXPECT_EQ(pWeapon->GetData(), nullptr);
  EXPECT_STREQ(pWeapon->GetFieldString(ESM_FIELD_WEIGHT), "0.00");
  delete pData;

  // The header is untouched by all this.
  EXPECT_TRUE(pWeapon->IsDeleted());
  EXPECT_STREQ(pWeapon->GetFieldString(ESM_FIELD_CHANGED), "D");
}

// The deletion mark goes right after the NAME that gives the ID, as in the game's
// files; a record whose ID is another subrecord (INFO's INAM) or that has no NAME
// (a script) gets it last.
TEST_F(EsmRecordTest, ToggleDeletePlacesTheMarkAfterTheName) {
  struct Case {
    Bytes RecordBytes;
    std::vector<std::string> Expected;
  };
  // clang-format off
  const Case cases[] = {
      {Record("WEAP", 0, {Sub("NAME", Z("blade")), Sub("MODL", Z("w.nif")), Sub("FNAM", Z("Blade"))}),
       {"NAME", "DELE", "MODL", "FNAM"}},
      {Record("WEAP", 0, {Sub("NAME", Z("blade"))}), {"NAME", "DELE"}},
      {Record("INFO", 0, {Sub("INAM", Z("1")), Sub("PNAM", Z("")), Sub("NAME", Z("Hello"))}),
       {"INAM", "PNAM", "NAME", "DELE"}},
      {Record("SCPT", 0, {Sub("SCHD", Zeros(52)), Sub("SCTX", Str("begin"))}), {"SCHD", "SCTX", "DELE"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto pRecord = Loaded(c.RecordBytes);
    // Names the case by its first subrecord type in a failure message, since all cases run through
    // the same checks.
    SCOPED_TRACE(c.Expected.front());
    pRecord->ToggleDelete();
    std::vector<std::string> types;
    for (CEsmSubRecord* pSub : pRecord->GetSubRecords()) {
      char type[4];
      EsmTypeToBytes(pSub->GetType(), type);
      // The type is four characters without an ending zero, so the length has to be given.
      types.emplace_back(type, 4);
    }
    EXPECT_EQ(types, c.Expected);
    EXPECT_TRUE(pRecord->IsDeleted());
    pRecord->ToggleDelete();
    EXPECT_FALSE(pRecord->IsDeleted());
    // The second toggle must take out exactly the mark the first one put in. In the first case
    // four subrecords become three again.
    EXPECT_EQ(pRecord->GetNumSubRecords(), static_cast<int32_t>(c.Expected.size()) - 1);
  }
}

// Each subrecord class answers the form of its data, without a cast.
TEST_F(EsmRecordTest, SubrecordsAnswerTheirKind) {
  // All are default-constructed and hold no loaded data, so the kind depends on the class alone.
  // The three text classes share one kind, so code that asks for the kind need not know which of
  // them it has.
  CEsmSubRecord raw;
  CEsmSubName name;
  CEsmSubName32 name32;
  CEsmSubName512 name512;
  CEsmSubLong number32;
  CEsmSubShort number16;
  CEsmSubByte number8;
  CEsmSubFloat real;
  CEsmSubLongPair pair;
  CEsmSubWPDT data;
  CEsmSubNpcNPDT forms;
  CEsmSubCellRef reference;
  // clang-format off
  const std::pair<const CEsmSubRecord*, EsmSubKind> cases[] = {
      {&raw,      EsmSubKind::Raw},   {&name,   EsmSubKind::Name},  {&name32, EsmSubKind::Name},
      {&name512,  EsmSubKind::Name},  {&number32, EsmSubKind::Long}, {&number16, EsmSubKind::Short},
      {&number8,  EsmSubKind::Byte},  {&real,   EsmSubKind::Float}, {&pair,   EsmSubKind::Pair},
      {&data,     EsmSubKind::Data},  {&forms,  EsmSubKind::Block}, {&reference, EsmSubKind::Block},
  };
  // clang-format on
  for (const auto& [pSub, kind] : cases) {
    SCOPED_TRACE(typeid(*pSub).name());
    EXPECT_EQ(pSub->GetSubKind(), kind);
  }
}

// A subrecord that is not one of this record's list is not deleted.
TEST_F(EsmRecordTest, DeleteSubRecordRefusesAStranger) {
  auto pRecord = Loaded(Record("ZZZZ", 0, {Sub("AAAA", {})}));
  // Lives on the stack, so freeing it would be an error. DeleteSubRecord has to look for it in the
  // list before it deletes anything.
  CEsmSubRecord stranger;
  EXPECT_FALSE(pRecord->DeleteSubRecord(&stranger));
  EXPECT_EQ(pRecord->GetNumSubRecords(), 1);
}

// ---- lookups ----

TEST_F(EsmRecordTest, FindSubRecordMatchesTheExactTypeAndLeavesThePosition) {
  auto pRecord =
      Loaded(Record("ZZZZ", 0, {Sub("MAST", Z("a")), Sub("DATA", Zeros(8)), Sub("mast", Z("b")), Sub("MAST", Z("c"))}));
  // A meaningless start value: FindFirstSubRecord must begin at the front whatever it is given,
  // and leave the position of the match there.
  int32_t position = 42;
  CEsmSubRecord* pSub = pRecord->FindFirstSubRecord(MakeEsmType("MAST"), position);
  EXPECT_EQ(pSub, pRecord->GetSubRecord(0));
  EXPECT_EQ(position, 0);
  // The search goes on behind the stored position. From 0 it passes DATA at 1 and "mast" at 2,
  // whose letter case differs, and stops at 3. The next call finds nothing and returns null.
  pSub = pRecord->FindNextSubRecord(MakeEsmType("MAST"), position);
  EXPECT_EQ(pSub, pRecord->GetSubRecord(3));
  EXPECT_EQ(position, 3);
  EXPECT_EQ(pRecord->FindNextSubRecord(MakeEsmType("MAST"), position), nullptr);
  EXPECT_EQ(pRecord->FindFirstSubRecord(MakeEsmType("XXXX"), position), nullptr);
}

TEST_F(EsmRecordTest, FindSearchesEverySubrecordIgnoringCase) {
  const Bytes zero = {0};
  // The DELE value 0x6C6C6548 is stored low byte first as 48 65 6C 6C, which reads "Hell". The
  // last check uses this to show that a number is not searched even when its bytes would match.
  auto pRecord = Loaded(Record(
      "ZZZZ", 0,
      {Sub("NAME", Z("ident")), Sub("RAWS", Cat(Str("Hello"), zero, Str("World"))), Sub("DELE", Le32(0x6C6C6548))}));
  struct Row {
    Bytes Search;  // searched as its bytes, and by text subrecords up to its first zero
    bool Found;
  };
  // clang-format off
  const Row rows[] = {
      {Str("IDEN"), true},                               // in the NAME text
      {Str("WORLD"), true},                              // in the raw bytes, after a zero byte
      {Cat(Str("o"), zero, Str("w")), true},             // across the zero byte
      {Cat(Str("Hello"), zero, Str("World!")), false},   // longer than every block
      {Str("absent"), false},
  };
  // clang-format on
  for (const Row& row : rows) {
    // The zero is added for the text subrecords, which read the search as a C string. It is not
    // counted in the size, so the raw search does not look for it. The data points into this
    // buffer, which must therefore last until Find returns.
    const Bytes text = Cat(row.Search, zero);
    CEsmFindData data{text.data(), static_cast<int32_t>(row.Search.size())};
    EXPECT_EQ(pRecord->Find(data), row.Found) << std::string(row.Search.begin(), row.Search.end());
  }
  // Number kinds keep no data block: their bytes are never searched.
  const Bytes hell = Z("Hell");
  CEsmFindData data{hell.data(), 4};
  // Asks the number subrecord directly. The record as a whole would find "Hell" in the "Hello" of
  // its raw subrecord.
  EXPECT_FALSE(pRecord->GetSubRecord(2)->Find(data));
}

TEST_F(EsmRecordTest, IsSameNeedsOneTypeAndOneNonEmptyID) {
  struct Row {
    const char* pTypeA;
    const char* pIDA;
    const char* pTypeB;
    const char* pIDB;
    bool Same;
  };
  // Only the first 64 characters of an ID count in this comparison. These two differ at the 65th
  // and so are the same, and so is the 64-character ID against the longer one. The rows keep
  // pointers into these strings, so the strings must outlive them.
  const std::string long64(64, 'k');
  const std::string longA = long64 + "A";
  const std::string longB = long64 + "B";
  // clang-format off
  const Row rows[] = {
      {"WEAP", "Sword", "WEAP", "sWORD", true},
      {"WEAP", "Sword", "weap", "Sword", false},
      {"WEAP", "Sword", "MISC", "Sword", false},
      {"WEAP", "Sword", "WEAP", "Swords", false},
      {"WEAP", "", "WEAP", "", false},
      {"WEAP", "x", "WEAP", "", false},
      {"WEAP", longA.c_str(), "WEAP", longB.c_str(), true},
      {"WEAP", long64.c_str(), "WEAP", longB.c_str(), true},
  };
  // clang-format on
  for (const Row& row : rows) {
    auto pA = Loaded(Record(row.pTypeA, 0, {Sub("NAME", Z(row.pIDA))}));
    auto pB = Loaded(Record(row.pTypeB, 0, {Sub("NAME", Z(row.pIDB))}));
    EXPECT_EQ(pA->IsSame(pB.get()), row.Same) << row.pIDA << " / " << row.pIDB;
  }
  auto pNoName = PlainRecord(WEAP);
  // Even the same object is not the same as itself without an ID; otherwise all records lacking a
  // NAME would match each other.
  EXPECT_FALSE(pNoName->IsSame(pNoName.get()));
}

TEST_F(EsmRecordTest, IsIDAndIsUsedCompareIgnoringCase) {
  auto pRecord =
      Loaded(Record("ZZZZ", 0, {Sub("NAME", Z("Self")), Sub("SCRI", Z("OtherScript")), Sub("RAWS", Z("rawid"))}));
  EXPECT_TRUE(pRecord->IsID("sElF"));
  EXPECT_FALSE(pRecord->IsID("Sel"));
  EXPECT_FALSE(pRecord->IsUsed("SELF"));         // a record does not use itself
  EXPECT_FALSE(pRecord->IsUsed("OtherScript"));  // SCRI is raw in a plain record
  EXPECT_FALSE(pRecord->IsUsed("rawid"));

  // The MISC class knows SCRI as the ID of a script, so the same subrecord now counts as a use.
  // The whole ID has to match, and the item's own ID still does not count.
  auto pItem = Loaded(Record("MISC", 0, {Sub("NAME", Z("Self")), Sub("SCRI", Z("OtherScript"))}));
  EXPECT_TRUE(pItem->IsUsed("otherSCRIPT"));
  EXPECT_FALSE(pItem->IsUsed("Other"));
  EXPECT_FALSE(pItem->IsUsed("self"));
}

// ---- base field ids ----

TEST_F(EsmRecordTest, BaseFieldTexts) {
  CEsmFile owner;
  // Flags 0x2000 set the blocked bit alone, so "Yes" for blocked and "No" for persistent show that
  // the two bits are not mixed up.
  auto pRecord = Loaded(RecordSized("ZZZZ", 11, 0, 0x2000, Sub("NAME", Z("id"))));
  pRecord->SetFieldValue(ESM_FIELD_COUNT, "-12");
  pRecord->SetFieldValue(ESM_FIELD_USERDATA, "2147483647");
  struct Row {
    int32_t Field;
    const char* pText;
  };
  // clang-format off
  const Row rows[] = {
      {ESM_FIELD_COUNT, "-12"},  {ESM_FIELD_NAME, ""},       {ESM_FIELD_PERSIST, "No"},
      {ESM_FIELD_BLOCKED, "Yes"}, {ESM_FIELD_CHANGED, ""},   {ESM_FIELD_ITEMTYPE, "?"},
      {ESM_FIELD_USERDATA, "2147483647"}, {ESM_FIELD_DELETE, ""}, {ESM_FIELD_ID, "id"},
      {ESM_FIELD_WEIGHT, ""},    {150, ""},                  {-1, ""},
  };
  // clang-format on
  for (const Row& row : rows) EXPECT_STREQ(pRecord->GetFieldString(row.Field), row.pText) << row.Field;

  // Belonging to a file is not enough for the star; the file must also be active. The deletion
  // letter is independent of that and comes after the star.
  pRecord->SetFile(&owner);
  EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_CHANGED), "");
  owner.SetActive(true);
  EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_CHANGED), "*");
  pRecord->ToggleDelete();
  EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_CHANGED), "*D");
}

TEST_F(EsmRecordTest, SetBaseFieldsFromText) {
  struct Row {
    int32_t Field;
    const char* pText;
    bool Result;
    const char* pAfter;  // GetFieldString of the field afterwards
  };
  // clang-format off
  const Row rows[] = {
      {ESM_FIELD_COUNT, "  42abc", true, "42"},
      {ESM_FIELD_COUNT, "abc", true, "0"},
      {ESM_FIELD_COUNT, "99999999999", true, "2147483647"},
      {ESM_FIELD_COUNT, "-99999999999", true, "-2147483648"},
      {ESM_FIELD_USERDATA, "-5", true, "-5"},
      {ESM_FIELD_PERSIST, "yes", true, "Yes"},
      {ESM_FIELD_PERSIST, "maybe", true, "No"},
      {ESM_FIELD_PERSIST, "TRUE", true, "Yes"},
      {ESM_FIELD_PERSIST, "0", true, "No"},
      {ESM_FIELD_BLOCKED, "1", true, "Yes"},
      {ESM_FIELD_BLOCKED, "No", true, "No"},
      {ESM_FIELD_ID, "", false, "orig"},
      {ESM_FIELD_ID, "Renamed", true, "Renamed"},
  };
  // clang-format on
  for (const Row& row : rows) {
    // A fresh record for each row keeps one setting from affecting the next. Flag bit 1 belongs to
    // neither persistent nor blocked, so it shows whether setting those disturbs other bits.
    auto pRecord = Loaded(Record("ZZZZ", 0x0001, {Sub("NAME", Z("orig"))}));
    EXPECT_EQ(pRecord->SetFieldValue(row.Field, row.pText), row.Result) << row.Field << " " << row.pText;
    EXPECT_STREQ(pRecord->GetFieldString(row.Field), row.pAfter) << row.Field << " " << row.pText;
    EXPECT_EQ(pRecord->GetFlags() & 1, 1);  // other flag bits stay
  }
}

TEST_F(EsmRecordTest, SetFieldValueRejectsIdsTheBaseDoesNotSet) {
  auto pRecord = Loaded(Record("ZZZZ", 0, {Sub("NAME", Z("orig"))}));
  for (int32_t field : std::initializer_list<int32_t>{ESM_FIELD_NAME, ESM_FIELD_CHANGED, ESM_FIELD_ITEMTYPE, 150}) {
    // Cleared for each id, so the error read below must come from this call and not from the one
    // before.
    SystemErrorHandler.ClearErrors();
    EXPECT_FALSE(pRecord->SetFieldValue(field, "1")) << field;
    EXPECT_EQ(LastErrorText(), "Unknown field ID " + std::to_string(field) + " specified!");
    EXPECT_EQ(LastErrorCode(), ERR_BADINPUT);
  }
  EXPECT_STREQ(pRecord->GetID(), "orig");
}

TEST_F(EsmRecordTest, CompareBaseFields) {
  CEsmFile activeFile;
  activeFile.SetActive(true);
  auto pA = Loaded(Record("ZZZZ", 0x400, {Sub("NAME", Z("apple"))}));
  auto pB = Loaded(Record("ZZZZ", 0x2000, {Sub("NAME", Z("BANANA")), Sub("DELE", Le32(0))}));
  // The true difference, 2147483647 + 2147483648 = 4294967295, does not fit in 32 bits. A plain
  // subtraction would wrap to -1 and turn the sort order round.
  pA->SetFieldValue(ESM_FIELD_COUNT, "2147483647");
  pB->SetFieldValue(ESM_FIELD_COUNT, "-2147483648");
  pA->SetFieldValue(ESM_FIELD_USERDATA, "3");
  pB->SetFieldValue(ESM_FIELD_USERDATA, "10");
  pA->SetFile(&activeFile);

  EXPECT_EQ(pA->CompareFields(ESM_FIELD_COUNT, pB.get()), INT32_MAX);  // held to the 32-bit range
  EXPECT_EQ(pB->CompareFields(ESM_FIELD_COUNT, pA.get()), INT32_MIN);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_USERDATA, pB.get()), -7);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_PERSIST, pB.get()), 1);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_BLOCKED, pB.get()), -1);
  // (other deleted - this deleted) * 10 + (other active - this active)
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_CHANGED, pB.get()), 10 - 1);
  EXPECT_EQ(pB->CompareFields(ESM_FIELD_CHANGED, pA.get()), -10 + 1);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_CHANGED, pA.get()), 0);
  // Shows that letter case is ignored: compared byte by byte, the capital "B" would come before
  // the small "a" and the result would be positive.
  EXPECT_LT(pA->CompareFields(ESM_FIELD_ID, pB.get()), 0);
  EXPECT_GT(pB->CompareFields(ESM_FIELD_ID, pA.get()), 0);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_ITEMTYPE, pB.get()), 0);
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_DELETE, pB.get()), 0);
  EXPECT_EQ(pA->CompareFields(150, pB.get()), 0);

  auto pSameID = Loaded(Record("MISC", 0, {Sub("NAME", Z("APPLE"))}));
  EXPECT_EQ(pA->CompareFields(ESM_FIELD_ID, pSameID.get()), 0);
  EXPECT_LT(pA->CompareFields(ESM_FIELD_ITEMTYPE, pSameID.get()), 0);  // "?" before "Misc..."
}

// A record class whose field 150 is a number formatted into one buffer shared by
// every record of the class.
class CNumberTextRecord : public CEsmRecord {
 public:
  explicit CNumberTextRecord(int value) : m_Value(value) {}
  const char* GetFieldString(int32_t fieldID) override {
    // Other ids go to the base class, so only field 150 uses the shared buffer.
    if (fieldID != 150) return CEsmRecord::GetFieldString(fieldID);
    std::snprintf(s_Buffer, sizeof(s_Buffer), "%d", m_Value);
    return s_Buffer;
  }

 private:
  int m_Value;
  // One buffer for all objects, so a returned text is valid only until the next record of this
  // class is asked for field 150.
  static inline char s_Buffer[32];
};

TEST_F(EsmRecordTest, CompareOfAnUnhandledIdComparesEachRecordsOwnText) {
  CNumberTextRecord ten(10);
  CNumberTextRecord nine(9);
  // CompareFields has to keep its own copy of the first text before it asks the second record.
  // Otherwise both pointers would lead to the same buffer, holding "9", and any two records would
  // compare as equal. The comparison is by text, so "1" against "9" decides it, not 10 against 9.
  EXPECT_LT(ten.CompareFields(150, &nine), 0);  // "10" sorts before "9"
  EXPECT_GT(nine.CompareFields(150, &ten), 0);
  CNumberTextRecord alsoNine(9);
  EXPECT_EQ(nine.CompareFields(150, &alsoNine), 0);
}

}  // namespace
