// Tests of the global log: the line form, the closed log, echoing to a stream, tabs,
// the line callback and the closing summary.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "support/LogFile.h"

namespace {

using Lines = std::vector<std::string>;

// Everything written to a temporary stream, read back from its start.
std::string StreamText(FILE* pStream) {
  // A stream that was just written must be flushed or repositioned before it can be read; rewind
  // then makes the text start at the first byte.
  std::fflush(pStream);
  std::rewind(pStream);
  std::string text;
  for (int c; (c = std::fgetc(pStream)) != EOF;) text += static_cast<char>(c);
  return text;
}

std::string LocalTimeText(std::time_t when) {
  // localtime_r fills the caller's own struct instead of the shared one that localtime returns.
  std::tm local;
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof(text), "%H:%M:%S", &local);
  return text;
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is global, so one left open by an earlier test would spoil this one. A fatal failure
    // here skips the test body but still runs TearDown, which is why the stream is checked for
    // null there.
    ASSERT_FALSE(SystemLog.IsOpen());
    m_pStream = std::tmpfile();
    ASSERT_NE(m_pStream, nullptr);
  }
  void TearDown() override {
    // Tabs and callback belong to the global log and would otherwise carry over into the next
    // test.
    SystemLog.SetTabs(0);
    SystemLog.SetCallback(nullptr);
    SystemLog.Close();
    if (m_pStream != nullptr) std::fclose(m_pStream);
  }
  FILE* m_pStream = nullptr;
};

TEST_F(LogFileTest, ClosedLogWritesNothingAndEchoGoesToTheStreamOnly) {
  EXPECT_FALSE(LogPrintf("Opened file '%s' in mode '%s'...", "a.esm", "reading"));
  // The result is true although the log is closed: the echo alone decides here, and it adds the
  // newline itself. With a null stream as well, the call below still counts as a success.
  EXPECT_TRUE(LogAndEcho(SystemLog, m_pStream, "Failed to allocate %u bytes!", 72u));
  EXPECT_EQ(StreamText(m_pStream), "Failed to allocate 72 bytes!\n");
  EXPECT_TRUE(LogAndEcho(SystemLog, nullptr, "nowhere"));
}

TEST_F(LogFileTest, LineCarriesLocalTimeAndClockPrefix) {
  LogCapture log;
  const std::time_t before = std::time(nullptr);
  const long clockBefore = static_cast<long>(std::clock());
  EXPECT_TRUE(LogPrintf("Opened file '%s' in mode '%s'...", "a.esm", "reading"));
  const long clockAfter = static_cast<long>(std::clock());
  const std::time_t after = std::time(nullptr);

  const Lines lines = log.RawLines();
  ASSERT_EQ(lines.size(), 1u);
  std::string timeText, message;
  long clockValue = -1;
  ASSERT_TRUE(ParseLogLine(lines[0], &timeText, &clockValue, &message)) << lines[0];
  EXPECT_EQ(message, "Opened file 'a.esm' in mode 'reading'...");
  // The clock value was taken between the two readings around the call, so it must lie within
  // them, ends included.
  EXPECT_GE(clockValue, clockBefore);
  EXPECT_LE(clockValue, clockAfter);
  bool timeMatches = false;
  // The second may change between the two time readings, so each second from before to after is
  // accepted.
  for (std::time_t t = before; t <= after; ++t) timeMatches = timeMatches || LocalTimeText(t) == timeText;
  EXPECT_TRUE(timeMatches) << timeText;
  // The exact prefix form, built from the parsed parts.
  EXPECT_EQ(lines[0], timeText + " (" + std::to_string(clockValue) + ") - " + message);
}

TEST_F(LogFileTest, OpenLogWritesFirstThenEchoes) {
  LogCapture log;
  EXPECT_TRUE(LogAndEcho(SystemLog, m_pStream, "Failed to allocate %u bytes!", 72u));
  EXPECT_EQ(log.Messages(), (Lines{"Failed to allocate 72 bytes!"}));
  EXPECT_EQ(StreamText(m_pStream), "Failed to allocate 72 bytes!\n");
}

TEST_F(LogFileTest, TabCountPrefixesMessagesInLogAndEcho) {
  LogCapture log;
  SystemLog.SetTabs(2);
  EXPECT_TRUE(LogPrintf("value %d", 3));
  EXPECT_TRUE(LogAndEcho(SystemLog, m_pStream, "echo %s", "x"));
  // The tabs belong to the message, behind the time and clock prefix in the log. The echo gets the
  // same tabs but no prefix.
  EXPECT_EQ(log.Messages(), (Lines{"\t\tvalue 3", "\t\techo x"}));
  EXPECT_EQ(StreamText(m_pStream), "\t\techo x\n");
}

TEST_F(LogFileTest, EchoToAnUnwritableStreamFails) {
  const std::string path = TempPath("readonly.txt");
  WriteFileBytes(path, std::string("x"));
  FILE* pReadOnly = std::fopen(path.c_str(), "rb");
  ASSERT_NE(pReadOnly, nullptr);
  // The log is closed here too, which alone does not make an echo fail, so the false result comes
  // from the refused write.
  EXPECT_FALSE(LogAndEcho(SystemLog, pReadOnly, "cannot be written"));
  std::fclose(pReadOnly);
  RemoveFile(path);
}

struct LineCallbackRecord {
  int Calls = 0;
  std::string Formatted;
};
// The callback is a plain function without a context argument, so its results have to go into a
// global, which the test resets before use.
LineCallbackRecord g_LineRecord;

void RecordLine(const char* pFormat, va_list args) {
  ++g_LineRecord.Calls;
  char buffer[128];
  // Formatting uses up args. Text beyond 127 characters would be cut, which the short record here
  // does not reach.
  std::vsnprintf(buffer, sizeof(buffer), pFormat, args);
  g_LineRecord.Formatted = buffer;
}

TEST_F(LogFileTest, LineCallbackGetsTheFormatAndArguments) {
  g_LineRecord = LineCallbackRecord();
  SystemLog.SetCallback(RecordLine);
  // A closed log turns the line away before the callback, so the count stays 0.
  EXPECT_FALSE(LogPrintf("closed %d", 1));
  EXPECT_EQ(g_LineRecord.Calls, 0);

  LogCapture log;
  EXPECT_TRUE(LogPrintf("record %s %d", "WEAP", 42));
  EXPECT_EQ(g_LineRecord.Calls, 1);
  EXPECT_EQ(g_LineRecord.Formatted, "record WEAP 42");
  // The line itself is still written from the same arguments.
  EXPECT_EQ(log.Messages(), (Lines{"record WEAP 42"}));
}

TEST_F(LogFileTest, CloseWritesTheSummaryAndResetsTabs) {
  const std::string path = TempPath("summary.log");
  ASSERT_TRUE(SystemLog.Open(path.c_str()));
  // The tab count still applies to the closing lines, each of which starts with one tab below, and
  // is reset to 0 only after them.
  SystemLog.SetTabs(1);
  SystemLog.Close();
  EXPECT_FALSE(SystemLog.IsOpen());
  EXPECT_EQ(SystemLog.GetTabs(), 0);
  EXPECT_FALSE(LogPrintf("after close"));

  std::vector<std::string> messages;
  for (const std::string& line : SplitLines(ReadFileText(path))) {
    std::string message;
    ASSERT_TRUE(ParseLogLine(line, nullptr, nullptr, &message)) << line;
    messages.push_back(message);
  }
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "\tClosing Log File...");
  EXPECT_TRUE(std::regex_match(messages[1], std::regex(R"(\tUsed/Free/Total Memory: \d+/\d+/\d+ bytes)")))
      << messages[1];
  EXPECT_EQ(messages[2], "\tHeap Status: Status Not Defined in Current System");
  RemoveFile(path);
}

TEST_F(LogFileTest, MemoryFiguresAreConsistent) {
  uint64_t used = 0, available = 0, total = 0;
  ASSERT_TRUE(GetMemoryStatus(used, available, total));
  EXPECT_GT(total, 0u);
  EXPECT_LE(available, total);
  // The equality is exact, so the three figures must come from one reading; separate queries could
  // drift apart.
  EXPECT_EQ(used + available, total);
}

TEST_F(LogFileTest, ReopeningTruncatesAndAnEmptyPathFails) {
  const std::string path = TempPath("reopen.log");
  ASSERT_TRUE(SystemLog.Open(path.c_str()));
  LogPrintf("first run");
  // Opened again without a Close in between: the same path starts empty, so "first run" must be
  // gone.
  ASSERT_TRUE(SystemLog.Open(path.c_str()));
  LogPrintf("second run");
  SystemLog.Close();
  const Lines lines = SplitLines(ReadFileText(path));
  ASSERT_FALSE(lines.empty());
  std::string message;
  ASSERT_TRUE(ParseLogLine(lines[0], nullptr, nullptr, &message));
  // Only the first line is compared, because Close adds its summary lines after it.
  EXPECT_EQ(message, "second run");
  RemoveFile(path);

  EXPECT_FALSE(SystemLog.Open(""));
  EXPECT_FALSE(SystemLog.IsOpen());
}

}  // namespace
