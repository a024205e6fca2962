// Loading many files at once: each thread reads, asks and writes its own file while
// the others do the same. The thread sanitizer build runs these tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MasterWriter.h"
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
