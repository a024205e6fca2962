// esmkit header run end to end: the header shown with its masters checked against
// the files found, each setting written, masters' sizes synced, refusals, and the
// writing rules the edit commands share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EsmkitRun.h"
#include "core/EsmTestBytes.h"
#include "corpus/CorpusFiles.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmTES3.h"

namespace fs = std::filesystem;
using namespace esmbytes;

namespace {

// A plugin by Ann with two records, naming Morrowind.esm (recorded as 100 bytes) and
// Tribunal.esm (50 bytes); the header states `count` records.
Bytes Plugin(int32_t count = 2) {
  const Bytes hedr = Cat(F32(1.3f), Le32(0), Fixed("Ann", 32), Fixed("Two\r\nlines", 256), Le32(count));
  return Cat(Record("TES3", 0,
                    {Sub("HEDR", hedr), Sub("MAST", Z("Morrowind.esm")), Sub("DATA", Cat(Le32(100), Le32(0))),
                     Sub("MAST", Z("Tribunal.esm")), Sub("DATA", Cat(Le32(50), Le32(0)))}),
             Record("MISC", 0, {Sub("NAME", Z("a"))}), Record("MISC", 0, {Sub("NAME", Z("b"))}));
}

class EsmkitHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Dir = fs::path(TempPath("esmkit_header")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(m_Dir / "other");
    Write("plugin.esp", Plugin());
    // The master beside the plugin, its name in another letter case, of the size
    // the plugin records.
    WriteFileBytes(Path("morrowind.ESM"), std::string(100, 'm'));
  }
  std::string Path(const std::string& name) const { return (m_Dir / name).string(); }
  void Write(const std::string& name, const Bytes& bytes) const {
    WriteFileBytes(Path(name), std::string(bytes.begin(), bytes.end()));
  }
  CKitRun Run(const std::vector<std::string>& arguments) const { return RunEsmkit(m_Dir, arguments); }

  // The header of a file as the library reads it.
  struct CRead {
    CEsmFile File;
    CEsmTES3* pHeader = nullptr;
  };
  void Read(const std::string& name, CRead& read) const {
    ASSERT_TRUE(read.File.Read(Path(name).c_str())) << name;
    read.pHeader = dynamic_cast<CEsmTES3*>(read.File.GetRecord(0));
    ASSERT_NE(read.pHeader, nullptr);
  }

  fs::path m_Dir;
};

TEST_F(EsmkitHeader, ShowsTheHeaderAndChecksTheMastersFound) {
  const CKitRun run = Run({"header", "plugin.esp"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "plugin.esp\n"
            "  version      1.30\n"
            "  file type    plugin (0)\n"
            "  author       Ann\n"
            "  description  Two\n"
            "               lines\n"
            "  records      2 (header states 2, matches)\n"
            "  masters      Morrowind.esm  recorded 100 bytes, found 100 bytes (./morrowind.ESM)\n"
            "               Tribunal.esm   recorded 50 bytes, not found\n");

  // A master of the given load order is taken before the plugin's folder; a size
  // other than the recorded one is marked, and so is a count that does not match.
  WriteFileBytes(Path("other/TRIBUNAL.esm"), std::string(60, 't'));
  Write("counted.esp", Plugin(5));
  const CKitRun other = Run({"header", "counted.esp", "--load-order", "other"});
  ASSERT_EQ(other.Status, 0) << other.Err;
  EXPECT_NE(other.Out.find("  records      2 (header states 5, does not match)\n"), std::string::npos) << other.Out;
  EXPECT_NE(other.Out.find("Tribunal.esm   recorded 50 bytes, found 60 bytes (other/TRIBUNAL.esm)  * differs\n"),
            std::string::npos)
      << other.Out;
  const CKitRun file = Run({"header", "counted.esp", "--load-order", "other/TRIBUNAL.esm"});
  EXPECT_NE(file.Out.find("found 60 bytes (other/TRIBUNAL.esm)  * differs\n"), std::string::npos) << file.Out;

  // A file cut inside its records still shows its header, with exit status 1.
  const Bytes whole = Plugin();
  Write("cut.esp", Bytes(whole.begin(), whole.end() - 3));
  const CKitRun cut = Run({"header", "cut.esp"});
  EXPECT_EQ(cut.Status, 1);
  EXPECT_NE(cut.Out.find("  author       Ann\n"), std::string::npos) << cut.Out;
  EXPECT_NE(cut.Out.find("the file was not read whole"), std::string::npos) << cut.Out;
  EXPECT_NE(cut.Err.find("cut.esp"), std::string::npos) << cut.Err;
  EXPECT_EQ(Run({"header", "missing.esp"}).Status, 1);
}

TEST_F(EsmkitHeader, SetsEachFieldAndKeepsTheRest) {
  const std::string author32(32, 'a');
  const struct {
    std::vector<std::string> Options;
    std::string Author;
    std::string Description;
    int32_t Type;
    std::string Said;
  } cases[] = {
      {{"--author", "Bea"}, "Bea", "Two\r\nlines", 0, "author: 'Ann' -> 'Bea'\n"},
      {{"--author", author32}, author32, "Two\r\nlines", 0, "author: 'Ann' -> '" + author32 + "'\n"},
      {{"--description", "One line"}, "Ann", "One line", 0, "description: 'Two\r\nlines' -> 'One line'\n"},
      {{"--type", "master"}, "Ann", "Two\r\nlines", 1, "file type: plugin -> master\n"},
      {{"--type", "plugin"}, "Ann", "Two\r\nlines", 0, "file type: plugin -> plugin\n"},
      // Texts go into the file's code page.
      {{"--encoding", "win1251", "--author", "Иван"},
       "\xc8\xe2\xe0\xed",
       "Two\r\nlines",
       0,
       "author: 'Ann' -> 'Иван'\n"},
  };
  const Bytes before = ReadBytes(Path("plugin.esp"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Options[0] + " " + c.Options.back());
    std::vector<std::string> arguments{"header", "plugin.esp", "-o", "out.esp"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const CKitRun run = Run(arguments);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Said);
    CRead read;
    Read("out.esp", read);
    EXPECT_EQ(read.pHeader->GetAuthor(), c.Author);
    EXPECT_EQ(read.pHeader->GetDescription(), c.Description);
    EXPECT_EQ(read.pHeader->GetFileType(), c.Type);
    EXPECT_EQ(read.File.GetNumRecords(), 3);
    // Only the header block's bytes change.
    const Bytes after = ReadBytes(Path("out.esp"));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin() + 16 + 8 + 300, before.end(), after.begin() + 16 + 8 + 300));
  }
  EXPECT_TRUE(ReadBytes(Path("plugin.esp")) == before) << "the input was changed";
}

TEST_F(EsmkitHeader, RefusesTextsTheHeaderCannotHold) {
  const struct {
    std::vector<std::string> Options;
    int Status;
    std::string Message;
  } cases[] = {
      {{"--author", std::string(33, 'a'), "-o", "out.esp"},
       1,
       "the author is 33 bytes long; the header holds at most 32"},
      {{"--description", std::string(257, 'd'), "-o", "out.esp"},
       1,
       "the description is 257 bytes long; the header holds at most 256"},
      {{"--author", "日本", "-o", "out.esp"}, 1, "the author holds a character that win1252 lacks"},
      {{"--type", "save", "-o", "out.esp"}, 2, "--type"},
      {{"--author", "x", "-o", "plugin.esp"}, 2, "is the input file; give --in-place"},
      {{"--author", "x"}, 2, "give -o OUT"},
      {{"-o", "out.esp"}, 2, "nothing to set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    std::vector<std::string> arguments{"header", "plugin.esp"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const CKitRun run = Run(arguments);
    EXPECT_EQ(run.Status, c.Status) << run.Out;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(Path("out.esp")));
  }
  EXPECT_TRUE(ReadBytes(Path("plugin.esp")) == Plugin());
}

TEST_F(EsmkitHeader, SyncsMastersAndNamesEachOneMissing) {
  // Morrowind.esm is found with another size than recorded; Tribunal.esm is missing:
  // it is named, the other still synced, the file written, the exit status 1.
  WriteFileBytes(Path("morrowind.ESM"), std::string(120, 'm'));
  const CKitRun run = Run({"header", "plugin.esp", "--sync-masters", "-o", "out.esp"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "master Morrowind.esm: size 100 -> 120 (./morrowind.ESM)\n");
  EXPECT_EQ(run.Err, "esmkit: warning: master 'Tribunal.esm' not found; its recorded size is left as it was\n");
  CRead read;
  Read("out.esp", read);
  const std::vector<CEsmMasterEntry> masters = read.pHeader->GetMasters();
  ASSERT_EQ(masters.size(), 2u);
  EXPECT_EQ(masters[0].Size, 120);
  EXPECT_EQ(masters[1].Size, 50);

  // With every master found, the exit status is 0.
  WriteFileBytes(Path("other/Tribunal.esm"), std::string(70, 't'));
  const CKitRun all = Run({"header", "plugin.esp", "--sync-masters", "--load-order", "other", "-o", "out.esp"});
  EXPECT_EQ(all.Status, 0) << all.Err;
  CRead synced;
  Read("out.esp", synced);
  EXPECT_EQ(synced.pHeader->GetMasters()[1].Size, 70);
}

TEST_F(EsmkitHeader, UnchangedHeaderWritesTheSameBytesAndInPlaceReplacesTheInput) {
  const Bytes before = ReadBytes(Path("plugin.esp"));
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--sync-masters", "--load-order", "other"},
                                                  {"--author", "Ann"},
                                                  {"--type", "plugin", "--description", "Two\r\nlines"}}) {
    SCOPED_TRACE(options[0]);
    std::vector<std::string> arguments{"header", "plugin.esp", "-o", "same.esp"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CKitRun run = Run(arguments);
    EXPECT_EQ(run.Status, options[0] == "--sync-masters" ? 1 : 0) << run.Err;  // Tribunal.esm is missing
    EXPECT_TRUE(ReadBytes(Path("same.esp")) == before);
  }

  const CKitRun run = Run({"header", "plugin.esp", "--in-place", "--type", "master", "--author", "Cy"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  CRead read;
  Read("plugin.esp", read);
  EXPECT_EQ(read.pHeader->GetFileType(), ESM_FILE_MASTER);
  EXPECT_EQ(read.pHeader->GetAuthor(), "Cy");
  EXPECT_EQ(Run({"header", "plugin.esp", "--in-place", "-o", "x.esp", "--author", "D"}).Status, 2);
  EXPECT_FALSE(fs::exists(Path("x.esp")));
}

// Real plugins keep every byte when their header is written back unchanged (those
// whose header states the right count: a wrong one is mended on writing).
TEST_F(EsmkitHeader, CorpusFilesWriteBackUnchanged) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus beside the project";
  int32_t compared = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    CEsmFile file;
    ASSERT_TRUE(file.Read(path.c_str()));
    auto* pHeader = dynamic_cast<CEsmTES3*>(file.GetRecord(0));
    if (pHeader == nullptr || pHeader->GetRecordCount() != file.GetNumRecords() - 1) continue;
    const char* pType = pHeader->GetFileType() == ESM_FILE_MASTER ? "master" : "plugin";
    const CKitRun run = Run({"header", "-q", path, "-o", "same.esp", "--type", pType});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(ReadBytes(path) == ReadBytes(Path("same.esp")));
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
