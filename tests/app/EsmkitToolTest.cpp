// The esmkit tool run end to end in a scratch folder, on the sample master, on files
// made here and on the real files of ../shared/corpus.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "EsmkitRun.h"
#include "SampleWriter.h"
#include "app/ObjectListText.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmValues.h"
#include "esm/world/EsmLand.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
using CRun = CKitRun;

// The path is built once, on the first call, and the reference stays valid for the whole run.
// Nothing here checks that the folder exists, so each test that uses it must look first and skip
// when it is absent.
const fs::path& CorpusDir() {
  static const fs::path dir = fs::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus";
  return dir;
}

// Each test works in a folder of its own, holding a sample master written just before its body
// runs. Tests may therefore edit or damage copies without changing what another test reads.
class EsmkitTool : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name is the folder's name, which is unique within this fixture. m_Dir has to be
    // set before the first call of Path(), which builds on it.
    m_Dir = fs::path(TempPath("esmkit")) / pInfo->name();
    fs::create_directories(m_Dir);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs the tool on a
    // master that was not written.
    ASSERT_TRUE(WriteSampleMaster(Path("Morrowind.esm").c_str()));
  }

  // Gives the full path for code of this process, such as CEsmFile and the file helpers. Arguments
  // of Run name files of the folder by their bare names instead, and the messages checked below
  // quote those bare names.
  std::string Path(const char* pName) const { return (m_Dir / pName).string(); }

  CRun Run(const std::vector<std::string>& arguments, const std::string& columns = "") const {
    return RunEsmkit(m_Dir, arguments, columns);
  }

  // The sample master read back, for changing and writing elsewhere.
  void CopySample(CEsmFile& file) const { ASSERT_TRUE(file.Read(Path("Morrowind.esm").c_str())); }

  fs::path m_Dir;
};

// Collects one text value per row, in row order. A row without the key, or with a value that is
// not a text, throws and so fails the test instead of giving a shorter list.
std::vector<std::string> Column(const nlohmann::json& rows, const char* pKey) {
  std::vector<std::string> values;
  for (const auto& row : rows) values.push_back(row.at(pKey).get<std::string>());
  return values;
}
}  // namespace

TEST_F(EsmkitTool, InfoCountsTheRecordsOfEachType) {
  const CRun run = Run({"info", "Morrowind.esm"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  // The first number is counted, the second is the one stored in the file's header. The header
  // record itself is in neither: the sample has records 0 to 12, and record 0 is the header.
  EXPECT_NE(run.Out.find("records      12 (header states 12)\n"), std::string::npos) << run.Out;
  // The line end belongs to the pattern: without it a count such as 20 would match as well.
  EXPECT_NE(run.Out.find("    WEAP        2\n"), std::string::npos);
  EXPECT_NE(run.Out.find("    LIGH        1\n"), std::string::npos);
  EXPECT_NE(run.Out.find("file size    " + std::to_string(fs::file_size(Path("Morrowind.esm"))) + " bytes"),
            std::string::npos);
}

TEST_F(EsmkitTool, ListSortsStablyByFieldsInEitherDirection) {
  // The dagger has ChopMax 12, the longsword 0; every sample item is worth 10.
  struct Case {
    // The option and its key, passed on as two arguments; the key alone labels the trace.
    std::vector<std::string> Sort;
    std::vector<std::string> IDs;
  };
  // clang-format off
  const Case cases[] = {
      {{"--sort", "-chopmax"}, {"iron dagger", "steel_longsword"}},
      {{"--sort", "chopmax"}, {"steel_longsword", "iron dagger"}},
      {{"--sort", "-id"}, {"steel_longsword", "iron dagger"}},
      // Equal values keep the file order.
      {{"--sort", "value"}, {"iron dagger", "steel_longsword"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sort[1]);
    std::vector<std::string> arguments = {"list", "Morrowind.esm", "-t",       "weap",
                                          "-f",   "chopmax,value", "--format", "json"};
    arguments.insert(arguments.end(), c.Sort.begin(), c.Sort.end());
    const CRun run = Run(arguments);
    // Must stay ahead of the parsing, which throws on output that is not JSON. On failure the
    // whole test ends here, with the remaining cases not run.
    ASSERT_EQ(run.Status, 0) << run.Err;
    const auto rows = nlohmann::json::parse(run.Out);
    EXPECT_EQ(Column(rows, "id"), c.IDs);
    EXPECT_EQ(rows[0].size(), 4u);  // type, id, ChopMax, Value
  }

  // The capital S of the pattern has to match the small letters of the IDs. The keys have
  // directions of their own: weight falls, and the ID then rises among equal weights.
  const CRun all = Run({"list", "Morrowind.esm", "--id", "*S*", "--sort", "-weight,id", "--format", "jsonl"});
  ASSERT_EQ(all.Status, 0) << all.Err;
  std::vector<std::string> ids;
  // In the jsonl format each line is a JSON text of its own, so the output cannot be parsed as a
  // whole.
  for (const std::string& line : SplitLines(all.Out)) ids.push_back(nlohmann::json::parse(line).at("id"));
  // Every item weighs 1.50 and sorts by ID; records with no weight come last.
  EXPECT_EQ(ids, (std::vector<std::string>{"bk_sample_journal", "chest_small", "common_shirt_01", "misc_gold & silver",
                                           "sample_torch", "steel_longsword", "sample_activator", "sample_door",
                                           "sample_static"}));
}

// The same record stands in both files and must give two rows: a load order is listed file by
// file, not merged into the version that wins.
TEST_F(EsmkitTool, ListNamesTheFileOfEachRowOfALoadOrder) {
  CEsmFile plugin;
  CopySample(plugin);
  // Record 2 is the iron dagger, counted with the header as record 0. The 9 set here comes out as
  // 9.00, since weights are listed with two decimals.
  plugin.GetRecord(2)->SetFieldValue(ESM_FIELD_WEIGHT, "9");
  ASSERT_TRUE(plugin.Write(Path("plugin.esp").c_str()));

  const CRun run =
      Run({"list", "Morrowind.esm", "plugin.esp", "-t", "WEAP", "--id", "iron*", "-f", "weight", "--format", "csv"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The whole output is compared, including the CRLF line ends. The file column appears because
  // two files are given; lists of a single file in the other tests start with the type.
  EXPECT_EQ(run.Out,
            "file,type,id,Weight\r\n"
            "Morrowind.esm,WEAP,iron dagger,1.50\r\n"
            "plugin.esp,WEAP,iron dagger,9.00\r\n");
}

TEST_F(EsmkitTool, TablesFitTheTerminalWidthButCsvIsNeverCut) {
  std::vector<std::string> arguments = {"list", "Morrowind.esm", "-f", "name,model,weight"};
  const CRun wide = Run(arguments);
  const CRun narrow = Run(arguments, "40");
  ASSERT_EQ(narrow.Status, 0) << narrow.Err;
  const std::vector<std::string> wideLines = SplitLines(wide.Out);
  const std::vector<std::string> lines = SplitLines(narrow.Out);
  // As many lines as in the wide table means that long cells are cut, not wrapped onto further
  // lines.
  ASSERT_EQ(lines.size(), wideLines.size());
  size_t widest = 0;
  for (const std::string& line : wideLines) widest = std::max(widest, line.size());
  // The check of the narrow table means something only if the uncut table is wider than 40
  // characters.
  EXPECT_GT(widest, 40u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 40u) << line;
  // The tilde marks a text that was cut.
  EXPECT_NE(narrow.Out.find('~'), std::string::npos);

  arguments.insert(arguments.end(), {"--format", "csv"});
  EXPECT_EQ(Run(arguments, "40").Out, Run(arguments).Out);
}

TEST_F(EsmkitTool, ShowFindAndUsesReachRecordsByIDAndText) {
  // The record's ID is written in small letters, so this also checks that IDs are matched in any
  // letter case.
  const CRun show = Run({"show", "Morrowind.esm", "IRON DAGGER"});
  EXPECT_EQ(show.Status, 0) << show.Err;
  EXPECT_NE(show.Out.find("WEAP record 2"), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("  ChopMax       12\n"), std::string::npos);
  // The size is that of the stored bytes: 11 characters of the name and its terminating zero make
  // 12.
  EXPECT_NE(show.Out.find("    FNAM     12  Iron Dagger\n"), std::string::npos);
  // A block with a layout shows its values by name; --raw shows its bytes.
  EXPECT_NE(show.Out.find("    WPDT     32  Weight      1.5\n                 Value       10\n"), std::string::npos)
      << show.Out;
  EXPECT_NE(show.Out.find("                 ChopMax     12\n"), std::string::npos);
  const CRun raw = Run({"show", "--raw", "Morrowind.esm", "IRON DAGGER"});
  // The block's first bytes, lowest byte first: 00 00 c0 3f is the float 1.5, the weight, and 0a
  // 00 begins the value 10.
  EXPECT_NE(raw.Out.find("    WPDT     32  00 00 c0 3f 0a 00"), std::string::npos) << raw.Out;

  // How much of the blocks the layouts name: the weapon's block whole.
  const CRun stats = Run({"stats", "--layouts", "Morrowind.esm", "--format", "csv"});
  EXPECT_EQ(stats.Status, 0) << stats.Err;
  // A search backwards from position 0 can match only at the start, so this tests that the output
  // begins with these columns.
  EXPECT_EQ(stats.Out.rfind("type,blocks,named,partly,unnamed bytes,no layout", 0), 0u) << stats.Out;
  // Of the two weapon blocks both are named whole: none is named partly, no byte is left unnamed
  // and none lacks a layout.
  EXPECT_NE(stats.Out.find("WEAP WPDT,2,2,0,0,0"), std::string::npos) << stats.Out;

  const CRun missing = Run({"show", "Morrowind.esm", "no such thing"});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("no such thing"), std::string::npos);
  // The ID exists, but on a weapon: the type given narrows the search, and finding nothing gives
  // status 1.
  EXPECT_EQ(Run({"show", "Morrowind.esm", "iron dagger", "-t", "MISC"}).Status, 1);

  const CRun find = Run({"find", "Morrowind.esm", "Longsword", "--format", "csv"});
  EXPECT_EQ(find.Status, 0) << find.Err;
  // One row for the record, with both places that matched: the ID in NAME and the displayed name
  // in FNAM.
  EXPECT_EQ(find.Out, "type,id,matched\r\nWEAP,steel_longsword,NAME FNAM\r\n");

  const CRun uses = Run({"uses", "Morrowind.esm", "Iron Dagger", "--format", "csv"});
  EXPECT_EQ(uses.Status, 0) << uses.Err;
  // Only the container that holds the dagger is listed. The dagger's own record, which carries the
  // same ID, is not a use of it.
  EXPECT_EQ(uses.Out, "type,id,used in\r\nCONT,chest_small,NPCO\r\n");
}

// The heights are stored as steps, so the expected numbers follow from running sums. Rows 0 to 63
// are level at 12 to 75 and average 43.5; row 64 runs from 76 to 140 and averages 108. The mean is
// (64 * 43.5 + 108) / 65 = 44.49.
TEST_F(EsmkitTool, ShowSummarisesALandscapeNamedByItsGridAndDrawsItsGridsInFull) {
  CEsmFile file;
  CopySample(file);
  auto* pLand = dynamic_cast<CEsmLand*>(file.CreateNewRecord(MakeEsmType("LAND")));
  ASSERT_NE(pLand, nullptr);
  // A landscape has no text ID here; this grid position is what the commands below name it by.
  pLand->SetCell(3, -2);
  // Heights 12 at the south edge, each row one higher, the northern row rising
  // eastward to 140; one texture on the patch at the north-east corner.
  uint8_t* pSteps = pLand->GetHeights()->GetData() + 4;
  // The block starts with a 4-byte float offset, which pSteps has skipped. The first step is added
  // to it: 10 + 2 = 12 at the south-west corner.
  pSteps[0] = 2;
  // The first step of a row counts from the start of the row below, so row 64 starts at 12 + 64 =
  // 76.
  for (int32_t row = 1; row < 65; ++row) pSteps[row * 65] = 1;
  // Further steps of a row count from the point to their west: 64 steps of one lift the northern
  // row from 76 to 140.
  for (int32_t column = 1; column < 65; ++column) pSteps[64 * 65 + column] = 1;
  const float offset = 10;
  // Copied as bytes because the block is a plain byte array. The steps behind the offset are left
  // as set above.
  std::memcpy(pLand->GetHeights()->GetData(), &offset, 4);
  CEsmSubRecord* pTextures = pLand->AddNewSubRecord(MakeEsmType("VTEX"), 0);
  ASSERT_NE(pTextures, nullptr);
  // One 16-bit number for each of the 16 by 16 patches: 256 * 2 = 512 bytes.
  pTextures->AllocateData(512);
  // The low byte of the last number, entry 255, which is the north-east patch. The summary expects
  // 0 on the other 255, so the rest of the block has to be zero.
  pTextures->GetData()[2 * 255] = 7;
  ASSERT_TRUE(file.Write(Path("land.esp").c_str()));

  // The grid is written with spaces here and without them further down; both forms must reach the
  // record.
  const CRun show = Run({"show", "land.esp", "( 3, -2 )"});
  EXPECT_EQ(show.Status, 0) << show.Err;
  for (const char* pLine :
       {"    INTV      8  GridX  3\n                 GridY  -2\n",
        "    VHGT   4232  HeightOffset  10\n"
        "                 Heights       min 12, max 140, mean 44.49 (decoded, as stored; x8 game units)\n",
        "    VNML  12675  Normals  X 0..0, Y 0..0, Z 0..0\n",
        "    VTEX    512  Textures  2 distinct (LTEX index + 1, 0 the default): 0 on 255, 7 on 1\n"}) {
    EXPECT_NE(show.Out.find(pLine), std::string::npos) << pLine << show.Out;
  }
  // The summary must not include the grids; they are drawn only with --full.
  EXPECT_EQ(show.Out.find("heights, north"), std::string::npos);
  EXPECT_EQ(Run({"show", "land.esp", "(3, -3)"}).Status, 1);

  // The grids, north at the top: the northern row rises eastward, the texture is in
  // the top right corner.
  const CRun full = Run({"show", "--full", "land.esp", "(3,-2)"});
  EXPECT_EQ(full.Status, 0) << full.Err;
  // The position found is kept so that the next two searches start at this heading and cannot
  // match text printed earlier.
  const size_t heights = full.Out.find("heights, north at the top:\n                  76  77  78");
  ASSERT_NE(heights, std::string::npos) << full.Out;
  // The end of the top row and the start of the one below it: row 63 is level at 12 + 63 = 75.
  EXPECT_NE(full.Out.find(" 138 139 140\n                  75  75", heights), std::string::npos);
  EXPECT_NE(full.Out.find("\n                  12  12  12", heights), std::string::npos);
  EXPECT_NE(full.Out.find("textures, north at the top:\n                 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 7\n"),
            std::string::npos)
      << full.Out;
}

TEST_F(EsmkitTool, ShowListsAPathGridsPointsAsATable) {
  const fs::path plugin = CorpusDir() / "all_types.esp";
  // The file itself is looked for, not just the folder, because this test needs this one plugin.
  if (!fs::exists(plugin)) GTEST_SKIP() << "no plugin at " << plugin;
  const CRun show = Run({"show", plugin.string(), "test_interior", "-t", "PGRD"});
  EXPECT_EQ(show.Status, 0) << show.Err;
  // Each point takes 16 bytes, so the 64 bytes of the block hold the points 0 to 3. In the raw
  // form checked last, a9 0f is the 4009 of the first x, lowest byte first.
  EXPECT_NE(show.Out.find("    PGRP     64  point     x     y      z  flags  connections\n"
                          "                     0  4009  3898  15892      1            1\n"),
            std::string::npos)
      << show.Out;
  EXPECT_NE(show.Out.find("                     3   -75    -6   -105      1            1\n"
                          "    PGRC     16  Connections  1 0 3 2\n"),
            std::string::npos);
  // --raw keeps the bytes.
  EXPECT_NE(Run({"show", "--raw", plugin.string(), "test_interior", "-t", "PGRD"}).Out.find("    PGRP     64  a9 0f"),
            std::string::npos);
}

TEST_F(EsmkitTool, ListGivesNumbersAndYesNoFieldsTypedInJson) {
  // A name that reads as a number stays a text.
  ASSERT_EQ(
      Run({"set", "-q", "Morrowind.esm", "-t", "weap", "--id", "iron dagger", "name=1984", "-o", "typed.esp"}).Status,
      0);
  // Giving -t twice lists the records of both types. The static has none of the weapon's fields,
  // so those come out as null, while Persist applies to it too.
  const CRun run =
      Run({"list", "typed.esp", "-t", "weap", "-t", "stat", "-f", "name,weight,chopmax,persist", "--format", "json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Parsed values are compared, so spacing, the order of keys and 1.50 against 1.5 make no
  // difference. A text and a number do differ: "1984" would not equal 1984.
  EXPECT_EQ(nlohmann::json::parse(run.Out), nlohmann::json::parse(R"([
      {"type": "WEAP", "id": "iron dagger", "Name": "1984", "Weight": 1.50, "ChopMax": 12, "Persist": false},
      {"type": "WEAP", "id": "steel_longsword", "Name": "Steel Longsword", "Weight": 1.50, "ChopMax": 0, "Persist": false},
      {"type": "STAT", "id": "sample_static", "Name": null, "Weight": null, "ChopMax": null, "Persist": false}])"));
}

TEST_F(EsmkitTool, DiffMatchesRecordsByTypeAndIDIgnoringCase) {
  const CRun same = Run({"diff", "Morrowind.esm", "Morrowind.esm"});
  EXPECT_EQ(same.Status, 0) << same.Err;
  EXPECT_NE(same.Out.find("0 added, 0 removed, 0 changed"), std::string::npos);

  CEsmFile changed;
  CopySample(changed);
  changed.GetRecord(2)->SetFieldValue(ESM_FIELD_WEIGHT, "2.5");  // iron dagger
  // The call returns the reason for a refusal, so an empty text means that the flag was set.
  ASSERT_EQ(SetEsmRecordValue(changed.GetRecord(2), "WPDT.Flags", "Silver"), "");
  changed.GetRecord(3)->SetFieldValue(ESM_FIELD_ID, "STEEL_LONGSWORD");  // the same record to the game
  // Records are matched by type and ID, so a new ID gives one record removed and one added, not a
  // changed one.
  changed.GetRecord(12)->SetFieldValue(ESM_FIELD_ID, "sample_lamp");     // was sample_torch
  changed.GetRecord(6)->DeleteSubRecords(MakeEsmType("MODL"));           // the helm's model, mid-record
  ASSERT_TRUE(changed.Write(Path("changed.esp").c_str()));

  const CRun run = Run({"diff", "Morrowind.esm", "changed.esp", "--format", "json"});
  // The exit status is 0 for files without differences, 1 when some are found and 2 for trouble.
  EXPECT_EQ(run.Status, 1) << run.Err;
  const auto diff = nlohmann::json::parse(run.Out);
  EXPECT_EQ(diff["added"], nlohmann::json::parse(R"([{"type":"LIGH","id":"sample_lamp"}])"));
  EXPECT_EQ(diff["removed"], nlohmann::json::parse(R"([{"type":"LIGH","id":"sample_torch"}])"));
  // The length has to be settled first: indexing a constant JSON array beyond its end is undefined
  // and does not throw.
  ASSERT_EQ(diff["changed"].size(), 3u);
  EXPECT_EQ(diff["changed"][0]["id"], "iron dagger");
  // Numbers are JSON numbers; the changed value is named in its block too.
  EXPECT_EQ(diff["changed"][0]["fields"], nlohmann::json::parse(R"([{"field":"Weight","a":1.5,"b":2.5}])"));
  // Flags are compared as lists of names, so no flag set is an empty list rather than a null.
  EXPECT_EQ(diff["changed"][0]["values"], nlohmann::json::parse(R"([{"value":"WPDT.Weight","a":1.5,"b":2.5},
                                                                    {"value":"WPDT.Flags","a":[],"b":["Silver"]}])"));
  // The number after the type tells which subrecord of that type is meant, counted from 1. Both
  // sizes are 32 because only bytes inside the block changed.
  EXPECT_EQ(diff["changed"][0]["subrecords"],
            nlohmann::json::parse(R"([{"subrecord":"WPDT 1","change":"changed","size_a":32,"size_b":32}])"));
  // A matched record is reported with the ID as the second file spells it.
  EXPECT_EQ(diff["changed"][1]["id"], "STEEL_LONGSWORD");
  EXPECT_EQ(diff["changed"][1]["fields"][0]["field"], "ID");
  // The subrecords behind the one removed are matched as they were.
  EXPECT_EQ(diff["changed"][2]["id"], "iron_helm");
  // The second size is null, not 0, because the subrecord is absent there.
  EXPECT_EQ(diff["changed"][2]["subrecords"],
            nlohmann::json::parse(R"([{"subrecord":"MODL 1","change":"removed","size_a":13,"size_b":null}])"));

  const CRun text = Run({"diff", "Morrowind.esm", "changed.esp"});
  EXPECT_EQ(text.Status, 1);
  // A value that is no field is named by its block and name.
  EXPECT_NE(text.Out.find("~ WEAP  iron dagger\n    Weight: 1.50 -> 2.50\n    WPDT.Flags: '' -> Silver\n"),
            std::string::npos)
      << text.Out;
  EXPECT_NE(text.Out.find("1 added, 1 removed, 3 changed\n"), std::string::npos);
  // A file that cannot be read is trouble, as with diff.
  EXPECT_EQ(Run({"diff", "Morrowind.esm", "absent.esp"}).Status, 2);
}

TEST_F(EsmkitTool, ADamagedOrMissingFileIsNamedAndTheOthersStillHandled) {
  const std::string bytes = ReadFileText(Path("Morrowind.esm"));
  // Record 6 (the helm) starts at byte 984: its type arrives, its header does not.
  WriteFileBytes(Path("cut.esm"), bytes.substr(0, 990));

  // A damaged file, a missing one and a folder come before the good one, so its report shows that
  // the run goes on after each kind of failure. The status still ends as 1.
  const CRun info = Run({"info", "cut.esm", "absent.esp", ".", "Morrowind.esm"});
  EXPECT_EQ(info.Status, 1);
  EXPECT_NE(info.Err.find("'cut.esm': record 6 (ARMO) at byte 984 could not be read: Failed to read"),
            std::string::npos)
      << info.Err;
  EXPECT_NE(info.Err.find("cannot open 'absent.esp'"), std::string::npos);
  EXPECT_NE(info.Err.find("cannot open '.': it is a folder"), std::string::npos);
  // The fault is also printed in the file's own report, so the output alone tells that the counts
  // are incomplete.
  EXPECT_NE(info.Out.find("  warning: 'cut.esm': record 6 (ARMO) at byte 984"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("Morrowind.esm\n  file size"), std::string::npos);

  // Records read before the damage are still listed.
  const CRun list = Run({"list", "cut.esm", "-t", "WEAP", "--format", "csv"});
  // The rows are right as far as they go; the status is what tells a script that the file was not
  // read whole.
  EXPECT_EQ(list.Status, 1);
  EXPECT_EQ(list.Out, "type,id,Name\r\nWEAP,iron dagger,Iron Dagger\r\nWEAP,steel_longsword,Steel Longsword\r\n");

  // Two stray bytes behind the last record.
  WriteFileBytes(Path("tail.esm"), bytes + "xy");
  const CRun tail = Run({"info", "tail.esm"});
  EXPECT_EQ(tail.Status, 1);
  // The first stray byte is named, and its offset equals the length of the undamaged file.
  EXPECT_NE(tail.Err.find("stray bytes at byte " + std::to_string(bytes.size())), std::string::npos) << tail.Err;

  // A record that states a negative size is read as an empty one: the next starts
  // right behind its header.
  WriteFileBytes(Path("negative.esp"), std::string("ZZZZ\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0BAD!\x01\x00", 22));
  // A record header takes 16 bytes, so an empty record 0 puts the next one at byte 16. That one
  // has only 6 bytes of its header, which is the fault reported.
  const CRun negative = Run({"info", "negative.esp"});
  EXPECT_EQ(negative.Status, 1);
  EXPECT_NE(negative.Err.find("record 1 (BAD!) at byte 16"), std::string::npos) << negative.Err;

  // A text is no record file: no record of it is shown, and it is not exported.
  WriteFileBytes(Path("notes.esp"), std::string("# Notes\nThe files of this folder.\n"));
  // Kept in a variable because info and export must both report it, and the whole error stream is
  // compared each time.
  const std::string notRecords = "esmkit: 'notes.esp': not a record file: it does not start with a TES3 header\n";
  const CRun text = Run({"info", "notes.esp"});
  EXPECT_EQ(text.Status, 1);
  EXPECT_EQ(text.Err, notRecords);
  EXPECT_NE(text.Out.find("  records      0\n  record types\n  warning: 'notes.esp': not a record file"),
            std::string::npos)
      << text.Out;
  const CRun exported = Run({"export", "notes.esp"});
  EXPECT_EQ(exported.Status, 1);
  EXPECT_EQ(exported.Err, notRecords + "esmkit: a file not read whole is not exported\n");
}

TEST_F(EsmkitTool, CyrillicTextsAreConvertedBothWays) {
  CEsmFile file;
  file.CreateNewRecord(MakeEsmType("TES3"));
  CEsmRecord* pBook = file.CreateNewRecord(MakeEsmType("BOOK"));
  pBook->SetFieldValue(ESM_FIELD_ID, "bk_kniga");
  // The bytes are stored as they are, one per letter. What they mean depends on the code page
  // chosen when reading: 0xCA is "К" in Windows-1251 and "Ê" in Windows-1252.
  pBook->SetFieldValue(ESM_FIELD_NAME, "\xCA\xED\xE8\xE3\xE0 \xEE \xEC\xE5\xF7\xE5");  // "Книга о мече" in 1251
  ASSERT_TRUE(file.Write(Path("ru.esp").c_str()));

  const CRun list = Run({"list", "ru.esp", "-t", "BOOK", "--encoding", "win1251", "--format", "jsonl"});
  EXPECT_EQ(list.Status, 0) << list.Err;
  EXPECT_EQ(nlohmann::json::parse(list.Out)["Name"], "Книга о мече");

  // The encoding is given before the command here and after it above; both places must work. The
  // UTF-8 search text has to match the single-byte text of the file.
  const CRun find = Run({"--encoding", "win1251", "find", "ru.esp", "мече", "--format", "csv"});
  EXPECT_EQ(find.Out, "type,id,matched\r\nBOOK,bk_kniga,FNAM\r\n") << find.Err;

  // The default code page reads the same bytes as Western letters, still valid UTF-8.
  const CRun western = Run({"list", "ru.esp", "-t", "BOOK", "--format", "jsonl"});
  EXPECT_EQ(nlohmann::json::parse(western.Out)["Name"], "Êíèãà î ìå÷å");
}

TEST_F(EsmkitTool, ObjectsIsTheListOfEsm2xml) {
  CEsmFile file;
  CopySample(file);
  // The expected text comes from the library called in this process, so the command must print
  // exactly that, on its output as well as into a file.
  const std::string expected = ObjectListText(file);
  const CRun run = Run({"objects", "Morrowind.esm"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, expected);
  EXPECT_EQ(Run({"objects", "Morrowind.esm", "-o", "list.xml"}).Status, 0);
  EXPECT_EQ(ReadFileText(Path("list.xml")), expected);
  // An output that cannot be written is a failure of the work, status 1, not a usage error, status
  // 2.
  EXPECT_EQ(Run({"objects", "Morrowind.esm", "-o", "no/such/folder/list.xml"}).Status, 1);
}

TEST_F(EsmkitTool, UsageErrorsExitWithTwoAndHelpWithZero) {
  struct Case {
    std::vector<std::string> Arguments;
    // The expected exit status: 2 when the command line is at fault, 0 for help and the version.
    int Status;
  };
  // clang-format off
  const Case cases[] = {
      {{}, 2},
      {{"bogus"}, 2},
      {{"list"}, 2},
      {{"list", "Morrowind.esm", "-f", "nosuchfield"}, 2},
      {{"list", "Morrowind.esm", "-t", "WEAPON"}, 2},
      {{"list", "Morrowind.esm", "--format", "xml"}, 2},
      {{"show", "Morrowind.esm"}, 2},
      {{"--encoding", "utf8", "info", "Morrowind.esm"}, 2},
      {{"--version"}, 0},
      {{"--help"}, 0},
      {{"info", "--help"}, 0},
      {{"list", "--help"}, 0},
      {{"show", "--help"}, 0},
      {{"find", "--help"}, 0},
      {{"uses", "--help"}, 0},
      {{"diff", "--help"}, 0},
      {{"objects", "--help"}, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.Arguments) line += argument + " ";
    // Shows the joined command line with a failure, since the cases have no names of their own.
    SCOPED_TRACE(line);
    const CRun run = Run(c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    // Usage errors say something on the error stream, never on the output.
    if (c.Status == 2) {
      EXPECT_NE(run.Err, "");
    }
  }
}

TEST_F(EsmkitTool, ReadsTheRealFilesOfTheCorpus) {
  // Skipping keeps the suite usable where the corpus is not at hand.
  if (!fs::is_directory(CorpusDir())) GTEST_SKIP() << "no corpus at " << CorpusDir();
  const std::string master = (CorpusDir() / "oaab_data.esm").string();
  const std::string lists = (CorpusDir() / "oaab_leveled_lists.esp").string();

  const CRun info = Run({"info", master});
  EXPECT_EQ(info.Status, 0) << info.Err;
  EXPECT_NE(info.Out.find("records      6101 (header states 6101)"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("file type    master (1)"), std::string::npos);
  EXPECT_NE(info.Out.find("masters      Morrowind.esm (79837557 bytes)"), std::string::npos);

  const CRun levelled = Run({"list", lists, "-t", "LEVI", "--format", "json"});
  EXPECT_EQ(levelled.Status, 0) << levelled.Err;
  EXPECT_EQ(nlohmann::json::parse(levelled.Out).size(), 65u);

  // Weapons of the master by value, dearest first.
  const CRun weapons = Run({"list", master, "-t", "WEAP", "-f", "value", "--sort", "-value", "--format", "json"});
  ASSERT_EQ(weapons.Status, 0) << weapons.Err;
  const auto rows = nlohmann::json::parse(weapons.Out);
  // With few or no rows the loop below would compare next to nothing and still pass.
  ASSERT_GT(rows.size(), 10u);
  for (size_t i = 1; i < rows.size(); ++i) {
    // Neighbours may be equal, so the order is checked as not rising. Reading the values as
    // integers also requires them to be JSON numbers, as a text would throw.
    EXPECT_GE(rows[i - 1]["Value"].get<int64_t>(), rows[i]["Value"].get<int64_t>());
  }

  // The levelled lists name items of the master: each one that uses the first is found.
  const CRun uses = Run({"uses", lists, master, "AB_w_DreughDagger", "--format", "json"});
  EXPECT_EQ(uses.Status, 0) << uses.Err;
  // The item searched for is itself in the master, and must not be listed as using itself.
  for (const auto& row : nlohmann::json::parse(uses.Out)) EXPECT_NE(row["id"], "AB_w_DreughDagger");

  // A cell's references are named by their numbers.
  const std::string cells = (CorpusDir() / "publicans_patch.esp").string();
  // The cell's name contains a comma, so the CSV puts it in quotes. Both references that name the
  // person stand in the one row of their cell.
  EXPECT_EQ(Run({"uses", cells, "Fenas Madach", "--format", "csv"}).Out,
            "type,id,used in\r\nCELL,\"Gnisis, Madach Tradehouse\",ref 33324:ANAM ref 33340:ANAM\r\n");

  const CRun diff = Run({"diff", master, master});
  EXPECT_EQ(diff.Status, 0);
}
