// Subrecords read from a file keep their blocks inside the file's bytes in memory.
// Every way a subrecord can come to outlive its file must leave it with bytes that
// are still there: these tests destroy or re-read the file and then use the
// subrecord (the sanitizer build turns any stale read into a failure).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "EsmTestBytes.h"
#include "esm/EsmRecordClasses.h"
#include "support/ErrorHandler.h"
#include "support/SharedBlock.h"

using namespace esmbytes;

namespace {

const Bytes kRaw = Str("raw bytes of a block");
const Bytes kWeaponData = Cat(F32(2.5f), Le32(40), Zeros(24));

Bytes OneWeaponFile() {
  return Record("WEAP", 0, {Sub("NAME", Z("dagger")), Sub("XXXX", kRaw), Sub("WPDT", kWeaponData)});
}

// The subrecord's bytes as a file would hold them (header and data).
Bytes Written(CEsmSubRecord* pSubRecord) {
  const std::string path = TempPath("block_lifetime.bin");
  {
    CGenFile out;
    EXPECT_TRUE(out.Open(path.c_str(), "wb"));
    EXPECT_TRUE(pSubRecord->Write(out));
  }
  Bytes bytes = ReadBytes(path);
  RemoveFile(path);
  return bytes;
}

class BlockLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemErrorHandler.ClearErrors();
    m_BlocksBefore = CountSharedBlocks();
  }
  void TearDown() override {
    // Every hold on a file's bytes has been let go again.
    EXPECT_EQ(CountSharedBlocks(), m_BlocksBefore);
    SystemErrorHandler.ClearErrors();
  }
  size_t m_BlocksBefore = 0;
};

TEST_F(BlockLifetimeTest, RemovedSubrecordsKeepTheirBytesAfterTheFileGoes) {
  auto pFile = std::make_unique<CEsmFile>();
  ASSERT_TRUE(LoadFile(*pFile, OneWeaponFile()));
  CEsmRecord* pRecord = pFile->GetRecord(0);
  CEsmSubRecord* pRaw = pRecord->GetSubRecord(1);
  CEsmSubRecord* pData = pRecord->GetSubRecord(2);
  const uint8_t* pKept = pData->GetData();  // a data pointer the caller keeps
  pRecord->RemoveSubRecord(pRaw);
  pRecord->RemoveSubRecord(pData);
  EXPECT_EQ(pData->GetData(), pKept);  // leaving the record moves nothing
  pFile.reset();

  EXPECT_EQ(Written(pRaw), Sub("XXXX", kRaw));
  EXPECT_EQ(Written(pData), Sub("WPDT", kWeaponData));
  EXPECT_EQ(Bytes(pKept, pKept + kWeaponData.size()), kWeaponData);
  EXPECT_GT(CountSharedBlocks(), m_BlocksBefore);  // the bytes stay for them
  delete pRaw;
  delete pData;  // the last hold frees the file's bytes (checked in TearDown)
}

TEST_F(BlockLifetimeTest, SubrecordMovedToAnotherFileOutlivesItsFirstFile) {
  auto pSource = std::make_unique<CEsmFile>();
  ASSERT_TRUE(LoadFile(*pSource, OneWeaponFile()));
  CEsmFile target;
  CEsmRecord* pTarget = target.CreateNewRecord(MakeEsmType("ZZZZ"));
  // Added to the other record first, then taken out of its own, as a move often is.
  CEsmSubRecord* pRaw = pSource->GetRecord(0)->GetSubRecord(1);
  ASSERT_GE(pTarget->AddSubRecord(pRaw), 0);
  pSource->GetRecord(0)->RemoveSubRecord(pRaw);
  // The other order: taken out, then added.
  CEsmSubRecord* pData = pSource->GetRecord(0)->GetSubRecord(1);
  pSource->GetRecord(0)->RemoveSubRecord(pData);
  ASSERT_GE(pTarget->AddSubRecord(pData), 0);
  pSource.reset();

  const Bytes saved = SaveFile(target);
  EXPECT_NE(std::search(saved.begin(), saved.end(), kRaw.begin(), kRaw.end()), saved.end());
  EXPECT_NE(std::search(saved.begin(), saved.end(), kWeaponData.begin(), kWeaponData.end()), saved.end());
}

TEST_F(BlockLifetimeTest, ReadingAgainKeepsSubrecordsThatLeftTheFirstLoad) {
  CEsmFile file;
  ASSERT_TRUE(LoadFile(file, OneWeaponFile()));
  CEsmSubRecord* pRaw = file.GetRecord(0)->GetSubRecord(1);
  file.GetRecord(0)->RemoveSubRecord(pRaw);
  ASSERT_TRUE(LoadFile(file, Record("MISC", 0, {Sub("NAME", Z("other")), Sub("YYYY", Zeros(64))})));
  EXPECT_EQ(Written(pRaw), Sub("XXXX", kRaw));
  delete pRaw;
}

TEST_F(BlockLifetimeTest, CopiesOfFileRecordsOwnTheirBytes) {
  auto pFile = std::make_unique<CEsmFile>();
  ASSERT_TRUE(LoadFile(*pFile, OneWeaponFile()));
  CEsmFile other;
  CEsmRecord* pCopy = other.AllocNewRecord(MakeEsmType("WEAP"));
  pCopy->Copy(pFile->GetRecord(0));
  CEsmSubRecord raw;
  raw.Copy(pFile->GetRecord(0)->GetSubRecord(1));
  pFile.reset();

  EXPECT_EQ(Written(&raw), Sub("XXXX", kRaw));
  EXPECT_EQ(pCopy->GetFieldString(ESM_FIELD_VALUE), std::string("40"));
  EXPECT_EQ(SaveFile(other), OneWeaponFile());
}

TEST_F(BlockLifetimeTest, SettingASubrecordFromItsOwnBytesKeepsThem) {
  CEsmSubRecord raw;
  const Bytes bytes = Str("abcdefgh");
  raw.SetData(bytes.data(), 8);
  raw.SetData(raw.GetData() + 2, 4);
  ASSERT_EQ(raw.GetSize(), 4);
  EXPECT_EQ(Bytes(raw.GetData(), raw.GetData() + 4), Str("cdef"));
}

}  // namespace
