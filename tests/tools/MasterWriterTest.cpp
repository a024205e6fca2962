// Tests of the benchmark file generator: a scaled master and a small load order load
// through the record file without an error, as their record classes, and write back
// unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <typeinfo>

#include "MasterWriter.h"
#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmFile.h"
#include "support/ErrorHandler.h"
#include "support/TestFiles.h"

namespace {

// clang-format off
const char* const s_MasterTypes[] = {
    "GMST", "GLOB", "CLAS", "FACT", "RACE", "SOUN", "SKIL", "MGEF", "SCPT", "REGN", "BSGN", "LTEX", "STAT", "DOOR",
    "MISC", "WEAP", "CONT", "SPEL", "CREA", "BODY", "LIGH", "ENCH", "NPC_", "ARMO", "CLOT", "REPA", "ACTI", "APPA",
    "LOCK", "PROB", "INGR", "BOOK", "ALCH", "LEVI", "LEVC", "CELL", "LAND", "PGRD", "SNDG", "DIAL", "SSCR"};

std::string TypeText(EsmType type) {
  char bytes[4];
  EsmTypeToBytes(type, bytes);
  return std::string(bytes, 4);
}

int32_t StoredRecordCount(const std::string& bytes) {
  int32_t count = -1;
  if (bytes.size() >= 324) std::memcpy(&count, bytes.data() + 320, 4);
  return count;
}

class MasterWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }

  // Loads `path`, expects no error, and expects the file written back to be the same
  // bytes.
  void ExpectLoadsAndWritesBack(const std::string& path, CEsmFile& file) {
    ASSERT_TRUE(file.Read(path.c_str()));
    EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
    const std::string copy = path + ".copy";
    ASSERT_TRUE(file.Write(copy.c_str()));
    const std::string original = ReadFileText(path);
    EXPECT_TRUE(original == ReadFileText(copy)) << path << " changed when written back";
    EXPECT_EQ(StoredRecordCount(original), file.GetNumRecords() - 1);
    RemoveFile(copy);
  }
};
// clang-format on

TEST_F(MasterWriterTest, ScaledMasterHoldsEveryTypeAsItsClassAndWritesBackUnchanged) {
  const double scale = 0.02;
  const std::string path = TempPath("master_shaped.esm");
  ASSERT_TRUE(WriteMasterShaped(path.c_str(), scale, 7));
  CEsmFile file;
  ExpectLoadsAndWritesBack(path, file);

  std::map<std::string, int32_t> counts;
  for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
    CEsmRecord* pRecord = file.GetRecord(i);
    const std::string type = TypeText(pRecord->GetType());
    ++counts[type];
    // Land textures and path grids have no class of their own; everything else must
    // have been read by its class.
    if (type != "LTEX" && type != "PGRD") {
      EXPECT_NE(typeid(*pRecord), typeid(CEsmRecord)) << type << " record " << i;
    }
  }
  EXPECT_EQ(file.GetRecord(0)->GetType(), EsmTypes::TES3);
  EXPECT_EQ(counts["TES3"], 1);
  for (const char* pType : s_MasterTypes) {
    SCOPED_TRACE(pType);
    EXPECT_GE(MasterShapedCount(pType, scale), 1);
    EXPECT_EQ(counts[pType], MasterShapedCount(pType, scale));
  }
  // Topics hold from 1 to 19 responses each.
  EXPECT_GE(counts["INFO"], counts["DIAL"]);
  EXPECT_LE(counts["INFO"], counts["DIAL"] * 19);
  EXPECT_EQ(counts.size(), std::size(s_MasterTypes) + 2);

  // The object list reads an ID and a display name of every listed item.
  for (const char* pType : {"WEAP", "CONT", "MISC", "ARMO", "CLOT", "INGR", "BOOK"}) {
    int32_t position = 0;
    CEsmRecord* pRecord = file.FindFirst(MakeEsmType(pType), position);
    ASSERT_NE(pRecord, nullptr) << pType;
    EXPECT_STRNE(pRecord->GetFieldString(ESM_FIELD_ID), "") << pType;
    EXPECT_STRNE(pRecord->GetFieldString(ESM_FIELD_NAME), "") << pType;
  }
}

TEST_F(MasterWriterTest, SameSeedGivesSameBytesAndAnotherSeedOthers) {
  const std::string a = TempPath("shaped_a.esm"), b = TempPath("shaped_b.esm"), c = TempPath("shaped_c.esm");
  ASSERT_TRUE(WriteMasterShaped(a.c_str(), 0.005, 3));
  ASSERT_TRUE(WriteMasterShaped(b.c_str(), 0.005, 3));
  ASSERT_TRUE(WriteMasterShaped(c.c_str(), 0.005, 4));
  EXPECT_TRUE(ReadFileText(a) == ReadFileText(b));
  EXPECT_FALSE(ReadFileText(a) == ReadFileText(c));
  EXPECT_FALSE(WriteMasterShaped("/nonexistent-folder/x.esm", 0.005, 3));
}

TEST_F(MasterWriterTest, LoadOrderPluginsNameTheMasterAndLoad) {
  const std::string dir = TempPath("load_order");
  const std::vector<std::string> paths = WriteLoadOrder(dir.c_str(), 3, 1);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], dir + "/plugin000.esp");
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    CEsmFile file;
    ExpectLoadsAndWritesBack(path, file);
    ASSERT_GT(file.GetNumRecords(), 1);
    CEsmRecord* pHeader = file.GetRecord(0);
    ASSERT_EQ(pHeader->GetType(), EsmTypes::TES3);
    int32_t position = 0;
    auto* pMaster = dynamic_cast<CEsmSubName*>(pHeader->FindFirstSubRecord(MakeEsmType("MAST"), position));
    ASSERT_NE(pMaster, nullptr);
    EXPECT_STREQ(pMaster->GetName(), "Morrowind.esm");
  }
  EXPECT_TRUE(WriteLoadOrder("/nonexistent-folder/sub", 2, 1).empty());
}

}  // namespace
