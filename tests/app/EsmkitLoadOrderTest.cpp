// esmkit's load orders: files named on the line, a game folder with Morrowind.ini
// (--data) or an openmw.cfg (--openmw-cfg), all read at once; what is missing is
// named and makes the exit status 1 while the rest is still shown.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "EsmkitRun.h"
#include "SampleWriter.h"
#include "app/esmkit/KitLoad.h"
#include "core/EsmTinyPlugin.h"
#include "corpus/CorpusFiles.h"

namespace fs = std::filesystem;
using namespace esmbytes;

namespace {
class EsmkitLoadOrder : public ::testing::Test {
 protected:
  // A game folder: Morrowind.ini and "Data Files" with the sample master (named in
  // lower case) and plugins of set ages.
  void SetUp() override {
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    m_Dir = fs::path(TempPath("esmkit_loadorder")) / pInfo->name();
    fs::remove_all(m_Dir);
    fs::create_directories(Data());
    ASSERT_TRUE(WriteSampleMaster((Data() / "morrowind.esm").string().c_str()));
    Plugin("Late.esp", TinyRecordFile(false, {"Morrowind.esm"}), 30);
    Plugin("Early.esp", TinyRecordFile(false, {"MORROWIND.ESM"}), 10);
  }

  fs::path Game() const { return m_Dir / "game"; }
  fs::path Data() const { return Game() / "Data Files"; }

  void Plugin(const char* pName, const Bytes& bytes, int age) const {
    const fs::path path = Data() / pName;
    WriteFileBytes(path.string(), bytes);
    static const fs::file_time_type s_Base = fs::file_time_type::clock::now() - std::chrono::hours(100);
    fs::last_write_time(path, s_Base + std::chrono::seconds(age));
  }

  void Ini(const std::string& gameFiles) const {
    WriteFileBytes((Game() / "Morrowind.ini").string(), "[General]\r\nx=1\r\n[Game Files]\r\n" + gameFiles);
  }

  CKitRun Run(const std::vector<std::string>& arguments) const { return RunEsmkit(m_Dir, arguments); }

  fs::path m_Dir;
};
}  // namespace

// Every multi-file command takes --data: the ini's files in the game's order, found in
// any letter case, and nothing to complain of.
TEST_F(EsmkitLoadOrder, DataGivesTheGamesOrderToEveryCommand) {
  Ini("GameFile0=Morrowind.esm\r\nGameFile3=late.esp\r\nGameFile1=Early.esp\r\n");
  const CKitRun list = Run({"list", "--data", "game", "-t", "MISC", "--id", "coin", "--format", "csv"});
  EXPECT_EQ(list.Status, 0) << list.Err;
  EXPECT_EQ(list.Err, "");
  EXPECT_EQ(list.Out,
            "file,type,id,Name\r\ngame/Data Files/Early.esp,MISC,coin,\r\n"
            "game/Data Files/Late.esp,MISC,coin,\r\n");

  struct CCase {
    std::vector<std::string> Arguments;
    const char* pExpected;
  };
  const CCase cases[] = {
      {{"info", "--data", "game/Data Files"}, "game/Data Files/morrowind.esm\n"},
      {{"show", "--data", "game", "coin"}, "Late.esp: MISC record 1"},
      {{"find", "--data", "game", "coin"}, "Early.esp"},
      {{"uses", "--data", "game", "iron dagger"}, "chest_small"},
      {{"stats", "--data", "game"}, "MISC"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.Arguments[0]);
    const CKitRun run = Run(c.Arguments);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find(c.pExpected), std::string::npos) << run.Out;
  }
}

// A file the ini lists but the folder lacks, a master no file of the order is, and a
// file that is no record file: each named, the others still listed, exit status 1.
TEST_F(EsmkitLoadOrder, MissingFilesAndMastersAreNamedAndTheRestShown) {
  Plugin("Orphan.esp", TinyRecordFile(false, {"Morrowind.esm", "Tribunal.esm"}), 20);
  WriteFileBytes((Data() / "Text.esp").string(), "not a record file at all");
  Ini("GameFile0=Morrowind.esm\r\nGameFile1=Gone.esp\r\nGameFile2=Orphan.esp\r\nGameFile3=Late.esp\r\n"
      "GameFile4=Text.esp\r\n");
  const CKitRun list = Run({"list", "--data", "game", "-t", "MISC", "--id", "coin", "--format", "csv"});
  EXPECT_EQ(list.Status, 1);
  EXPECT_NE(list.Err.find("esmkit: game/Morrowind.ini:5: 'Gone.esp' is not in 'game/Data Files'"), std::string::npos)
      << list.Err;
  EXPECT_NE(list.Err.find("esmkit: 'game/Data Files/Orphan.esp' needs the master 'Tribunal.esm', which is not in the "
                          "load order"),
            std::string::npos)
      << list.Err;
  EXPECT_NE(list.Err.find("'game/Data Files/Text.esp': not a record file"), std::string::npos) << list.Err;
  EXPECT_EQ(list.Out,
            "file,type,id,Name\r\ngame/Data Files/Orphan.esp,MISC,coin,\r\n"
            "game/Data Files/Late.esp,MISC,coin,\r\n");

  // Files named on the line are taken as they are, without their masters, as before.
  EXPECT_EQ(Run({"list", "game/Data Files/Orphan.esp", "game/Data Files/morrowind.esm"}).Status, 0);

  const CKitRun noIni = Run({"info", "--data", "."});
  EXPECT_EQ(noIni.Status, 1);
  EXPECT_NE(noIni.Err.find("esmkit: .: neither it nor the folder above it holds Morrowind.ini"), std::string::npos)
      << noIni.Err;
}

// --openmw-cfg: content in the cfg's order, from the last data folder holding it.
TEST_F(EsmkitLoadOrder, OpenMWConfigGivesItsContentInItsOrder) {
  fs::create_directories(m_Dir / "mods");
  WriteFileBytes((m_Dir / "mods" / "EARLY.ESP").string(), TinyRecordFile(false, {"Morrowind.esm"}));
  WriteFileBytes((m_Dir / "openmw.cfg").string(),
                 "data=\"game/Data Files\"\ndata=mods\ncontent=Late.esp\ncontent=early.esp\ncontent=Morrowind.esm\n"
                 "content=Absent.esp\n");
  const CKitRun run = Run({"list", "--openmw-cfg", "openmw.cfg", "--id", "coin", "--format", "csv"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "esmkit: openmw.cfg:6: 'Absent.esp' is in no data folder\n");
  EXPECT_EQ(run.Out, "file,type,id,Name\r\ngame/Data Files/Late.esp,MISC,coin,\r\nmods/EARLY.ESP,MISC,coin,\r\n");
}

TEST_F(EsmkitLoadOrder, ALoadOrderIsGivenOnce) {
  Ini("GameFile0=Morrowind.esm\r\n");
  EXPECT_EQ(Run({"list"}).Status, 2);
  EXPECT_EQ(Run({"show", "coin"}).Status, 2);
  EXPECT_EQ(Run({"list", "--data", "game", "--openmw-cfg", "openmw.cfg"}).Status, 2);
}

// Read at once on every core, the corpus gives the records one read after another gives,
// in the files' order.
TEST(EsmkitLoadSources, AParallelLoadReadsWhatASequentialOneDoes) {
  const std::vector<std::string> paths = CorpusFiles();
  if (paths.empty()) GTEST_SKIP() << "no corpus";
  CKitLoadOptions options;
  options.Progress = false;
  bool allRead = false;
  const auto sources = LoadKitSources(paths, options, stderr, allRead);
  EXPECT_TRUE(allRead);
  ASSERT_EQ(sources.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    CEsmFile alone;
    ASSERT_TRUE(alone.Read(paths[i].c_str()));
    EXPECT_EQ(sources[i]->Path, paths[i]);
    ASSERT_EQ(sources[i]->File.GetNumRecords(), alone.GetNumRecords());
    for (int32_t r = 0; r < alone.GetNumRecords(); ++r) {
      const CEsmRecord* pA = sources[i]->File.GetRecord(r);
      const CEsmRecord* pB = alone.GetRecord(r);
      ASSERT_EQ(pA->GetType(), pB->GetType()) << r;
      ASSERT_STREQ(pA->GetID(), pB->GetID()) << r;
    }
  }
}
