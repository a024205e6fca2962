// The buffered output: blocks handed over at the end of parts are written by a thread
// of the buffer's own, in order, and a failed write is told by Flush and Finish.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/esmkit/KitBuffer.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
std::string ReadAll(FILE* pFile) {
  std::rewind(pFile);
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0;) text.append(buffer, got);
  return text;
}
}  // namespace

TEST(KitBuffer, PartsReachTheStreamWholeAndInOrderWhateverTheirSize) {
  // Spills of 64 bytes: parts shorter and far longer than a block, a part trimmed
  // before its end, and a flush in the middle, into a file and into a stream that is
  // no file.
  const fs::path path = fs::path(TempPath("kit_buffer")) / "out.txt";
  fs::create_directories(path.parent_path());
  for (const bool file : {true, false}) {
    SCOPED_TRACE(file ? "file" : "tmpfile");
    FILE* pStream = file ? std::fopen(path.c_str(), "w+b") : std::tmpfile();
    ASSERT_NE(pStream, nullptr);
    std::string expected;
    {
      CKitBuffer buffer(pStream, 64);
      for (int part = 0; part < 2000; ++part) {
        const std::string text = std::to_string(part) + std::string(static_cast<size_t>(part % 300), 'a' + part % 26);
        buffer.Append(text);
        buffer.Append("trimmed");
        buffer.Shrink(buffer.Size() - 7);
        buffer.EndPart();
        expected += text;
        if (part == 1000) {
          ASSERT_TRUE(buffer.Flush());
        }
      }
      ASSERT_TRUE(buffer.Finish());
    }
    EXPECT_EQ(ReadAll(pStream), expected);
    std::fclose(pStream);
  }
}

TEST(KitBuffer, AFailedWriteIsToldByFlushAndFinish) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FILE* pStream = std::fopen("/dev/full", "wb");
  ASSERT_NE(pStream, nullptr);
  {
    CKitBuffer buffer(pStream, 64);
    for (int part = 0; part < 100; ++part) {
      buffer.Append(std::string(100, 'x'));
      buffer.EndPart();
    }
    EXPECT_FALSE(buffer.Flush());
    EXPECT_TRUE(buffer.Failed());
    EXPECT_FALSE(buffer.Finish());
  }
  std::fclose(pStream);
}

TEST(KitBuffer, ABufferLetGoWithoutFlushStopsWritingBeforeItsStreamCloses) {
  // An abandoned output: blocks still queued are dropped, the one being written ends,
  // and only then may the stream close. What reached it is a whole prefix of the parts.
  for (int round = 0; round < 20; ++round) {
    FILE* pStream = std::tmpfile();
    ASSERT_NE(pStream, nullptr);
    std::string expected;
    {
      CKitBuffer buffer(pStream, 64);
      for (int part = 0; part < 500; ++part) {
        const std::string text = std::to_string(part) + std::string(200, 'x') + ";";
        buffer.Append(text);
        buffer.EndPart();
        expected += text;
      }
    }
    const std::string written = ReadAll(pStream);
    std::fclose(pStream);
    EXPECT_EQ(written, expected.substr(0, written.size()));
  }
}
