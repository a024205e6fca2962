// Loading many files at once: each thread reads, asks and writes its own file while
// the others do the same. The thread sanitizer build runs these tests.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MasterWriter.h"
#include "core/EsmTinyPlugin.h"
#include "esm/core/EsmFields.h"
#include "esm/core/EsmLoadOrder.h"
#include "support/TestFiles.h"

namespace {
// A digest of every field text of every record, and of the bytes the file writes.
struct CFileDigest {
  int32_t Records = 0;
  size_t Fields = 0;
  std::string Written;
  bool operator==(const CFileDigest&) const = default;
};

CFileDigest Digest(CEsmFile& file, const std::string& writePath) {
  CFileDigest digest;
  digest.Records = file.GetNumRecords();
  std::string texts;
  for (CEsmRecord* pRecord : file.GetRecords()) {
    for (int32_t field = 1; field <= ESM_FIELD_MAGIC; ++field) {
      const char* pText = pRecord->GetFieldString(field);
      texts += pText != nullptr ? pText : "(null)";
      texts += '|';
    }
    texts += pRecord->GetFieldString(ESM_FIELD_ID);
    texts += '\n';
  }
  digest.Fields = std::hash<std::string>{}(texts);
  if (file.Write(writePath.c_str())) digest.Written = ReadFileText(writePath);
  return digest;
}

// A small master-shaped file, and the corpus's own master when it is there.
std::vector<std::string> SourceFiles() {
  std::vector<std::string> paths;
  const std::string generated = TempPath("loadorder_master.esm");
  if (!std::filesystem::exists(generated)) WriteMasterShaped(generated.c_str(), 0.03);
  paths.push_back(generated);
  const std::filesystem::path corpus =
      std::filesystem::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus" / "oaab_data.esm";
  if (std::filesystem::exists(corpus)) paths.push_back(corpus.string());
  return paths;
}
}  // namespace

// Every file of the load order comes back in its place, read as a read of it alone
// reads it; a missing file is reported in its place without stopping the others.
TEST(EsmLoadOrderTest, LoadsEveryFileAsAReadOfItAloneDoes) {
  std::vector<std::string> paths;
  for (const std::string& path : SourceFiles()) paths.insert(paths.end(), {path, path});
  paths.insert(paths.begin() + 1, TempPath("no_such_file.esm"));

  const std::vector<CEsmLoadedFile> loaded = LoadEsmFiles(paths, 3);
  ASSERT_EQ(loaded.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    ASSERT_NE(loaded[i].pFile, nullptr);
    if (i == 1) {
      EXPECT_FALSE(loaded[i].Ok);
      EXPECT_EQ(loaded[i].pFile->GetNumRecords(), 0);
      continue;
    }
    EXPECT_TRUE(loaded[i].Ok);
    CEsmFile alone;
    ASSERT_TRUE(alone.Read(paths[i].c_str()));
    EXPECT_EQ(Digest(*loaded[i].pFile, TempPath("loadorder_a.esm")), Digest(alone, TempPath("loadorder_b.esm")));
  }
}

// Threads that each load, ask every field of and write their own copy of one file
// get what one thread alone gets: field texts are formatted per thread.
TEST(EsmLoadOrderTest, ThreadsWorkOnTheirOwnFilesAtOnce) {
  for (const std::string& path : SourceFiles()) {
    SCOPED_TRACE(path);
    CEsmFile alone;
    ASSERT_TRUE(alone.Read(path.c_str()));
    const CFileDigest expected = Digest(alone, TempPath("threads_alone.esm"));
    ASSERT_FALSE(expected.Written.empty());

    constexpr int THREADS = 3;
    std::vector<CFileDigest> digests(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&, t] {
        CEsmFile file;
        if (file.Read(path.c_str()))
          digests[t] = Digest(file, TempPath(("threads_" + std::to_string(t) + ".esm").c_str()));
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (const CFileDigest& digest : digests) EXPECT_EQ(digest, expected);
  }
}

// One progress across the load order: every call states the bytes of all the files,
// the count read never goes back and ends at that sum; a file that does not open
// says why, in its place.
TEST(EsmLoadOrderTest, ReportsOneProgressAcrossTheFilesAndWhyAFileDidNotOpen) {
  std::vector<std::string> paths = SourceFiles();
  paths.push_back(TempPath("no_such_file.esm"));
  paths.push_back(testfiles::RunFolderPath());
  int64_t total = 0;
  for (size_t i = 0; i + 2 < paths.size(); ++i) total += static_cast<int64_t>(std::filesystem::file_size(paths[i]));

  std::vector<std::pair<int64_t, int64_t>> calls;
  CEsmLoadOptions options;
  options.Threads = 2;
  options.Progress = [&](int64_t done, int64_t sum) { calls.emplace_back(done, sum); };
  std::vector<std::unique_ptr<CEsmFile>> owned;
  std::vector<CEsmFile*> files;
  for (size_t i = 0; i < paths.size(); ++i) {
    owned.push_back(std::make_unique<CEsmFile>());
    files.push_back(owned.back().get());
  }
  const std::vector<CEsmLoadedFile> loaded = LoadEsmFilesInto(paths, files, options);
  ASSERT_EQ(loaded.size(), paths.size());
  for (size_t i = 0; i + 2 < paths.size(); ++i) EXPECT_TRUE(loaded[i].Ok && loaded[i].OpenError == 0) << paths[i];
  EXPECT_EQ(loaded[paths.size() - 2].OpenError, ENOENT);
  EXPECT_EQ(loaded[paths.size() - 1].OpenError, EISDIR);
  EXPECT_FALSE(loaded[paths.size() - 1].Ok);

  // A master-shaped file reports many steps, not just its end.
  ASSERT_GT(calls.size(), paths.size());
  int64_t last = 0;
  for (const auto& [done, sum] : calls) {
    EXPECT_EQ(sum, total);
    EXPECT_GE(done, last);
    last = done;
  }
  EXPECT_EQ(last, total);
  // The loader's callback is gone from the files after.
  const size_t reported = calls.size();
  EXPECT_TRUE(files[0]->Read(paths[0].c_str()));
  EXPECT_EQ(calls.size(), reported);
}

// A master named in a header is found in the load order by file name in any letter
// case, whatever folder holds it; each one missing is named with the file that needs it.
TEST(EsmLoadOrderTest, FindsTheMastersALoadOrderLacks) {
  using namespace esmbytes;
  const std::vector<std::string> paths = {
      WriteTemp("Base.ESM", TinyRecordFile(true)),
      WriteTemp("needs.esp", TinyRecordFile(false, {"base.esm", "Tribunal.esm"})),
      WriteTemp("also.esp", TinyRecordFile(false, {"Needs.ESP", "Bloodmoon.esm"})),
      TempPath("absent.esp"),
  };
  const std::vector<CEsmLoadedFile> loaded = LoadEsmFiles(paths, 2);
  std::vector<const CEsmFile*> files;
  for (const CEsmLoadedFile& file : loaded) files.push_back(file.pFile.get());
  const std::vector<CEsmMissingMaster> missing = FindEsmMissingMasters(paths, files);
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].File, 1u);
  EXPECT_EQ(missing[0].Master, "Tribunal.esm");
  EXPECT_EQ(missing[1].File, 2u);
  EXPECT_EQ(missing[1].Master, "Bloodmoon.esm");
}
