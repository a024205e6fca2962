// Tests of opening files with their log line and failure report, measuring files,
// and the buffered CGenFile handle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "support/ErrorHandler.h"
#include "support/GenFile.h"

namespace {

using Lines = std::vector<std::string>;

// Bytes that do not repeat with any power-of-two period, so a byte read from the
// wrong place shows.
std::vector<uint8_t> PatternBytes(size_t size) {
  // Within one run of 251 indexes the values step by 7 and none repeats, since 7 and 251 share no
  // factor; each further run is shifted by one. Index 10 gives 70, and index 251 gives 1 where
  // index 0 gave 0. The whole pattern repeats only after 251 * 251 = 63001 bytes.
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) % 251);
  return bytes;
}

// The error list is global, so it is emptied both before and after each test; the exact incident
// counts below depend on starting from zero.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override {
    SystemErrorHandler.ClearErrors();
    for (const std::string& path : m_Paths) RemoveFile(path);
  }
  // A temporary file holding `bytes`, removed after the test.
  std::string MakeFile(const char* name, const std::vector<uint8_t>& bytes) {
    // NewPath records the path before anything is written, so TearDown knows of it whatever the
    // test does next.
    std::string path = NewPath(name);
    WriteFileBytes(path, bytes);
    return path;
  }
  // Only reserves and records a name. Tests that create the file themselves, such as through
  // "w+b", call it directly.
  std::string NewPath(const char* name) {
    std::string path = TempPath(name);
    m_Paths.push_back(path);
    return path;
  }
  // Stands in "(none)" for a missing incident or a null message, so a comparison fails with
  // readable text instead of reading through null. The result is a plain pointer: compare it with
  // a std::string, or use EXPECT_STREQ against a literal, or only addresses are compared.
  const char* LastMessage() const {
    const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
    return pIncident != nullptr && pIncident->pMessage != nullptr ? pIncident->pMessage : "(none)";
  }
  std::vector<std::string> m_Paths;
};

TEST_F(FileTest, OpenFileOfAMissingFileReportsWithTheRuntimeError) {
  LogCapture log;
  // Not recorded through NewPath, because the failed open creates nothing to remove.
  const std::string path = TempPath("Morrowind.esm");
  EXPECT_EQ(OpenFile(path.c_str(), "rb"), nullptr);
  ASSERT_EQ(SystemErrorHandler.GetNumErrors(), 1);
  const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
  EXPECT_EQ(pIncident->Code, ERR_SYSTEM);
  EXPECT_EQ(pIncident->SecondCode, ENOENT);
  const std::string message = "Failed to open the file '" + path + "' (mode was 'reading')!";
  EXPECT_STREQ(pIncident->pMessage, message.c_str());
  // One failure gives two log lines: the code pair with the runtime's text for ENOENT, then the
  // user message behind two tabs and a space.
  EXPECT_EQ(log.Messages(), (Lines{"Error (9 / 2): No such file or directory", "\t\t User Message: " + message}));
}

TEST_F(FileTest, OpenFileWithAnEmptyPathOrModeReportsWithoutOpening) {
  const std::string path = MakeFile("present.bin", {1, 2, 3});
  struct Case {
    const char* pPath;
    const char* pMode;
    std::string message;
  };
  // clang-format off
  const Case cases[] = {
      {"", "rb", "Failed to open the file '' (mode was 'reading')!"},
      {"", "wb", "Failed to open the file '' (mode was 'writing')!"},
      {path.c_str(), "", "Failed to open the file '" + path + "' (mode was 'unknown')!"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each row must add exactly one incident, so what the previous row left is dropped first.
    SystemErrorHandler.ClearErrors();
    EXPECT_EQ(OpenFile(c.pPath, c.pMode), nullptr);
    ASSERT_EQ(SystemErrorHandler.GetNumErrors(), 1);
    EXPECT_EQ(SystemErrorHandler.GetLastError()->Code, ERR_SYSTEM);
    EXPECT_EQ(LastMessage(), c.message);
  }
}

TEST_F(FileTest, OpenFileNamesTheModeInItsLogLine) {
  const std::string path = MakeFile("modes.bin", {1, 2, 3});
  struct Case {
    const char* pMode;
    const char* pWord;
  };
  // The word follows the kind of open, not all that the mode permits: "r+b" is still "reading",
  // although it allows writing too.
  const Case cases[] = {{"rb", "reading"}, {"r+b", "reading"}, {"ab", "read/write"}, {"wb", "writing"}};
  for (const Case& c : cases) {
    // A new capture for each mode, so Messages() holds the one line of this open and nothing from
    // the earlier ones.
    LogCapture log;
    FILE* pFile = OpenFile(path.c_str(), c.pMode);
    ASSERT_NE(pFile, nullptr) << c.pMode;
    std::fclose(pFile);
    EXPECT_EQ(log.Messages(), (Lines{"Opened file '" + path + "' in mode '" + c.pWord + "'..."})) << c.pMode;
  }
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);

  // A mode the runtime refuses is named "unknown" in the failure.
  EXPECT_EQ(OpenFile(path.c_str(), "zb"), nullptr);
  EXPECT_EQ(LastMessage(), "Failed to open the file '" + path + "' (mode was 'unknown')!");
}

TEST_F(FileTest, GetFileSizeKeepsThePosition) {
  const std::string path = MakeFile("thousand.bin", PatternBytes(1000));
  FILE* pFile = std::fopen(path.c_str(), "rb");
  ASSERT_NE(pFile, nullptr);
  ASSERT_EQ(std::fseek(pFile, 10, SEEK_SET), 0);
  // Measuring from offset 10 must give the whole 1000 bytes, not the 990 left. The next two checks
  // show that the stream is back at 10, first by its position and then by the byte it delivers.
  EXPECT_EQ(GetFileSize(pFile), 1000);
  EXPECT_EQ(std::ftell(pFile), 10);
  EXPECT_EQ(std::fgetc(pFile), PatternBytes(1000)[10]);
  std::fclose(pFile);

  const std::string emptyPath = MakeFile("empty.bin", {});
  pFile = std::fopen(emptyPath.c_str(), "rb");
  ASSERT_NE(pFile, nullptr);
  EXPECT_EQ(GetFileSize(pFile), 0);
  std::fclose(pFile);
  // An empty file and a failed measurement both give 0, so the empty error list is what tells this
  // case from the pipe below.
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
}

// A pipe has no position, so the first step of measuring, asking where the stream stands, already
// fails with ESPIPE. The result is then 0 and the incident names that step.
TEST_F(FileTest, GetFileSizeOfAPipeReportsThePositionStep) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* pRead = fdopen(fds[0], "rb");
  ASSERT_NE(pRead, nullptr);
  EXPECT_EQ(GetFileSize(pRead), 0);
  ASSERT_EQ(SystemErrorHandler.GetNumErrors(), 1);
  EXPECT_EQ(SystemErrorHandler.GetLastError()->Code, ERR_SYSTEM);
  EXPECT_EQ(SystemErrorHandler.GetLastError()->SecondCode, ESPIPE);
  EXPECT_STREQ(LastMessage(), "Could not retrieve current position in file!");
  // fclose also closes fds[0], which the stream took over; the write end was never wrapped and
  // needs its own close.
  std::fclose(pRead);
  close(fds[1]);
}

TEST_F(FileTest, OpenCloseAndFailedOpen) {
  const std::string path = MakeFile("open.bin", PatternBytes(20));
  LogCapture log;
  CGenFile file;
  EXPECT_FALSE(file.IsOpen());
  // -1 marks a handle without a file, since 0 is a valid position.
  EXPECT_EQ(file.Tell(), -1);
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetCounter(), 0);
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(file.GetBytesLeft(), 20);
  EXPECT_EQ(log.Messages(), (Lines{"Opened file '" + path + "' in mode 'reading'..."}));

  // Opening on a handle that is already open gives up the earlier file even when the new open
  // fails: the handle ends closed and does not fall back to open.bin.
  EXPECT_FALSE(file.Open(TempPath("missing.bin").c_str(), "rb"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetStream(), nullptr);
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 1);
  uint8_t byte = 0;
  // A closed handle answers reads as if at the end of a file, with no bytes, IsEOF true and EOF
  // from ReadChar, so a loop that waits for the end still stops.
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(file.ReadChar(), EOF);
  EXPECT_FALSE(file.Seek(0));
}

TEST_F(FileTest, ReadBlockReportsAShortRead) {
  const std::vector<uint8_t> bytes = PatternBytes(13);
  const std::string path = MakeFile("short.bin", bytes);
  LogCapture log;
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));
  ASSERT_TRUE(file.Seek(8));
  uint8_t buffer[8] = {};
  // From offset 8 of 13 only 5 bytes remain. The call fails, but those 5 are still delivered to
  // the buffer and the position moves to 13.
  EXPECT_FALSE(file.ReadBlock(buffer, 8));
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(file.Tell(), 13);
  EXPECT_EQ(std::memcmp(buffer, bytes.data() + 8, 5), 0);
  ASSERT_EQ(SystemErrorHandler.GetNumErrors(), 1);
  EXPECT_EQ(SystemErrorHandler.GetLastError()->Code, ERR_SYSTEM);
  EXPECT_STREQ(LastMessage(), "Failed to read section from file, only 5 of 8 bytes received!");
  EXPECT_EQ(log.Messages().back(), "\t\t User Message: Failed to read section from file, only 5 of 8 bytes received!");

  // Moving back clears the end-of-file state.
  ASSERT_TRUE(file.Seek(0));
  EXPECT_FALSE(file.IsEOF());
  EXPECT_TRUE(file.ReadBlock(buffer, 8));
  EXPECT_EQ(std::memcmp(buffer, bytes.data(), 8), 0);
  // Still the one incident of the short read: neither the move nor the full read added or removed
  // any.
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 1);
}

TEST_F(FileTest, ReadsAcrossTheBufferBoundary) {
  // Two whole buffers and a partial third, so a complete pass needs a first fill and two refills,
  // the last of them short.
  const size_t size = CGenFile::BUFFER_SIZE * 2 + 1000;
  const std::vector<uint8_t> bytes = PatternBytes(size);
  const std::string path = MakeFile("large.bin", bytes);
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));

  // Every byte by ReadChar, through two buffer refills.
  std::vector<uint8_t> read;
  read.reserve(size);
  // c has to be an int: EOF lies outside the range of a byte and would be lost in a narrower type.
  for (int c; (c = file.ReadChar()) != EOF;) read.push_back(static_cast<uint8_t>(c));
  EXPECT_TRUE(read == bytes);
  EXPECT_EQ(file.Tell(), static_cast<int64_t>(size));
  EXPECT_TRUE(file.IsEOF());

  // Odd-sized blocks whose ends fall on both sides of the boundaries.
  ASSERT_TRUE(file.Seek(0));
  read.assign(size, 0);
  size_t done = 0;
  const size_t steps[] = {1, 4093, 100000, 7, 65536, 92500, 3, 262144, 300000};
  for (size_t i = 0; done < size; ++i) {
    // The steps are used in rotation and the last one is cut to what remains, so the blocks add up
    // to exactly size and no read comes up short.
    const size_t n = std::min(steps[i % std::size(steps)], size - done);
    ASSERT_TRUE(file.ReadBlock(read.data() + done, n)) << "at " << done;
    done += n;
    ASSERT_EQ(file.Tell(), static_cast<int64_t>(done));
  }
  EXPECT_TRUE(read == bytes);

  // A block straddling the first boundary, reached by a move.
  uint8_t block[8];
  // The 8 bytes split into 3 before the boundary and 5 after it, so one block needs bytes from
  // both sides.
  ASSERT_TRUE(file.Seek(CGenFile::BUFFER_SIZE - 3));
  ASSERT_TRUE(file.ReadBlock(block, 8));
  EXPECT_EQ(std::memcmp(block, bytes.data() + CGenFile::BUFFER_SIZE - 3, 8), 0);
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
}

// Moves and reads in a fixed order, each checked against the file's bytes: moves
// inside the buffered bytes, back before them, forward past them, and after reads
// too large for the buffer.
TEST_F(FileTest, SeekAndTellAgreeWithTheBytesRead) {
  const size_t size = CGenFile::BUFFER_SIZE * 3 + 517;
  const std::vector<uint8_t> bytes = PatternBytes(size);
  const std::string path = MakeFile("seek.bin", bytes);
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));

  struct Step {
    int64_t offset;
    int origin;
    size_t readSize;
  };
  // A signed copy, so that -B in the table is a real backward offset.
  const int64_t B = static_cast<int64_t>(CGenFile::BUFFER_SIZE);
  // clang-format off
  const Step steps[] = {
      {0, SEEK_CUR, 10},            // fills the buffer
      {5, SEEK_CUR, 20},            // forward inside it
      {-30, SEEK_CUR, 4},           // back to its start
      {B - 2, SEEK_SET, 4},         // over its end
      {10, SEEK_SET, 4},            // refills the buffer
      {0, SEEK_CUR, 600000},        // a partly buffered read larger than the buffer
      {-10, SEEK_CUR, 16},          // back over the end of that read
      {-100, SEEK_CUR, 50},         // further back
      {3 * B, SEEK_SET, 517},       // the last bytes
      {100, SEEK_SET, 1},           // far back
      {0, SEEK_CUR, 2 * B},         // a large read from a buffered start
      {-B, SEEK_CUR, 8},            // back into what it read
      {-8, SEEK_CUR, 8},
      {0, SEEK_SET, 0},
  };
  // clang-format on
  for (const Step& step : steps) {
    const int64_t before = file.Tell();
    // The expected place is worked out here from the offset alone, apart from the handle's own
    // arithmetic. The first steps read 0 to 10, then 15 to 35, then go back 30 to read 5 to 9.
    // Each SEEK_CUR step depends on where the one before it ended, so reordering or removing a row
    // changes the places the later rows visit.
    const int64_t target = step.origin == SEEK_CUR ? before + step.offset : step.offset;
    ASSERT_TRUE(file.Seek(step.offset, step.origin)) << "to " << target;
    ASSERT_EQ(file.Tell(), target);
    // The last step has a size of 0, so data() may be null here; a read of nothing must still
    // succeed and leave the position alone.
    std::vector<uint8_t> read(step.readSize);
    ASSERT_TRUE(file.ReadBlock(read.data(), read.size())) << "at " << target;
    ASSERT_EQ(file.Tell(), target + static_cast<int64_t>(step.readSize));
    EXPECT_TRUE(std::equal(read.begin(), read.end(), bytes.begin() + target)) << "read at " << target;
  }

  // A move before the start fails and changes nothing.
  ASSERT_TRUE(file.Seek(15));
  // 15 - 16 is -1, one byte before the start. The position must stay at 15, and the byte read next
  // must be the one at 15, so the failed move may not disturb the buffered bytes either.
  EXPECT_FALSE(file.Seek(-16, SEEK_CUR));
  EXPECT_EQ(file.Tell(), 15);
  EXPECT_EQ(file.ReadChar(), bytes[15]);
}

TEST_F(FileTest, ReadsSeeWhatWasWritten) {
  const std::string path = NewPath("written.bin");
  CGenFile file;
  // "w+b" creates the file empty and allows both writing and reading, which the switches below
  // need.
  ASSERT_TRUE(file.Open(path.c_str(), "w+b"));
  ASSERT_TRUE(file.WriteBlock("hello world", 11));
  EXPECT_EQ(file.Tell(), 11);
  ASSERT_TRUE(file.Seek(0));
  char text[16] = {};
  ASSERT_TRUE(file.ReadBlock(text, 5));
  EXPECT_EQ(std::string(text, 5), "hello");
  // Writing in the middle after reading, then reading on.
  ASSERT_TRUE(file.WriteBlock("XY", 2));
  EXPECT_EQ(file.Tell(), 7);
  // The position is 7 after "XY" replaced " w", so the 4 bytes up to offset 11 are "orld". The '!'
  // that follows extends the file to 12.
  ASSERT_TRUE(file.ReadBlock(text, 4));
  EXPECT_EQ(std::string(text, 4), "orld");
  EXPECT_TRUE(file.WriteChar('!'));
  EXPECT_EQ(file.GetBytesLeft(), 0);
  ASSERT_TRUE(file.Seek(0));
  ASSERT_TRUE(file.ReadBlock(text, 12));
  EXPECT_EQ(std::string(text, 12), "helloXYorld!");
  // Measured while the file is still open, so bytes the handle has accepted must already count.
  EXPECT_EQ(GetFileSize(file.GetStream()), 12);
  // Closing comes first, because the file is then read by its path and has to hold everything
  // written.
  file.Close();
  EXPECT_EQ(ReadFileText(path), "helloXYorld!");
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
}

TEST_F(FileTest, WriteInsideTheReadBufferIsSeenByLaterReads) {
  const size_t size = CGenFile::BUFFER_SIZE + 100;
  std::vector<uint8_t> bytes = PatternBytes(size);
  const std::string path = MakeFile("update.bin", bytes);
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "r+b"));
  uint8_t block[8];
  // This first read gives the handle a chance to hold bytes 10 to 12 in memory before they are
  // overwritten; without it the test would not exercise stale buffered bytes.
  ASSERT_TRUE(file.ReadBlock(block, sizeof(block)));
  ASSERT_TRUE(file.Seek(10));
  ASSERT_TRUE(file.WriteBlock("ABC", 3));
  // The same change is made to the expected bytes, which serve every comparison from here on.
  std::memcpy(bytes.data() + 10, "ABC", 3);
  // Reading on right after the write, then re-reading the written bytes.
  ASSERT_TRUE(file.ReadBlock(block, 5));
  EXPECT_EQ(std::memcmp(block, bytes.data() + 13, 5), 0);
  // Bytes 8 to 15 take in the three written ones with two old bytes before and three after, so a
  // write that is misplaced or spills over shows too.
  ASSERT_TRUE(file.Seek(8));
  ASSERT_TRUE(file.ReadBlock(block, 8));
  EXPECT_EQ(std::memcmp(block, bytes.data() + 8, 8), 0);
  file.Close();
  // Compares the whole file, including the 100 bytes beyond the first buffer, so a write that cut
  // or shifted the rest would fail here.
  EXPECT_TRUE(ReadFileText(path) == std::string(bytes.begin(), bytes.end()));
}

TEST_F(FileTest, WriteBlockToAReadOnlyFileReports) {
  const std::string path = MakeFile("readonly.bin", {1, 2, 3});
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));
  // The open succeeds and only the write is refused. No byte is counted as output and the position
  // stays at 0.
  EXPECT_FALSE(file.WriteBlock("abcd", 4));
  ASSERT_EQ(SystemErrorHandler.GetNumErrors(), 1);
  EXPECT_EQ(SystemErrorHandler.GetLastError()->Code, ERR_SYSTEM);
  EXPECT_STREQ(LastMessage(), "Failed to write section to file, only 0 of 4 bytes output!");
  EXPECT_EQ(file.Tell(), 0);
}

TEST_F(FileTest, AppendModeStartsAtTheEnd) {
  const std::string path = MakeFile("append.bin", {'a', 'b', 'c'});
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "ab"));
  // The position must be 3 directly after opening, before any write has moved the stream to the
  // end.
  EXPECT_EQ(file.Tell(), 3);
  ASSERT_TRUE(file.WriteBlock("de", 2));
  EXPECT_EQ(file.Tell(), 5);
  file.Close();
  EXPECT_EQ(ReadFileText(path), "abcde");
}

TEST_F(FileTest, CheckBytesLeftReportsTheShortReadWithoutReading) {
  const std::string path = MakeFile("hundred.bin", PatternBytes(100));
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));
  ASSERT_TRUE(file.Seek(90));
  // 90 + 10 is exactly the size of 100, so the request just fits. A check that passes neither
  // moves the handle nor sets the end-of-file state.
  EXPECT_TRUE(file.CheckBytesLeft(10));
  EXPECT_TRUE(file.CheckBytesLeft(0));
  EXPECT_EQ(file.Tell(), 90);
  EXPECT_FALSE(file.IsEOF());
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);

  struct Case {
    // The count is 64 bits wide because 4000000000 does not fit a signed 32-bit integer, and the
    // message must show it whole.
    int64_t n;
    const char* pMessage;
  };
  // clang-format off
  const Case cases[] = {
      {11, "Failed to read section from file, only 10 of 11 bytes received!"},
      {4000000000LL, "Failed to read section from file, only 10 of 4000000000 bytes received!"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SystemErrorHandler.ClearErrors();
    // A failed check leaves the handle at the end, so each row has to go back to 90 to have 10
    // bytes left again.
    ASSERT_TRUE(file.Seek(90));
    EXPECT_FALSE(file.CheckBytesLeft(c.n));
    EXPECT_TRUE(file.IsEOF());
    // The failure leaves the same state as a real short read, at the end with IsEOF set, although
    // no buffer was passed in.
    EXPECT_EQ(file.Tell(), 100);
    ASSERT_EQ(SystemErrorHandler.GetNumErrors(), 1);
    EXPECT_EQ(SystemErrorHandler.GetLastError()->Code, ERR_SYSTEM);
    EXPECT_STREQ(LastMessage(), c.pMessage);
  }
}

TEST_F(FileTest, AttachedStreamIsReadFromItsPositionAndNotClosed) {
  FILE* pStream = std::tmpfile();
  ASSERT_NE(pStream, nullptr);
  ASSERT_EQ(std::fwrite("0123456789", 1, 10, pStream), 10u);
  ASSERT_EQ(std::fseek(pStream, 3, SEEK_SET), 0);
  {
    CGenFile file;
    file.Attach(pStream);
    EXPECT_TRUE(file.IsOpen());
    // Positions count from the start of the stream, not from where it was attached: 3 at first,
    // with 10 - 3 = 7 bytes left.
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(file.GetBytesLeft(), 7);
    char text[4] = {};
    ASSERT_TRUE(file.ReadBlock(text, 4));
    // The text array is full and has no terminator, so the length is given explicitly.
    EXPECT_EQ(std::string(text, 4), "3456");
    file.Close();
    EXPECT_FALSE(file.IsOpen());
  }
  // Still open: it can be used and closed by its owner.
  EXPECT_EQ(std::fseek(pStream, 0, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(pStream), '0');
  EXPECT_EQ(std::fclose(pStream), 0);

  // Opening a file after attaching owns the new stream again.
  const std::string path = MakeFile("owned.bin", {1});
  FILE* pOther = std::tmpfile();
  ASSERT_NE(pOther, nullptr);
  CGenFile file;
  file.Attach(pOther);
  // Open lets go of the attached stream without closing it. pOther is still the test's own, and
  // the fclose at the end would be a second close if the handle had closed it here.
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));
  EXPECT_EQ(file.ReadChar(), 1);
  file.Close();
  std::fclose(pOther);
}

}  // namespace

namespace {

// A caller that follows the interface uses the stream for single characters and
// position queries between the handle's own reads and writes.
TEST_F(FileTest, StreamHandedOutStandsWhereTheHandleStands) {
  const std::vector<uint8_t> bytes = PatternBytes(1000);
  const std::string path = MakeFile("stream.bin", bytes);
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));
  uint8_t block[8];
  ASSERT_TRUE(file.ReadBlock(block, 8));
  FILE* pStream = file.GetStream();
  // The handle may have read ahead of the 8 bytes it delivered, so GetStream has to bring the
  // stream back to the caller's position before handing it out.
  EXPECT_EQ(std::ftell(pStream), 8);
  EXPECT_EQ(std::fgetc(pStream), bytes[8]);
  EXPECT_EQ(std::fgetc(pStream), bytes[9]);
  // The handle goes on where the stream left off.
  EXPECT_EQ(file.Tell(), 10);
  EXPECT_EQ(file.ReadChar(), bytes[10]);
  ASSERT_TRUE(file.ReadBlock(block, 4));
  EXPECT_EQ(std::memcmp(block, bytes.data() + 11, 4), 0);
  // A move of the stream is a move of the handle.
  ASSERT_EQ(std::fseek(file.GetStream(), 500, SEEK_SET), 0);
  EXPECT_EQ(file.GetBytesLeft(), 500);
  ASSERT_TRUE(file.ReadBlock(block, 8));
  EXPECT_EQ(std::memcmp(block, bytes.data() + 500, 8), 0);
  EXPECT_EQ(std::ftell(file.GetStream()), 508);
}

TEST_F(FileTest, EndOfFileIndicatorsAgree) {
  const std::string path = MakeFile("stream_end.bin", PatternBytes(10));
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "rb"));
  uint8_t block[16];
  // Asking for 16 of 10 bytes is what meets the end; the indicator is then expected on the handle
  // and on the stream alike.
  EXPECT_EQ(file.Read(block, 16), 10u);
  EXPECT_TRUE(file.IsEOF());
  EXPECT_NE(std::feof(file.GetStream()), 0);
  EXPECT_EQ(std::fgetc(file.GetStream()), EOF);
  // Moving the stream back clears both.
  ASSERT_EQ(std::fseek(file.GetStream(), 2, SEEK_SET), 0);
  EXPECT_FALSE(file.IsEOF());
  EXPECT_EQ(file.Tell(), 2);
  // Reading the last byte through the stream leaves both before the end.
  ASSERT_TRUE(file.Seek(9));
  // After this byte the position is 10, the file's size, yet neither side counts as being at the
  // end: only a read that finds nothing sets the state, as the ReadChar below does.
  EXPECT_NE(std::fgetc(file.GetStream()), EOF);
  EXPECT_FALSE(file.IsEOF());
  EXPECT_EQ(file.ReadChar(), EOF);
  EXPECT_TRUE(file.IsEOF());
}

TEST_F(FileTest, WritesThroughTheStreamAndTheHandleKeepTheirOrder) {
  const std::string path = NewPath("stream_write.bin");
  CGenFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "w+b"));
  ASSERT_TRUE(file.WriteBlock("abc", 3));
  EXPECT_EQ(std::ftell(file.GetStream()), 3);
  // The stream's 'd' must land at offset 3, behind the handle's "abc", so those bytes have to be
  // passed on before the stream is handed out.
  EXPECT_NE(std::fputc('d', file.GetStream()), EOF);
  EXPECT_EQ(file.Tell(), 4);
  ASSERT_TRUE(file.WriteBlock("ef", 2));
  // Back over the written bytes: the stream reads what the handle wrote, the handle
  // what the stream wrote.
  ASSERT_TRUE(file.Seek(1));
  EXPECT_EQ(std::fgetc(file.GetStream()), 'b');
  EXPECT_EQ(file.ReadChar(), 'c');
  EXPECT_EQ(file.ReadChar(), 'd');
  // The move to the end at 6 also separates the reads above from the write below, which a C stream
  // requires.
  ASSERT_EQ(std::fseek(file.GetStream(), 0, SEEK_END), 0);
  EXPECT_EQ(file.Tell(), 6);
  EXPECT_NE(std::fputc('g', file.GetStream()), EOF);
  ASSERT_TRUE(file.WriteBlock("h", 1));
  file.Close();
  EXPECT_EQ(ReadFileText(path), "abcdefgh");
}

}  // namespace

TEST_F(FileTest, OutputToAStringAppendsAndOverwritesAfterASeek) {
  std::string bytes = "head:";
  CGenFile file;
  file.AttachOutput(bytes);
  EXPECT_TRUE(file.IsOpen());
  // Output starts behind the text already in the string, the 5 characters of "head:".
  EXPECT_EQ(file.Tell(), 5);
  ASSERT_TRUE(file.WriteBlock("abcdef", 6));
  // From 11 back to 7, onto the 'c': "XY" replaces "cd" and leaves "ef" in place, with the
  // position at 9.
  ASSERT_TRUE(file.Seek(-4, SEEK_CUR));
  ASSERT_TRUE(file.WriteBlock("XY", 2));
  EXPECT_EQ(file.Tell(), 9);
  EXPECT_EQ(bytes, "head:abXYef");
  // A write that runs past the end grows the string; nothing can be read.
  ASSERT_TRUE(file.WriteBlock("123", 3));
  EXPECT_EQ(bytes, "head:abXY123");
  char c = 0;
  EXPECT_EQ(file.Read(&c, 1), 0u);
  // There is no C stream behind a string, so callers of GetStream must expect null here.
  EXPECT_EQ(file.GetStream(), nullptr);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  // Once closed, the handle no longer reaches the string, which keeps what was written.
  EXPECT_EQ(file.Write("z", 1), 0u);
  EXPECT_EQ(bytes, "head:abXY123");
}
