// esmkit list of many records, written as it is formed, and the JSON it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/esmkit/KitTable.h"
#include "app/esmkit/KitText.h"
#include "esm/core/EsmFile.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
struct CListRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs `esmkit list` in `dir` with the arguments (none may need quoting), its output
// to `outPath`.
CListRun RunList(const fs::path& dir, const std::string& arguments, const std::string& outPath = "out.txt") {
  const std::string command = "cd '" + dir.string() + "' && COLUMNS= '" + ESMKIT_PATH + "' list " + arguments + " >" +
                              outPath + " 2>err.txt </dev/null";
  CListRun run;
  const int status = std::system(command.c_str());
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadFileText((dir / "out.txt").string());
  run.Err = ReadFileText((dir / "err.txt").string());
  return run;
}

constexpr int MANY = 6000;
// The last record's ID is the longest, and its first letters are Western ones
// outside ASCII ("Épée" in the file's code page): a column's width is known only
// once every row has been seen, and counts characters, not bytes.
const std::string LAST_ID =
    "\xC9p\xE9"
    "e_with_the_longest_id_of_the_file";
const std::string LAST_ID_UTF8 = "Épée_with_the_longest_id_of_the_file";

// A plugin of many MISC records, more than one block of output.
fs::path WriteManyRecords() {
  const fs::path dir = fs::path(TempPath("esmkit-list"));
  fs::create_directories(dir);
  CEsmFile file;
  file.CreateNewRecord(MakeEsmType("TES3"));
  for (int i = 0; i < MANY; ++i) {
    CEsmRecord* pRecord = file.CreateNewRecord(MakeEsmType("MISC"));
    const std::string id = i + 1 == MANY ? LAST_ID : "misc_" + std::to_string(100000 + i);
    pRecord->SetFieldValue(ESM_FIELD_ID, id.c_str());
    pRecord->SetFieldValue(ESM_FIELD_NAME, ("Thing " + std::to_string(i)).c_str());
  }
  EXPECT_TRUE(file.Write((dir / "many.esp").string().c_str()));
  return dir;
}
}  // namespace

TEST(EsmkitList, ManyRecordsLineUpAndAreAllWrittenInEveryFormat) {
  const fs::path dir = WriteManyRecords();

  const CListRun table = RunList(dir, "many.esp -t misc");
  ASSERT_EQ(table.Status, 0) << table.Err;
  const std::vector<std::string> lines = SplitLines(table.Out);
  ASSERT_EQ(lines.size(), MANY + 1u);
  EXPECT_EQ(lines.back(), "MISC  " + LAST_ID_UTF8 + "  Thing " + std::to_string(MANY - 1));
  // Every name starts in the same column, behind the widest ID counted in characters.
  const size_t nameColumn = 6 + KitDisplayWidth(LAST_ID_UTF8) + 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t at = lines[i].find(i == 0 ? "Name" : "Thing ");
    ASSERT_NE(at, std::string::npos) << lines[i];
    ASSERT_EQ(KitDisplayWidth(std::string_view(lines[i]).substr(0, at)), nameColumn) << "line " << i;
  }

  const CListRun csv = RunList(dir, "many.esp -t misc --format csv");
  ASSERT_EQ(csv.Status, 0) << csv.Err;
  const std::vector<std::string> rows = SplitLines(csv.Out);
  ASSERT_EQ(rows.size(), MANY + 1u);
  EXPECT_EQ(rows[1], "MISC,misc_100000,Thing 0\r");
  EXPECT_EQ(rows.back(), "MISC," + LAST_ID_UTF8 + ",Thing " + std::to_string(MANY - 1) + "\r");

  const CListRun json = RunList(dir, "many.esp -t misc --format json");
  ASSERT_EQ(json.Status, 0) << json.Err;
  const auto all = nlohmann::json::parse(json.Out);
  ASSERT_EQ(all.size(), static_cast<size_t>(MANY));
  EXPECT_EQ(all.back()["id"], LAST_ID_UTF8);

  const CListRun jsonLines = RunList(dir, "many.esp -t misc --format jsonl --sort -id");
  ASSERT_EQ(jsonLines.Status, 0) << jsonLines.Err;
  const std::vector<std::string> objects = SplitLines(jsonLines.Out);
  ASSERT_EQ(objects.size(), static_cast<size_t>(MANY));
  EXPECT_EQ(nlohmann::json::parse(objects.front())["id"], LAST_ID_UTF8);
  EXPECT_EQ(nlohmann::json::parse(objects.back())["id"], "misc_100000");
}

TEST(EsmkitList, AnOutputThatCannotBeWrittenFailsTheCommand) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const fs::path dir = WriteManyRecords();
  for (const char* pFormat : {"table", "csv", "json", "jsonl"}) {
    SCOPED_TRACE(pFormat);
    const CListRun run = RunList(dir, std::string("many.esp --format ") + pFormat, "/dev/full");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("cannot write the output"), std::string::npos) << run.Err;
  }
}

// Every cell of a JSON output reads back as the text it was, byte for byte as the
// JSON library writes it; bytes that are not UTF-8 become U+FFFD.
TEST(EsmkitList, JsonCellsAreEscapedAsTheJsonLibraryEscapesThem) {
  // clang-format off
  const std::vector<std::string> texts = {
      "",
      "plain",
      "a \"quoted\" \\path\\",
      std::string("controls \x01\x1f\x7f end"),
      "\b\f\n\r\t",
      std::string("nul \0 inside", 12),
      "Книга с очень длинным именем",
      "bad \xFF byte",
      "cut \xD0",
  };
  // clang-format on
  for (const std::string& text : texts) {
    SCOPED_TRACE(nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
    CKitTable table({"id"});
    table.AddRow({text});
    nlohmann::ordered_json object;
    object["id"] = text;
    const std::string expected = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    EXPECT_EQ(table.Format(EKitFormat::JsonLines, 0), expected + "\n");
    EXPECT_EQ(
        table.Format(EKitFormat::Json, 0),
        nlohmann::ordered_json::array({object}).dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  }
}

TEST(EsmkitList, JsonHasOneMemberPerNameAndAnEmptyListIsAnEmptyArray) {
  // A field asked for twice: its name once, where it first came.
  CKitTable table({"type", "Name", "id", "Name"});
  table.AddRow({"MISC", "first", "cup", "second"});
  table.AddRow({"MISC", "", "", ""});
  EXPECT_EQ(table.Format(EKitFormat::JsonLines, 0),
            "{\"type\":\"MISC\",\"Name\":\"second\",\"id\":\"cup\"}\n"
            "{\"type\":\"MISC\",\"Name\":\"\",\"id\":\"\"}\n");
  EXPECT_EQ(table.Format(EKitFormat::Json, 0),
            "[\n {\n  \"type\": \"MISC\",\n  \"Name\": \"second\",\n  \"id\": \"cup\"\n },\n"
            " {\n  \"type\": \"MISC\",\n  \"Name\": \"\",\n  \"id\": \"\"\n }\n]\n");

  const CKitTable empty({"type", "id"});
  EXPECT_EQ(empty.Format(EKitFormat::Json, 0), "[]\n");
  EXPECT_EQ(empty.Format(EKitFormat::JsonLines, 0), "");
  EXPECT_EQ(empty.Format(EKitFormat::Csv, 0), "type,id\r\n");
  EXPECT_EQ(empty.Format(EKitFormat::Table, 0), "type  id\n");
}
