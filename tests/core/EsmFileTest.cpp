// Tests of CEsmFile: reading whole record files (good and damaged), the record
// factory table, lookup by type, the DIAL/INFO link, the progress callback and
// writing a file back.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "EsmTestBytes.h"
#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmFile.h"
#include "support/ErrorHandler.h"

using namespace esmbytes;
using namespace EsmTypes;

namespace {

class EsmFileTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }
};

std::string TypeText(EsmType type) {
  char bytes[4];
  EsmTypeToBytes(type, bytes);
  return std::string(bytes, 4);
}

// A small file: header (counting the three records after it), two items and a
// record of a type without a class.
Bytes SampleFile() {
  return Cat(Record("TES3", 0,
                    {Sub("HEDR", Cat(F32(1.3f), Zeros(292), Le32(3))), Sub("MAST", Z("Morrowind.esm")),
                     Sub("DATA", Cat(Le32(1234), Le32(0)))}),
             Record("WEAP", 0x400, {Sub("NAME", Z("dagger")), Sub("FNAM", Z("Iron Dagger")), Sub("WPDT", Zeros(32))}),
             RecordSized("MISC", 13, 77, 0x2000 | 0x1, Sub("NAME", Z("gold"))),
             Record("ZZZZ", 0, {Sub("NAME", Z("odd")), Sub("DELE", Le32(0)), Sub("FNAM", Str("raw"))}));
}

// ---- reading ----

TEST_F(EsmFileTest, ReadsRecordsInFileOrderWithTheirHeaders) {
  CEsmFile file;
  const Bytes bytes = SampleFile();
  ASSERT_TRUE(LoadFile(file, bytes));
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
  EXPECT_EQ(file.GetFileSize(), static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(file.GetNumRecords(), 4);

  const char* types[] = {"TES3", "WEAP", "MISC", "ZZZZ"};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(TypeText(file.GetRecord(i)->GetType()), types[i]);
    EXPECT_EQ(file.GetRecord(i)->GetFile(), &file);
  }
  EXPECT_EQ(file.GetRecord(0)->GetNumSubRecords(), 3);
  EXPECT_STREQ(file.GetRecord(1)->GetID(), "dagger");
  EXPECT_TRUE(file.GetRecord(1)->IsPersist());

  CEsmRecord* pMisc = file.GetRecord(2);
  EXPECT_EQ(pMisc->GetSize(), 13);
  EXPECT_EQ(pMisc->GetHeader(), 77);
  EXPECT_EQ(pMisc->GetFlags(), 0x2001);  // unknown flag bits are kept
  EXPECT_TRUE(pMisc->IsBlocked());
  EXPECT_STREQ(pMisc->GetID(), "gold");
  EXPECT_EQ(file.GetRecord(3)->GetNumSubRecords(), 3);
  EXPECT_TRUE(file.GetRecord(3)->IsDeleted());
}

TEST_F(EsmFileTest, EmptyFileReadsNoRecords) {
  CEsmFile file;
  EXPECT_TRUE(LoadFile(file, {}));
  EXPECT_EQ(file.GetNumRecords(), 0);
  EXPECT_EQ(file.GetFileSize(), 0);
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
}

TEST_F(EsmFileTest, MissingFileFailsAndLeavesTheListEmpty) {
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, SampleFile()));
  ASSERT_GT(file.GetNumRecords(), 0);

  const std::string path = TempPath("no-such-file.esm");
  RemoveFile(path);
  EXPECT_FALSE(file.Read(path.c_str()));
  EXPECT_EQ(file.GetNumRecords(), 0);
  EXPECT_EQ(LastErrorText(), "Failed to open the file '" + path + "' (mode was 'reading')!");
  EXPECT_EQ(LastErrorCode(), ERR_SYSTEM);
}

TEST_F(EsmFileTest, SecondReadReplacesTheFirstFilesRecords) {
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, SampleFile()));
  ASSERT_TRUE(LoadFile(file, Record("BOOK", 0, {Sub("NAME", Z("only"))})));
  ASSERT_EQ(file.GetNumRecords(), 1);
  EXPECT_STREQ(file.GetRecord(0)->GetID(), "only");
}

// ---- damaged files ----

struct DamagedCase {
  const char* pName;
  Bytes FileBytes;
  int32_t Records;       // records in the list after the failed read
  const char* pMessage;  // the newest report
};

void PrintTo(const DamagedCase& c, std::ostream* pOut) { *pOut << c.pName; }

class EsmFileDamagedTest : public EsmFileTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(EsmFileDamagedTest, ReadFailsWithTheShortReadReport) {
  const DamagedCase& c = GetParam();
  CEsmFile file;
  EXPECT_FALSE(LoadFile(file, c.FileBytes));
  EXPECT_EQ(file.GetNumRecords(), c.Records);
  EXPECT_EQ(LastErrorText(), c.pMessage);
  EXPECT_EQ(LastErrorCode(), ERR_SYSTEM);
  // What was read stays, but no size the file could not back survives it: the
  // records write back within the size of the damaged file.
  for (int32_t i = 0; i < file.GetNumRecords(); ++i) file.GetRecord(i)->SetSize(file.GetRecord(i)->CalculateSize());
  EXPECT_LE(SaveFile(file).size(), c.FileBytes.size() + 16);
}

const Bytes kGood = Record("MISC", 0, {Sub("NAME", Z("coin"))});

INSTANTIATE_TEST_SUITE_P(
    Damaged, EsmFileDamagedTest,
    ::testing::Values(
        DamagedCase{"StrayBytesAfterLastRecord", Cat(kGood, Bytes{0x41, 0x42}), 1,
                    "Failed to read section from file, only 2 of 4 bytes received!"},
        // Type code and 6 of the 12 remaining header bytes: the flags read gets nothing.
        DamagedCase{"TruncatedRecordHeader", Cat(kGood, Type("WEAP"), Le32(0), Bytes{0, 0}), 2,
                    "Failed to read section from file, only 0 of 4 bytes received!"},
        DamagedCase{"TruncatedSubrecordType", Cat(kGood, RecordSized("MISC", 20, 0, 0, Str("NA"))), 2,
                    "Failed to read section from file, only 2 of 4 bytes received!"},
        DamagedCase{"TruncatedSubrecordSize", Cat(kGood, RecordSized("MISC", 20, 0, 0, Cat(Type("NAME"), Bytes{5}))), 2,
                    "Failed to read section from file, only 1 of 4 bytes received!"},
        DamagedCase{"TruncatedDataBlock",
                    Cat(kGood, RecordSized("MISC", 20, 0, 0, Cat(SubSized("NAME", 10), Str("abc")))), 2,
                    "Failed to read section from file, only 3 of 10 bytes received!"},
        DamagedCase{"RecordSizePastTheFileEnd", RecordSized("MISC", 0x7FFFFFFF, 0, 0, Sub("NAME", Z("a"))), 1,
                    "Failed to read section from file, only 0 of 4 bytes received!"},
        DamagedCase{"HugeRawSize", RecordSized("ZZZZ", 100, 0, 0, Cat(SubSized("ABCD", 0x7FFFFFFF), Str("xyz"))), 1,
                    "Failed to read section from file, only 3 of 2147483647 bytes received!"},
        DamagedCase{"HugeNameSize", RecordSized("ZZZZ", 100, 0, 0, Cat(SubSized("NAME", 0x7FFFFFFF), Str("xyz"))), 1,
                    "Failed to read section from file, only 3 of 2147483647 bytes received!"},
        DamagedCase{"HugeNumberSize", RecordSized("ZZZZ", 100, 0, 0, Cat(SubSized("DELE", 0x7FFFFFFF), Le32(0))), 1,
                    "Failed to read section from file, only 4 of 2147483647 bytes received!"},
        // A number subrecord a little larger than the bytes left: it must not skip
        // past the end of the file and pass for a whole record.
        DamagedCase{"NumberSizePastTheFileEnd",
                    RecordSized("ZZZZ", 100, 0, 0, Cat(SubSized("DELE", 8), Le32(0), Bytes{0})), 1,
                    "Failed to read section from file, only 5 of 8 bytes received!"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.pName); });

TEST_F(EsmFileTest, SubrecordsBeforeAFailureStayInTheFailedRecord) {
  CEsmFile file;
  EXPECT_FALSE(
      LoadFile(file, RecordSized("MISC", 40, 0, 0, Cat(Sub("NAME", Z("coin")), SubSized("FNAM", 9), Str("Go")))));
  ASSERT_EQ(file.GetNumRecords(), 1);
  CEsmRecord* pRecord = file.GetRecord(0);
  ASSERT_EQ(pRecord->GetNumSubRecords(), 2);
  EXPECT_STREQ(pRecord->GetID(), "coin");
  EXPECT_TRUE(pRecord->GetSubRecord(1)->IsType(FNAM));
}

TEST_F(EsmFileTest, NegativeRecordSizeReadsNoSubrecordsAndReadingGoesOn) {
  // The body of a record with a negative size is read as the records that follow.
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, Cat(RecordSized("MISC", -16, 0, 0), Record("BOOK", 0, {Sub("NAME", Z("b"))}))));
  ASSERT_EQ(file.GetNumRecords(), 2);
  EXPECT_EQ(file.GetRecord(0)->GetNumSubRecords(), 0);
  EXPECT_EQ(file.GetRecord(0)->GetSize(), -16);
  EXPECT_STREQ(file.GetRecord(1)->GetID(), "b");
}

TEST_F(EsmFileTest, SubrecordRunningPastItsRecordIsReadWhole) {
  // The record says 4 bytes, its NAME takes 8 + 5; the next record follows the NAME.
  CEsmFile file;
  ASSERT_TRUE(LoadFile(
      file, Cat(RecordSized("MISC", 4, 0, 0, Sub("NAME", Z("coin"))), Record("BOOK", 0, {Sub("NAME", Z("tome"))}))));
  ASSERT_EQ(file.GetNumRecords(), 2);
  ASSERT_EQ(file.GetRecord(0)->GetNumSubRecords(), 1);
  EXPECT_STREQ(file.GetRecord(0)->GetID(), "coin");
  EXPECT_STREQ(file.GetRecord(1)->GetID(), "tome");
}

// ---- the record factory table ----

// The record types of the type list with their classes, in its order.
struct ListedRecord {
  const char* pType;
  const std::type_info& Class;
};
// clang-format off
const ListedRecord kListedRecords[] = {
#define ESM_RECORD(code, cls, start) {#code, typeid(cls)},
#include "esm/core/EsmTypeList.def"
};
// clang-format on

TEST_F(EsmFileTest, FactoryTableMakesTheClassOfEachListedTypeInOrder) {
  int32_t rows = 0;
  while (!g_EsmRecordCreate[rows].Type.IsEnd()) ++rows;
  ASSERT_EQ(static_cast<size_t>(rows), std::size(kListedRecords));
  // Every record type of the game's files has a class of its own, but the landscape
  // textures and path grids, read as plain records.
  for (const char* pType : {"TES3", "GMST", "GLOB", "CLAS", "FACT", "RACE", "SOUN", "SKIL", "MGEF", "SCPT", "REGN",
                            "BSGN", "LTEX", "STAT", "DOOR", "MISC", "WEAP", "CONT", "SPEL", "CREA", "BODY", "LIGH",
                            "ENCH", "NPC_", "ARMO", "CLOT", "REPA", "ACTI", "APPA", "LOCK", "PROB", "INGR", "BOOK",
                            "ALCH", "LEVI", "LEVC", "CELL", "LAND", "PGRD", "SNDG", "DIAL", "INFO", "SSCR"}) {
    SCOPED_TRACE(pType);
    int32_t row = 0;
    while (row < rows && g_EsmRecordCreate[row].Type.Folded != MakeEsmType(pType)) ++row;
    if (std::string_view(pType) == "LTEX" || std::string_view(pType) == "PGRD") {
      EXPECT_EQ(row, rows) << "read as a plain record";
      continue;
    }
    ASSERT_LT(row, rows);
    CEsmRecord* pRecord = g_EsmRecordCreate[row].Create();
    EXPECT_NE(typeid(*pRecord), typeid(CEsmRecord));
    delete pRecord;
  }
  for (int32_t i = 0; i < rows; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_EsmRecordCreate[i].Type.Folded, MakeEsmType(kListedRecords[i].pType));
    CEsmRecord* pRecord = g_EsmRecordCreate[i].Create();
    EXPECT_EQ(typeid(*pRecord), kListedRecords[i].Class);
    delete pRecord;
  }

  CEsmRecord* pEnd = g_EsmRecordCreate[rows].Create();
  EXPECT_EQ(typeid(*pEnd), typeid(CEsmRecord));
  delete pEnd;
}

TEST_F(EsmFileTest, CreateRecordPicksTheClassIgnoringCaseAndKeepsTheGivenType) {
  // Every listed type, then other letter cases and types outside the list.
  std::vector<ListedRecord> rows(std::begin(kListedRecords), std::end(kListedRecords));
  for (const ListedRecord& row :
       {ListedRecord{"weap", typeid(CEsmWeapon)}, ListedRecord{"Misc", typeid(CEsmMisc)},
        ListedRecord{"tes3", typeid(CEsmTES3)}, ListedRecord{"ZZZZ", typeid(CEsmRecord)},
        ListedRecord{"WEA_", typeid(CEsmRecord)}, ListedRecord{"\0\0\0\0", typeid(CEsmRecord)}}) {
    rows.push_back(row);
  }
  CEsmFile file;
  for (const ListedRecord& row : rows) {
    const EsmType type = MakeEsmType(row.pType);
    CEsmRecord* pRecord = file.CreateRecord(type);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(typeid(*pRecord), row.Class) << TypeText(type);
    EXPECT_EQ(pRecord->GetType(), type) << TypeText(type);
    EXPECT_EQ(pRecord->GetFile(), &file);
    EXPECT_EQ(pRecord->GetNumSubRecords(), 0);
    delete pRecord;
  }
  EXPECT_EQ(file.GetNumRecords(), 0);  // CreateRecord does not add to the list
}

TEST_F(EsmFileTest, LowerCaseTypeIsReadByItsClassButNotFoundByTheUpperCaseType) {
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, Record("weap", 0, {Sub("NAME", Z("w")), Sub("FNAM", Z("Blade"))})));
  ASSERT_EQ(file.GetNumRecords(), 1);
  CEsmRecord* pRecord = file.GetRecord(0);
  EXPECT_NE(dynamic_cast<CEsmWeapon*>(pRecord), nullptr);
  EXPECT_EQ(TypeText(pRecord->GetType()), "weap");
  EXPECT_STREQ(pRecord->GetFieldString(ESM_FIELD_NAME), "Blade");

  int32_t position = 0;
  EXPECT_EQ(file.FindFirst(WEAP, position), nullptr);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(file.FindFirst(MakeEsmType("weap"), position), pRecord);
  EXPECT_EQ(position, 0);
}

TEST_F(EsmFileTest, UnknownTypeIsAPlainRecordWithBaseSubrecordKinds) {
  CEsmFile file;
  ASSERT_TRUE(LoadFile(
      file,
      Record("ZZZZ", 0, {Sub("NAME", Z("z")), Sub("DELE", Le32(3)), Sub("FNAM", Z("raw")), Sub("dele", Le32(4))})));
  CEsmRecord* pRecord = file.GetRecord(0);
  EXPECT_EQ(typeid(*pRecord), typeid(CEsmRecord));
  ASSERT_EQ(pRecord->GetNumSubRecords(), 4);
  EXPECT_EQ(KindOf(pRecord->GetSubRecord(0)), typeid(CEsmSubName));
  EXPECT_EQ(KindOf(pRecord->GetSubRecord(1)), typeid(CEsmSubLong));
  EXPECT_EQ(KindOf(pRecord->GetSubRecord(2)), typeid(CEsmSubRecord));
  // The subrecord factory ignores case, the remembering does not.
  EXPECT_EQ(KindOf(pRecord->GetSubRecord(3)), typeid(CEsmSubLong));
  EXPECT_EQ(static_cast<CEsmSubLong*>(pRecord->GetSubRecord(1))->GetValue(), 3);
  EXPECT_STREQ(pRecord->GetID(), "z");
  EXPECT_TRUE(pRecord->IsDeleted());
}

TEST_F(EsmFileTest, AllocAndCreateNewRecordAppendToTheList) {
  CEsmFile file;
  CEsmRecord* pPlain = file.AllocNewRecord(WEAP);
  ASSERT_NE(pPlain, nullptr);
  EXPECT_EQ(pPlain->GetNumSubRecords(), 0);  // not made new

  CEsmRecord* pNew = file.CreateNewRecord(MakeEsmType("MISC"));
  ASSERT_NE(pNew, nullptr);
  ASSERT_EQ(file.GetNumRecords(), 2);
  EXPECT_EQ(file.GetRecord(0), pPlain);
  EXPECT_EQ(file.GetRecord(1), pNew);
  EXPECT_EQ(pNew->GetFile(), &file);
  ASSERT_GE(pNew->GetNumSubRecords(), 1);
  EXPECT_TRUE(pNew->GetSubRecord(0)->IsType(NAME));

  file.Destroy();
  EXPECT_EQ(file.GetNumRecords(), 0);
}

// ---- lookup ----

TEST_F(EsmFileTest, FindFirstAndFindNextWalkOneTypeAndLeaveThePosition) {
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, Cat(Record("WEAP", 0, {}), Record("MISC", 0, {}), Record("WEAP", 0, {}),
                                 Record("MISC", 0, {}), Record("WEAP", 0, {}))));
  std::vector<int32_t> found;
  int32_t position = 99;
  for (CEsmRecord* pRecord = file.FindFirst(WEAP, position); pRecord != nullptr;
       pRecord = file.FindNext(WEAP, position)) {
    EXPECT_EQ(pRecord, file.GetRecord(position));
    found.push_back(position);
  }
  EXPECT_EQ(found, (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(position, 5);

  position = 1;
  EXPECT_EQ(file.FindNext(MakeEsmType("MISC"), position), file.GetRecord(3));
  EXPECT_EQ(position, 3);
  EXPECT_EQ(file.FindFirst(MakeEsmType("BOOK"), position), nullptr);
  EXPECT_EQ(position, 5);
  position = 40;
  EXPECT_EQ(file.FindNext(WEAP, position), nullptr);
  EXPECT_EQ(position, 5);
}

// ---- the dialogue link ----

TEST_F(EsmFileTest, InfoRecordsLinkToTheLatestTopicBeforeThem) {
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, Cat(Record("INFO", 0, {}), Record("DIAL", 0, {Sub("NAME", Z("first"))}),
                                 Record("INFO", 0, {}), Record("MISC", 0, {}), Record("INFO", 0, {}),
                                 Record("dial", 0, {Sub("NAME", Z("second"))}), Record("info", 0, {}))));
  ASSERT_EQ(file.GetNumRecords(), 7);
  auto topic = [&](int32_t i) {
    auto* pInfo = dynamic_cast<CEsmInfo*>(file.GetRecord(i));
    EXPECT_NE(pInfo, nullptr) << i;
    return pInfo != nullptr ? pInfo->GetTopic() : nullptr;
  };
  EXPECT_EQ(topic(0), nullptr);
  EXPECT_EQ(topic(2), file.GetRecord(1));
  EXPECT_EQ(topic(4), file.GetRecord(1));
  EXPECT_EQ(topic(6), file.GetRecord(5));
  EXPECT_STREQ(topic(6)->GetID(), "second");
}

// ---- the record reader ----

// Where reading stopped: the record (or the stray bytes after the last one), its
// offset and the reader's report, with the records before the stop kept.
TEST_F(EsmFileTest, ReadFailureNamesTheRecordItsOffsetAndTheReason) {
  const Bytes header = Record("TES3", 0, {Sub("HEDR", Cat(F32(1.3f), Zeros(292), Le32(2)))});
  const Bytes book = Record("BOOK", 0, {Sub("NAME", Z("tome"))});
  const int64_t second = static_cast<int64_t>(header.size() + book.size());
  struct Case {
    const char* pName;
    Bytes FileBytes;
    EsmReadFault Fault;
    int32_t Index;
    const char* pType;
    int64_t Offset;
    const char* pReason;
  };
  // clang-format off
  const Case cases[] = {
      {"truncated record", Cat(header, book, Type("WEAP"), Le32(0), Bytes{0, 0}), EsmReadFault::Record, 2, "WEAP", second,
       "Failed to read section from file, only 0 of 4 bytes received!"},
      {"lying size", Cat(header, book, RecordSized("MISC", 40, 0, 0, Cat(SubSized("NAME", 30), Str("abc")))),
       EsmReadFault::Record, 2, "MISC", second, "Failed to read section from file, only 3 of 30 bytes received!"},
      {"stray bytes", Cat(header, book, Bytes{'x', 'y'}), EsmReadFault::StrayBytes, -1, nullptr, second,
       "Failed to read section from file, only 2 of 4 bytes received!"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pName);
    CEsmFile file;
    EXPECT_FALSE(LoadFile(file, c.FileBytes));
    const CEsmReadFailure& failure = file.GetReadFailure();
    EXPECT_EQ(failure.Fault, c.Fault);
    EXPECT_EQ(failure.Index, c.Index);
    if (c.pType != nullptr) {
      EXPECT_EQ(TypeText(failure.Type), c.pType);
    }
    EXPECT_EQ(failure.Offset, c.Offset);
    EXPECT_STREQ(failure.Reason.c_str(), c.pReason);
    // The failed record stays listed after those read whole.
    EXPECT_EQ(file.GetNumRecords(), c.Index >= 0 ? c.Index + 1 : 2);
  }
  // A whole read leaves no report of an earlier one.
  CEsmFile file;
  ASSERT_FALSE(LoadFile(file, Cat(header, Bytes{'x'})));
  ASSERT_TRUE(LoadFile(file, Cat(header, book)));
  EXPECT_EQ(file.GetReadFailure().Fault, EsmReadFault::None);
}

// A text or an image is no record file: nothing of it is taken for a record. Any
// type code at the start is read on, so a file of records built without a header is
// read too.
TEST_F(EsmFileTest, AFileThatStartsWithNoTypeCodeIsNotARecordFile) {
  const Bytes notRecords[] = {Str("# Readme\nThese are the files of the corpus.\n"),
                              Cat(Bytes{0x89}, Str("PNG\r\n"), Bytes{0x1A, '\n'}, Zeros(16))};
  for (const Bytes& bytes : notRecords) {
    CEsmFile file;
    EXPECT_FALSE(LoadFile(file, bytes));
    EXPECT_EQ(file.GetNumRecords(), 0);
    const CEsmReadFailure& failure = file.GetReadFailure();
    EXPECT_EQ(failure.Fault, EsmReadFault::NotRecordFile);
    EXPECT_EQ(failure.Index, 0);
    EXPECT_EQ(failure.Offset, 0);
    EXPECT_STREQ(failure.Reason.c_str(), "not a record file: it does not start with a TES3 header");
    EXPECT_EQ(LastErrorText(), "not a record file: it does not start with a TES3 header");
  }
  CEsmFile file;
  EXPECT_TRUE(LoadFile(file, Cat(Record("NPC_", 0, {}), Record("AI_W", 0, {}))));
  EXPECT_EQ(file.GetNumRecords(), 2);
}

// The reader on its own: each record with its index, offset and the bytes it was
// read from (past its stated size when a subrecord runs over), the responses linked
// to the topic before them even though each record is let go once passed.
TEST_F(EsmFileTest, ReaderGivesEachRecordWithItsIndexOffsetAndBytes) {
  const Bytes header = Record("TES3", 0, {});
  const Bytes over = RecordSized("MISC", 4, 0, 0, Sub("NAME", Z("coin")));
  const Bytes topic = Record("DIAL", 0, {Sub("NAME", Z("rumors"))});
  const Bytes response = Record("INFO", 0, {Sub("INAM", Z("1"))});
  const Bytes bytes = Cat(header, over, topic, response, response);
  CEsmFile owner;
  CGenFile memory;
  memory.AttachMemory(bytes.data(), bytes.size());
  CEsmRecordReader reader(owner, false);
  reader.Attach(memory, static_cast<int64_t>(bytes.size()), bytes.data());
  const Bytes* parts[] = {&header, &over, &topic, &response, &response};
  size_t offset = 0;
  CEsmRecord* pTopic = nullptr;
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    CEsmRecord* pRecord = reader.Next();
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(reader.GetIndex(), i);
    EXPECT_EQ(reader.GetOffset(), static_cast<int64_t>(offset));
    const std::string_view span = reader.GetSpan();
    EXPECT_TRUE(SameBytes(Bytes(span.begin(), span.end()), *parts[i]));
    offset += parts[i]->size();
    if (i == 2) pTopic = pRecord;
    if (i >= 3) {
      EXPECT_EQ(dynamic_cast<CEsmInfo*>(pRecord)->GetTopic(), pTopic);
    }
  }
  EXPECT_EQ(reader.Next(), nullptr);
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(owner.GetNumRecords(), 0);
}

// A record is measured from its bytes as the reader takes it, so that a reader of a
// window of the file can be given the whole record; too few bytes to tell are told.
TEST_F(EsmFileTest, ARecordMeasuresAsTheReaderTakesIt) {
  const Bytes records[] = {
      Record("MISC", 0, {Sub("NAME", Z("coin")), Sub("DATA", Zeros(12))}),
      RecordSized("MISC", 4, 0, 0, Sub("NAME", Z("coin"))),  // runs past its size
      RecordSized("MISC", 20, 0, 0, Cat(Sub("NAME", Z("a")), Sub("MODL", Z("x.nif")))),
      RecordSized("MISC", -5, 0, 0),                                     // no subrecords
      Record("MISC", 0, {SubSized("NAME", -3), Sub("DATA", Zeros(4))}),  // a size below zero
      Record("MISC", 0, {}),
  };
  const Bytes next = Record("BOOK", 0, {Sub("NAME", Z("next"))});
  for (size_t i = 0; i < std::size(records); ++i) {
    SCOPED_TRACE(i);
    const Bytes bytes = Cat(records[i], next);
    CEsmFile owner;
    CGenFile memory;
    memory.AttachMemory(bytes.data(), bytes.size());
    CEsmRecordReader reader(owner, false);
    reader.Attach(memory, static_cast<int64_t>(bytes.size()), bytes.data());
    ASSERT_NE(reader.Next(), nullptr);
    const auto taken = static_cast<int64_t>(reader.GetSpan().size());
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_EQ(MeasureEsmRecord(view), taken);
    // Any fewer bytes than the measure needs tell nothing; the record's own bytes do.
    EXPECT_EQ(MeasureEsmRecord(view.substr(0, static_cast<size_t>(taken))), taken);
    for (size_t cut = 0; cut < static_cast<size_t>(taken); ++cut) {
      const int64_t measured = MeasureEsmRecord(view.substr(0, cut));
      EXPECT_TRUE(measured == -1 || measured == taken) << cut;
    }
  }
  // A subrecord no file could back measures past the end of the bytes.
  const Bytes huge = RecordSized("MISC", 8, 0, 0, SubSized("NAME", 0x7FFFFFF0));
  EXPECT_EQ(MeasureEsmRecord(std::string_view(reinterpret_cast<const char*>(huge.data()), huge.size())),
            int64_t{16} + 8 + 0x7FFFFFF0);
}

// ---- progress ----

struct ProgressCall {
  int32_t Code;
  std::string Text;
  float Percent;
  void* pUserData;
};

int RecordProgress(int32_t code, const char* pText, float percent, void* pUserData) {
  static_cast<std::vector<ProgressCall>*>(pUserData)->push_back({code, pText, percent, pUserData});
  return 0;
}

TEST_F(EsmFileTest, ProgressCallbackRunsEvery25RecordsBeforeTheRecordIsRead) {
  // 60 records of 16 bytes each.
  Bytes bytes;
  for (int i = 0; i < 60; ++i) Append(bytes, Record(i < 30 ? "MISC" : "BOOK", 0, {}));
  std::vector<ProgressCall> calls;
  CEsmFile file;
  file.SetCallback(RecordProgress, &calls);
  ASSERT_TRUE(LoadFile(file, bytes));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Code, 1);
  EXPECT_EQ(calls[0].Text, "MISC (25)");
  EXPECT_EQ(calls[0].pUserData, &calls);
  // Just behind the type code of record 25.
  EXPECT_FLOAT_EQ(calls[0].Percent, (24 * 16 + 4) * 100.0f / 960.0f);
  EXPECT_EQ(calls[1].Text, "BOOK (50)");
  EXPECT_FLOAT_EQ(calls[1].Percent, (49 * 16 + 4) * 100.0f / 960.0f);
}

TEST_F(EsmFileTest, ProgressCallbackRunsForRecordsThatFailToLoad) {
  Bytes bytes;
  for (int i = 0; i < 24; ++i) Append(bytes, Record("MISC", 0, {}));
  Append(bytes, Type("STAT"), Le32(0));  // record 25: a short header
  std::vector<ProgressCall> calls;
  CEsmFile file;
  file.SetCallback(RecordProgress, &calls);
  EXPECT_FALSE(LoadFile(file, bytes));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Text, "STAT (25)");
  EXPECT_EQ(file.GetNumRecords(), 25);
}

// ---- writing ----

TEST_F(EsmFileTest, WriteGivesBackTheBytesItRead) {
  CEsmFile file;
  const Bytes bytes = SampleFile();
  ASSERT_TRUE(LoadFile(file, bytes));
  EXPECT_TRUE(SameBytes(SaveFile(file), bytes));
}

TEST_F(EsmFileTest, WriteBringsRecordSizesUpToDate) {
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, Cat(RecordSized("MISC", 4, 0, 0, Sub("NAME", Z("coin"))), Record("BOOK", 0, {}))));
  CEsmRecord* pBook = file.GetRecord(1);
  pBook->AddNewSubRecord(NAME, 0);
  pBook->SetID("tome");
  const Bytes expected = Cat(Record("MISC", 0, {Sub("NAME", Z("coin"))}), Record("BOOK", 0, {Sub("NAME", Z("tome"))}));
  EXPECT_TRUE(SameBytes(SaveFile(file), expected));
}

TEST_F(EsmFileTest, WrittenFileWithNegativeSubrecordSizesReadsBackTheSameRecords) {
  // A raw subrecord with a negative size has no data and writes none; the record
  // size written for it must still cover the bytes that are written.
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, Cat(Record("ZZZZ", 0, {Sub("NAME", Z("neg")), SubSized("ABCD", -100)}),
                                 Record("BOOK", 0, {Sub("NAME", Z("after"))}))));
  ASSERT_EQ(file.GetNumRecords(), 2);
  const Bytes written = SaveFile(file);
  ASSERT_FALSE(written.empty());

  CEsmFile again;
  ASSERT_TRUE(LoadFile(again, written));
  ASSERT_EQ(again.GetNumRecords(), 2);
  EXPECT_EQ(again.GetRecord(0)->GetNumSubRecords(), 2);
  EXPECT_STREQ(again.GetRecord(0)->GetID(), "neg");
  EXPECT_STREQ(again.GetRecord(1)->GetID(), "after");
}

TEST_F(EsmFileTest, NewRecordsWrittenOutReadBack) {
  CEsmFile file;
  file.CreateNewRecord(TES3);
  CEsmRecord* pWeapon = file.CreateNewRecord(WEAP);
  pWeapon->SetID("blade");
  pWeapon->SetFieldValue(ESM_FIELD_NAME, "Sharp Blade");
  const Bytes written = SaveFile(file);

  CEsmFile again;
  ASSERT_TRUE(LoadFile(again, written));
  ASSERT_EQ(again.GetNumRecords(), 2);
  EXPECT_EQ(again.GetRecord(0)->GetNumSubRecords(), 1);
  EXPECT_STREQ(again.GetRecord(1)->GetID(), "blade");
  EXPECT_STREQ(again.GetRecord(1)->GetFieldString(ESM_FIELD_NAME), "Sharp Blade");
  EXPECT_EQ(again.GetRecord(1)->GetNumSubRecords(), pWeapon->GetNumSubRecords());
  EXPECT_TRUE(SameBytes(SaveFile(again), written));
}

// A header states the count of the records after it: a wrong one is written right,
// a right one (and a file without a header block) as it was.
TEST_F(EsmFileTest, WriteStatesTheCountOfRecordsAfterTheHeader) {
  auto header = [](int32_t count) { return Record("TES3", 0, {Sub("HEDR", Cat(F32(1.3f), Zeros(292), Le32(count)))}); };
  const Bytes records = Cat(Record("BOOK", 0, {}), Record("MISC", 0, {}));
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, Cat(header(7), records)));
  EXPECT_TRUE(SameBytes(SaveFile(file), Cat(header(2), records)));
  EXPECT_EQ(dynamic_cast<CEsmTES3*>(file.GetRecord(0))->GetRecordCount(), 2);

  ASSERT_TRUE(LoadFile(file, Cat(header(2), records)));
  EXPECT_FALSE(file.UpdateRecordCount());
  EXPECT_TRUE(SameBytes(SaveFile(file), Cat(header(2), records)));

  const Bytes shortHeader = Cat(Record("TES3", 0, {Sub("HEDR", Zeros(8))}), records);
  ASSERT_TRUE(LoadFile(file, shortHeader));
  EXPECT_TRUE(SameBytes(SaveFile(file), shortHeader));

  // A record added later is counted.
  ASSERT_TRUE(LoadFile(file, Cat(header(2), records)));
  file.CreateNewRecord(WEAP);
  EXPECT_FALSE(SaveFile(file).empty());
  EXPECT_EQ(dynamic_cast<CEsmTES3*>(file.GetRecord(0))->GetRecordCount(), 3);
}

TEST_F(EsmFileTest, WriteToAnUnwritablePathFails) {
  CEsmFile file;
  file.CreateNewRecord(TES3);
  const std::string path = TempPath("missing-folder/out.esm");
  EXPECT_FALSE(file.Write(path.c_str()));
  EXPECT_EQ(LastErrorText(), "Failed to open the file '" + path + "' (mode was 'writing')!");
}

}  // namespace
