// esmkit's import and export in the process, as the thread sanitizer build runs them
// too: the thread that reads the JSON hands batches of records to the threads that
// parse and check them and write them in order, and either side may stop the other
// (a response whose topic lies in another batch is checked as it is written); the
// export's threads each write a run of records, written out in order up to the first
// that cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "MasterWriter.h"
#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitJson.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
class KitImportThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Dir = fs::path(TempPath("kit_import_threads"));
    fs::create_directories(m_Dir);
    m_pErr = std::tmpfile();
    ASSERT_NE(m_pErr, nullptr);
    m_Context.pOut = m_Context.pErr = m_pErr;
    m_Context.Load.Progress = false;
  }
  void TearDown() override {
    if (m_pErr != nullptr) std::fclose(m_pErr);
  }

  std::string Path(const char* pName) const { return (m_Dir / pName).string(); }
  // What the command said on its error stream.
  std::string Said() {
    std::fflush(m_pErr);
    std::rewind(m_pErr);
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), m_pErr)) > 0;) text.append(buffer, got);
    return text;
  }

  fs::path m_Dir;
  FILE* m_pErr = nullptr;
  CKitContext m_Context;
};
}  // namespace

TEST_F(KitImportThreads, ManyBatchesComeBackByteForByteAndAFaultOnEitherSideStopsBoth) {
  // Thousands of records: many batches pass between the threads.
  ASSERT_TRUE(WriteMasterShaped(Path("master.esm").c_str(), 0.02));
  ASSERT_EQ(RunKitExport(m_Context, Path("master.esm"), Path("master.json"), false), KIT_EXIT_OK) << Said();
  ASSERT_EQ(RunKitImport(m_Context, Path("master.json"), Path("copy.esm")), KIT_EXIT_OK) << Said();
  EXPECT_TRUE(ReadFileText(Path("master.esm")) == ReadFileText(Path("copy.esm")));

  const std::string json = ReadFileText(Path("master.json"));
  // The last record starts a line; its subrecords are indented.
  const size_t last = json.rfind("\n{\"type\": ") + 1;
  ASSERT_GT(last, 0u);
  // The checking side refuses a late record (a field it does not know) while the
  // reading side is ahead of it; then the reading side meets broken JSON after
  // batches went on to be parsed and written.
  const struct {
    const char* pName;
    std::string Text;
    const char* pSaid;
  } cases[] = {
      {"writer",
       json.substr(0, last) + "{\"type\": \"GLOB\", \"id\": \"x\", \"fields\": {\"NoSuchField\": 1}, " +
           "\"subrecords\": [{\"type\": \"NAME\", \"text\": \"x\"}]}]}",
       "unknown field 'NoSuchField'"},
      {"reader", json.substr(0, last) + "{\"type\": ,}]}", "not the JSON form at line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    WriteFileBytes(Path("bad.json"), c.Text);
    EXPECT_EQ(RunKitImport(m_Context, Path("bad.json"), Path("bad.esm")), KIT_EXIT_FAILURE);
    EXPECT_NE(Said().find(c.pSaid), std::string::npos) << Said();
    EXPECT_FALSE(fs::exists(Path("bad.esm")));
  }
}

TEST_F(KitImportThreads, ExportOfManyRunsStopsAtARecordThatCannotBeRead) {
  ASSERT_TRUE(WriteMasterShaped(Path("master.esm").c_str(), 0.02));
  const std::string bytes = ReadFileText(Path("master.esm"));
  // Cut inside the last record: every run before it is written, then the export
  // stops and leaves no file.
  WriteFileBytes(Path("cut.esm"), bytes.substr(0, bytes.size() - 2));
  EXPECT_EQ(RunKitExport(m_Context, Path("cut.esm"), Path("cut.json"), true), KIT_EXIT_FAILURE);
  EXPECT_NE(Said().find("a file not read whole is not exported"), std::string::npos) << Said();
  EXPECT_FALSE(fs::exists(Path("cut.json")));
  // Whole, with every record's fields (a response's names its topic, from another run;
  // on import, from another batch).
  ASSERT_EQ(RunKitExport(m_Context, Path("master.esm"), Path("master.json"), true), KIT_EXIT_OK) << Said();
  ASSERT_EQ(RunKitImport(m_Context, Path("master.json"), Path("copy.esm")), KIT_EXIT_OK) << Said();
  EXPECT_TRUE(bytes == ReadFileText(Path("copy.esm")));
}
