// Tests of the error database, the global error registry and the two log lines
// written for every report.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "support/ErrorHandler.h"

namespace {

using Lines = std::vector<std::string>;

// The tests share one global registry, so each must start with an empty list and leave an empty
// one behind. Otherwise the incident counts would depend on the order in which the tests run.
class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override {
    // The callback is removed because its user data is a local variable of a test and is gone once
    // that test ends.
    SystemErrorHandler.SetCallback(nullptr, nullptr);
    SystemErrorHandler.ClearErrors();
  }
};

// The number 2 is looked up as a runtime error and gives the text of the first line, while the
// formatted message goes to the second. The registry keeps the same code, number and finished
// message.
TEST_F(ErrorReportTest, RuntimeErrorCodeWritesRuntimeTextAndUserMessage) {
  LogCapture log;
  SystemErrorHandler.AddError(ERR_SYSTEM, 2, "Failed to open the file '%s'!", "a.esm");
  EXPECT_EQ(log.Messages(),
            (Lines{"Error (9 / 2): No such file or directory", "\t\t User Message: Failed to open the file 'a.esm'!"}));

  ASSERT_EQ(SystemErrorHandler.GetNumErrors(), 1);
  const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
  ASSERT_NE(pIncident, nullptr);
  EXPECT_EQ(pIncident->Code, ERR_SYSTEM);
  EXPECT_EQ(pIncident->SecondCode, 2);
  EXPECT_STREQ(pIncident->pMessage, "Failed to open the file 'a.esm'!");
}

// The first line of a report for each code, with the second code 0 unless stated.
struct ErrorLineCase {
  int32_t Code;
  int32_t SecondCode;
  const char* pExpected;
};

// The two numbers in parentheses are the code and the second code as passed in, printed even when
// no definition exists for them. The second code changes the text for 9 and 11 alone, where it
// selects the runtime or system message.
TEST_F(ErrorReportTest, FirstLineNamesTheDatabaseText) {
  // clang-format off
  const ErrorLineCase cases[] = {
      {0, 0, "Error (0 / 0): No error generated."},
      {1, 0, "Error (1 / 0): Failed to allocate memory!"},
      {2, 0, "Error (2 / 0): Failed to open file!"},
      {3, 0, "Error (3 / 0): Failed to read from file!"},
      {4, 0, "Error (4 / 0): Failed to write to file!"},
      {5, 0, "Error (5 / 0): Received input that would result in an overflow!"},
      {6, 0, "Error (6 / 0): Invalid input was received!"},
      {7, 0, "Error (7 / 0): Index exceeds array limits!"},
      {8, 0, "Error (8 / 0): Array has reached it's maximum size!"},
      {12, 0, "Error (12 / 0): Custom application error!"},
      // The message definitions ignore the second code.
      {6, 123, "Error (6 / 123): Invalid input was received!"},
      // The runtime text function: known numbers give their text, others the fallback.
      {9, 13, "Error (9 / 13): Permission denied"},
      {9, 500, "Error (9 / 500): Invalid system error code!"},
      {9, -1, "Error (9 / -1): Invalid system error code!"},
      {11, 100000, "Error (11 / 100000): Error creating Windows error message!"},
      // No definitions for 10 and codes outside the table.
      {10, 0, "Error (10 / 0): No database entry for error found!"},
      {13, 4, "Error (13 / 4): No database entry for error found!"},
      {-1, 0, "Error (-1 / 0): No database entry for error found!"},
  };
  // clang-format on
  for (const ErrorLineCase& c : cases) {
    // A new capture for each case, so that Messages holds exactly the two lines of this report.
    // The incidents do pile up across the loop, but the 18 cases stay below the 50 at which the
    // list is cleared and an extra line is logged.
    LogCapture log;
    SystemErrorHandler.AddError(c.Code, c.SecondCode, "user text");
    EXPECT_EQ(log.Messages(), (Lines{c.pExpected, "\t\t User Message: user text"})) << "code " << c.Code;
  }
}

// The expected text is asked from the system instead of being written out here, since its wording
// belongs to the platform.
TEST_F(ErrorReportTest, SystemMessageCodeUsesTheSystemText) {
  const char* pSystemText = GetSystemMessageText(EACCES);
  // The pointer is appended to a std::string below, which must not be given null.
  ASSERT_NE(pSystemText, nullptr);
  LogCapture log;
  SystemErrorHandler.AddError(ERR_WINDOWS, EACCES, "x");
  EXPECT_EQ(log.Messages().at(0), std::string("Error (11 / 13): ") + pSystemText);
  EXPECT_STREQ(GetSystemErrorText(EACCES), pSystemText);
}

TEST_F(ErrorReportTest, LastErrorUsesTheSystemLastErrorValue) {
  LogCapture log;
  // Set after the log capture is created and directly before the report, so that no other call can
  // change errno in between.
  errno = EACCES;
  SystemErrorHandler.AddLastError(ERR_SYSTEM, "value %d", 7);
  ASSERT_NE(SystemErrorHandler.GetLastError(), nullptr);
  // AddLastError takes no second code as an argument; it fills that number in from errno.
  EXPECT_EQ(SystemErrorHandler.GetLastError()->SecondCode, EACCES);
  EXPECT_EQ(log.Messages(), (Lines{"Error (9 / 13): Permission denied", "\t\t User Message: value 7"}));
}

// Without a format the incident is still recorded, with a null message. Code that reads pMessage
// has to expect that, and the log prints "(null)" in its place.
TEST_F(ErrorReportTest, NullFormatLeavesNoMessage) {
  LogCapture log;
  SystemErrorHandler.AddError(ERR_CUSTOM, 0, nullptr);
  ASSERT_NE(SystemErrorHandler.GetLastError(), nullptr);
  EXPECT_EQ(SystemErrorHandler.GetLastError()->pMessage, nullptr);
  EXPECT_EQ(log.Messages(), (Lines{"Error (12 / 0): Custom application error!", "\t\t User Message: (null)"}));
}

// The limit is 1024 characters including the terminating zero. 1023 characters fit; with 1024 the
// message is dropped completely, not cut short, while the incident itself is still added.
TEST_F(ErrorReportTest, MessageKeptOnlyWhenItFitsIn1024Characters) {
  LogCapture log;
  const std::string fits(1023, 'a');
  SystemErrorHandler.AddError(ERR_CUSTOM, 0, "%s", fits.c_str());
  ASSERT_NE(SystemErrorHandler.GetLastError()->pMessage, nullptr);
  EXPECT_EQ(std::string(SystemErrorHandler.GetLastError()->pMessage), fits);

  const std::string tooLong(1024, 'b');
  SystemErrorHandler.AddError(ERR_CUSTOM, 0, "%s", tooLong.c_str());
  EXPECT_EQ(SystemErrorHandler.GetLastError()->pMessage, nullptr);
  // Formatting, not the format text, decides: a short format with a long result.
  SystemErrorHandler.AddError(ERR_CUSTOM, 0, "%1024d", 5);
  EXPECT_EQ(SystemErrorHandler.GetLastError()->pMessage, nullptr);

  // Three reports give six lines. Starting at index 1 skips the first line of the first report and
  // leaves five.
  EXPECT_EQ(log.MessagesFrom(1), (Lines{"\t\t User Message: " + fits, "Error (12 / 0): Custom application error!",
                                        "\t\t User Message: (null)", "Error (12 / 0): Custom application error!",
                                        "\t\t User Message: (null)"}));
}

// The list is linked through pNext, and GetLastError returns its head, the newest incident.
TEST_F(ErrorReportTest, IncidentsAreKeptNewestFirst) {
  SystemErrorHandler.AddError(ERR_BADINPUT, 1, "first");
  SystemErrorHandler.AddError(ERR_MAXINDEX, 2, "second");
  SystemErrorHandler.AddError(ERR_SYSTEM, 3, "third");
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 3);

  std::vector<std::string> messages;
  std::vector<int32_t> codes;
  for (const CErrorIncident* p = SystemErrorHandler.GetLastError(); p != nullptr; p = p->pNext) {
    // The text is copied into a std::string, so the comparison does not depend on the incidents
    // staying in the list.
    messages.push_back(p->pMessage);
    codes.push_back(p->Code);
  }
  EXPECT_EQ(messages, (Lines{"third", "second", "first"}));
  EXPECT_EQ(codes, (std::vector<int32_t>{ERR_SYSTEM, ERR_MAXINDEX, ERR_BADINPUT}));

  SystemErrorHandler.ClearErrors();
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
  EXPECT_EQ(SystemErrorHandler.GetLastError(), nullptr);
}

// The list holds at most 50 incidents. The next report empties it first and then adds itself, so
// the count goes from 50 to 1 and not to 51.
TEST_F(ErrorReportTest, FiftyFirstReportClearsTheFiftyBeforeIt) {
  LogCapture log;
  for (int i = 0; i < 50; ++i) SystemErrorHandler.AddError(ERR_BADINPUT, 0, "report %d", i);
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 50);
  // Two lines for each of the 50 reports, with no clearing line among them yet.
  ASSERT_EQ(log.Messages().size(), 100u);

  SystemErrorHandler.AddError(ERR_CUSTOM, 7, "report %d", 50);
  // The clearing is logged before the two lines of the report that caused it.
  EXPECT_EQ(log.MessagesFrom(100), (Lines{"Clearing 50 error incidents...", "Error (12 / 7): Custom application error!",
                                          "\t\t User Message: report 50"}));
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 1);
  ASSERT_NE(SystemErrorHandler.GetLastError(), nullptr);
  EXPECT_STREQ(SystemErrorHandler.GetLastError()->pMessage, "report 50");
  EXPECT_EQ(SystemErrorHandler.GetLastError()->pNext, nullptr);
}

// The incident list is shared between threads, but the report counter and the newest report text
// belong to each thread. A thread can thus tell whether its own work reported something, whatever
// the others add or clear.
TEST_F(ErrorReportTest, EachThreadKeepsItsOwnNewestReportWhateverTheListDoes) {
  SystemErrorHandler.AddError(ERR_BADINPUT, 0, "%s", "this thread's report");
  // Taken before the other thread starts. That thread's report must not raise this number.
  const uint64_t reports = CErrorHandler::CountThreadReports();
  // Another thread reports and clears the shared list: this thread's own report
  // stays its newest.
  std::thread other([] {
    // The difference is checked and not an absolute count, since this test makes no assumption
    // about where a thread's counter starts.
    const uint64_t before = CErrorHandler::CountThreadReports();
    SystemErrorHandler.AddError(ERR_BADINPUT, 0, "%s", "the other thread's report");
    EXPECT_EQ(CErrorHandler::CountThreadReports(), before + 1);
    EXPECT_STREQ(CErrorHandler::GetThreadLastReport(), "the other thread's report");
    SystemErrorHandler.ClearErrors();
  });
  // Waiting here keeps the checks below from running alongside the other thread's report and its
  // clearing of the list.
  other.join();
  // The other thread's ClearErrors also removed this thread's incident from the shared list.
  EXPECT_EQ(SystemErrorHandler.GetLastError(), nullptr);
  EXPECT_EQ(CErrorHandler::CountThreadReports(), reports);
  EXPECT_STREQ(CErrorHandler::GetThreadLastReport(), "this thread's report");
  // A report without text leaves none.
  SystemErrorHandler.AddError(ERR_BADINPUT, 0, nullptr);
  // The answer is an empty text, neither null nor the earlier report.
  EXPECT_STREQ(CErrorHandler::GetThreadLastReport(), "");
}

// There is no log capture in this test, so nothing receives the lines. The list still follows its
// limit: the report after the fiftieth clears it and remains alone, which is "closed 50".
TEST_F(ErrorReportTest, ClosedLogChangesOnlyTheRegistry) {
  ASSERT_FALSE(SystemLog.IsOpen());
  for (int i = 0; i < 51; ++i) SystemErrorHandler.AddError(ERR_SYSTEM, 2, "closed %d", i);
  EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 1);
  ASSERT_NE(SystemErrorHandler.GetLastError(), nullptr);
  EXPECT_STREQ(SystemErrorHandler.GetLastError()->pMessage, "closed 50");
}

// With an empty list nothing is logged. Otherwise the same two lines are written again, and the
// incident stays in the list.
TEST_F(ErrorReportTest, PrintLastErrorRepeatsTheNewestAndIsSilentWhenEmpty) {
  LogCapture log;
  SystemErrorHandler.PrintLastError();
  EXPECT_TRUE(log.Messages().empty());

  SystemErrorHandler.AddError(ERR_BADINPUT, 0, "older");
  SystemErrorHandler.AddError(ERR_MAXINDEX, 0, "newer");
  SystemErrorHandler.PrintLastError();
  // The two reports wrote four lines, so index 4 is where the repeated report begins.
  EXPECT_EQ(log.MessagesFrom(4),
            (Lines{"Error (8 / 0): Array has reached it's maximum size!", "\t\t User Message: newer"}));
}

struct CallbackRecord {
  int Calls = 0;
  std::string Format;
  std::string Formatted;
  // Starts at -1, a number no count can have, so a callback that did not run cannot be mistaken
  // for one that saw an empty list.
  int IncidentsSeen = -1;
};

// The user data must point to a CallbackRecord. The formatted text is cut to 255 characters by the
// buffer, which is enough for the message used here.
int RecordingCallback(void* pUserData, const char* pFormat, va_list args) {
  CallbackRecord* pRecord = static_cast<CallbackRecord*>(pUserData);
  ++pRecord->Calls;
  pRecord->Format = pFormat != nullptr ? pFormat : "(null)";
  char buffer[256];
  std::vsnprintf(buffer, sizeof(buffer), pFormat, args);
  pRecord->Formatted = buffer;
  // Read from inside the callback to learn whether the incident is already in the list at that
  // moment.
  pRecord->IncidentsSeen = SystemErrorHandler.GetNumErrors();
  return 0;
}

// The callback receives the raw format and its arguments, not the finished message, so it has to
// do its own formatting.
TEST_F(ErrorReportTest, CallbackGetsUserDataFormatAndArgumentsAfterTheIncidentIsAdded) {
  LogCapture log;
  CallbackRecord record;
  SystemErrorHandler.SetCallback(RecordingCallback, &record);
  SystemErrorHandler.AddError(ERR_BADINPUT, 0, "bad size %d in '%s'", 12, "WPDT");
  EXPECT_EQ(record.Calls, 1);
  EXPECT_EQ(record.Format, "bad size %d in '%s'");
  EXPECT_EQ(record.Formatted, "bad size 12 in 'WPDT'");
  // The list was empty before, so 1 means the incident was added before the callback ran.
  EXPECT_EQ(record.IncidentsSeen, 1);
  // The report is still written after the callback.
  EXPECT_EQ(log.Messages().at(1), "\t\t User Message: bad size 12 in 'WPDT'");

  SystemErrorHandler.Destroy();
  SystemErrorHandler.AddError(ERR_BADINPUT, 0, "after destroy");
  // Destroy also drops the callback. The report after it does not reach RecordingCallback, and the
  // count stays at 1.
  EXPECT_EQ(record.Calls, 1);
}

// Codes 0 to 9, 11 and 12 make twelve definitions; 10 has none. A second Init finds the database
// filled and adds nothing, and after Destroy another Init fills it again.
TEST(ErrorDatabaseTest, InitFillsOnceAndDestroyEmpties) {
  CErrorDatabase database;
  database.Init();
  EXPECT_EQ(database.GetCount(), 12);
  database.Init();
  EXPECT_EQ(database.GetCount(), 12);
  EXPECT_EQ(database.Find(10), nullptr);
  const CErrorDefinition* pSystem = database.Find(ERR_SYSTEM);
  ASSERT_NE(pSystem, nullptr);
  // ERR_SYSTEM has no fixed text of its own, because its text depends on the second code. Code
  // that uses a definition must therefore allow for a null pMessage.
  EXPECT_EQ(pSystem->pMessage, nullptr);
  EXPECT_EQ(pSystem->Level, -1);
  ASSERT_NE(database.Find(ERR_MEM), nullptr);
  EXPECT_EQ(database.Find(ERR_MEM)->Level, 3);

  database.Destroy();
  EXPECT_EQ(database.GetCount(), 0);
  EXPECT_EQ(database.Find(ERR_NONE), nullptr);
  database.Init();
  EXPECT_EQ(database.GetCount(), 12);
}

// Adding a code twice does not fail. The later definition hides the earlier one in Find, so a text
// can be replaced by adding it again.
TEST(ErrorDatabaseTest, FindReturnsTheNewestDefinitionOfACode) {
  CErrorDatabase database;
  database.Add(40, "old text", 1);
  database.Add(40, "new text", 2);
  ASSERT_NE(database.Find(40), nullptr);
  EXPECT_STREQ(database.Find(40)->pMessage, "new text");
}

}  // namespace
