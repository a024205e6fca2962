// The writing commands of esmkit run end to end: roundtrip, set, new, delete and the
// JSON export and import, on the sample master, on files made here byte by byte, on
// a generated master and on the real files of ../shared/corpus.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "EsmkitRun.h"
#include "MasterWriter.h"
#include "SampleWriter.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmTES3.h"
#include "esm/core/EsmValues.h"
#include "support/ErrorHandler.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
using CRun = CKitRun;

// ---- record files byte by byte ----

std::string Long(int32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// A subrecord; `size` stands in the header instead of the data's length when given.
std::string Sub(const char* pType, const std::string& data, int64_t size = -1000) {
  return std::string(pType, 4) + Long(size == -1000 ? static_cast<int32_t>(data.size()) : static_cast<int32_t>(size)) +
         data;
}

std::string Record(const char* pType, const std::vector<std::string>& subs, int32_t flags = 0) {
  std::string body;
  for (const std::string& sub : subs) body += sub;
  return std::string(pType, 4) + Long(static_cast<int32_t>(body.size())) + Long(0) + Long(flags) + body;
}

std::string Header(int32_t count) {
  std::string hedr(300, '\0');
  const float version = 1.3f;
  std::memcpy(hedr.data(), &version, 4);
  std::memcpy(hedr.data() + 296, &count, 4);
  return Record("TES3", {Sub("HEDR", hedr)});
}

std::string FloatBytes(float value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Texts in the forms a file may hold them besides the canonical one, bytes that no
// character of the code page stands for, and numbers.
std::string OddForms() {
  return Header(5) +
         Record("FACT", {Sub("NAME", std::string("odd_faction\0", 12)), Sub("FNAM", "Odd Guild"),  // no terminator
                         Sub("RNAM", std::string("Ranker") + std::string(14, '\0'))}) +            // 20 of 32 bytes
         Record("BOOK", {Sub("NAME", std::string("odd_book\0", 9)),
                         Sub("TEXT", std::string("Caf\xe9 text\0\0\0", 12))}) +  // zeros after the text
         Record("MISC", {Sub("NAME", std::string("odd_misc\0", 9)),
                         Sub("FNAM", std::string("bad \x81 byte\0", 11)),  // 0x81 is no character in win1252
                         Sub("MODL", std::string("a\0b\0", 4))}) +         // a zero inside
         Record("GLOB", {Sub("NAME", std::string("odd_glob\0", 9)), Sub("FNAM", "f"), Sub("FLTV", FloatBytes(0.1f))},
                0x400) +
         Record("SCPT", {Sub("SCVR", std::string("a\0bb\0", 5))});  // a list of texts
}

// The field text of the first record of a type with an ID, "" without one.
std::string FieldOf(const std::string& path, const char* pType, const char* pID, const char* pField) {
  CEsmFile file;
  if (!file.Read(path.c_str())) return "<unreadable>";
  int32_t id = 0;
  if (!FindEsmFieldID(pField, id)) return "<no field>";
  for (CEsmRecord* pRecord : file.GetRecords()) {
    if (pRecord->IsType(MakeEsmType(pType)) && pRecord->IsID(pID)) return pRecord->GetFieldString(id);
  }
  return "<no record>";
}

bool IsDeleted(const std::string& path, const char* pType, const char* pID) {
  CEsmFile file;
  file.Read(path.c_str());
  for (CEsmRecord* pRecord : file.GetRecords()) {
    if (pRecord->IsType(MakeEsmType(pType)) && pRecord->IsID(pID)) return pRecord->IsDeleted();
  }
  return false;
}

// The subrecord entries of the record of the JSON form with the ID.
const nlohmann::json& JsonRecord(const nlohmann::json& form, const std::string& id) {
  for (const auto& record : form.at("records")) {
    if (record.at("id") == id) return record;
  }
  static const nlohmann::json s_None;
  ADD_FAILURE() << "no record " << id;
  return s_None;
}

class EsmkitWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    m_Dir = fs::path(TempPath("esmkit_write")) / pInfo->name();
    fs::create_directories(m_Dir);
    ASSERT_TRUE(WriteSampleMaster(Path("Morrowind.esm").c_str()));
  }

  std::string Path(const std::string& name) const { return (m_Dir / name).string(); }

  CRun Run(const std::vector<std::string>& arguments) const { return RunEsmkit(m_Dir, arguments); }

  // roundtrip finds nothing to report, and export then import gives the same bytes.
  // A file whose header states a wrong count of records is written with the right
  // one: that number is the one difference roundtrip reports.
  void ExpectLossless(const std::string& path, bool countMended = false) {
    SCOPED_TRACE(path);
    const CRun roundtrip = Run({"roundtrip", "-q", path});
    if (countMended) {
      EXPECT_EQ(roundtrip.Status, 1) << roundtrip.Out << roundtrip.Err;
      EXPECT_NE(roundtrip.Out.find("(record 0 at byte 0): subrecord 0 (HEDR) differs from byte 296\n"),
                std::string::npos)
          << roundtrip.Out;
      EXPECT_NE(roundtrip.Out.find(" records, 1 differ\n"), std::string::npos) << roundtrip.Out;
    } else {
      EXPECT_EQ(roundtrip.Status, 0) << roundtrip.Out << roundtrip.Err;
      EXPECT_NE(roundtrip.Out.find("written back unchanged"), std::string::npos) << roundtrip.Out;
    }
    const CRun exported = Run({"export", "-q", path, "-o", "copy.json"});
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    const CRun imported = Run({"import", "-q", "copy.json", "-o", "copy.esm"});
    ASSERT_EQ(imported.Status, 0) << imported.Err;
    EXPECT_TRUE(ReadFileText(path) == ReadFileText(Path("copy.esm"))) << "export and import changed the bytes";
  }

  nlohmann::json Export(const std::string& name, const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments{"export", "-q", name};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CRun run = Run(arguments);
    EXPECT_EQ(run.Status, 0) << run.Err;
    return nlohmann::json::parse(run.Out);
  }

  fs::path m_Dir;
};
}  // namespace

// ---- lossless writing ----

TEST_F(EsmkitWrite, CorpusFilesWriteBackAndSurviveTheJsonForm) {
  const fs::path corpus = fs::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".esm" && ext != ".esp") continue;
    CEsmFile file;
    ASSERT_TRUE(file.Read(entry.path().string().c_str()));
    auto* pHeader = dynamic_cast<CEsmTES3*>(file.GetRecord(0));
    ASSERT_NE(pHeader, nullptr);
    ExpectLossless(entry.path().string(), pHeader->GetRecordCount() != file.GetNumRecords() - 1);
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST_F(EsmkitWrite, GeneratedMastersWriteBackAndSurviveTheJsonForm) {
  ExpectLossless(Path("Morrowind.esm"));
  ASSERT_TRUE(WriteMasterShaped(Path("master.esm").c_str(), 0.003, 5));
  ExpectLossless(Path("master.esm"));
  // roundtrip's written copy is the same file.
  const CRun run = Run({"roundtrip", "-q", "master.esm", "-o", "written.esm"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(ReadFileText(Path("master.esm")) == ReadFileText(Path("written.esm")));
}

TEST_F(EsmkitWrite, TextsInAnyFormKeepTheirBytesThroughTheJsonForm) {
  WriteFileBytes(Path("odd.esp"), OddForms());
  ExpectLossless(Path("odd.esp"));

  const nlohmann::json form = Export("odd.esp");
  EXPECT_EQ(form.at("header").at("type"), "TES3");
  const auto& faction = JsonRecord(form, "odd_faction").at("subrecords");
  EXPECT_EQ(faction[1], (nlohmann::json{{"type", "FNAM"}, {"text", "Odd Guild"}, {"zeros", 0}}));
  EXPECT_EQ(faction[2], (nlohmann::json{{"type", "RNAM"}, {"text", "Ranker"}, {"zeros", 14}}));
  // A code page text is UTF-8 in the JSON.
  EXPECT_EQ(JsonRecord(form, "odd_book").at("subrecords")[1],
            (nlohmann::json{{"type", "TEXT"}, {"text", "Caf\xc3\xa9 text"}, {"zeros", 3}}));
  // Bytes that are no text of the code page stay a block.
  const auto& misc = JsonRecord(form, "odd_misc").at("subrecords");
  EXPECT_TRUE(misc[1].contains("base64")) << misc[1];
  EXPECT_TRUE(misc[2].contains("base64")) << misc[2];
  const auto& global = JsonRecord(form, "odd_glob");
  EXPECT_EQ(global.at("flags"), 0x400);
  EXPECT_FALSE(global.contains("fields")) << "fields are written only when asked for";
  EXPECT_EQ(JsonRecord(Export("odd.esp", {"--fields"}), "odd_glob").at("fields").at("Persist"), true);
  EXPECT_EQ(global.at("subrecords")[1], (nlohmann::json{{"type", "FNAM"}, {"byte", 102}}));
  EXPECT_EQ(static_cast<float>(global.at("subrecords")[2].at("float").get<double>()), 0.1f);
  EXPECT_EQ(form.at("records").back().at("subrecords")[0], (nlohmann::json{{"type", "SCVR"}, {"texts", {"a", "bb"}}}));
}

TEST_F(EsmkitWrite, RoundtripReportsEachRecordThatWouldChange) {
  // A rank name with a negative size is written whole: 32 bytes where the file had none.
  const std::string file = Header(2) + Record("FACT", {Sub("NAME", std::string("fac\0", 4)), Sub("RNAM", "", -1)}) +
                           Record("MISC", {Sub("NAME", std::string("fine\0", 5))});
  WriteFileBytes(Path("changes.esp"), file);
  const CRun run = Run({"roundtrip", "-q", "changes.esp", "Morrowind.esm"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Out.find("~ FACT 'fac' (record 1 at byte 324): size 20 in the file, 52 written; "
                         "subrecord 1 (RNAM) has -1 bytes in the file, 32 written"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(run.Out.find("'fine'"), std::string::npos) << "an unchanged record is reported";
  EXPECT_NE(run.Out.find("changes.esp: 3 records, 1 differ"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Morrowind.esm: 13 records, written back unchanged"), std::string::npos) << run.Out;
  // Stray bytes after the last record are lost on writing.
  WriteFileBytes(Path("tail.esp"), Header(0) + "xy");
  EXPECT_EQ(Run({"roundtrip", "-q", "tail.esp"}).Status, 1);
}

TEST_F(EsmkitWrite, ExportRefusesAFileNotReadWholeAndLeavesNoOutput) {
  const std::string whole = ReadFileText(Path("Morrowind.esm"));
  WriteFileBytes(Path("cut.esm"), whole.substr(0, whole.size() - 5));
  const CRun run = Run({"export", "-q", "cut.esm", "-o", "cut.json"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("could not be read"), std::string::npos) << run.Err;
  for (const auto& entry : fs::directory_iterator(m_Dir)) {
    EXPECT_NE(entry.path().filename().string().rfind("cut.json", 0), 0u) << entry.path();
  }
}

// ---- editing ----

TEST_F(EsmkitWrite, SetChangesOnlyTheFieldsGivenAndWritesElsewhere) {
  const std::string before = ReadFileText(Path("Morrowind.esm"));
  const CRun run = Run({"set", "-q", "Morrowind.esm", "-t", "weap", "--id", "IRON DAGGER", "chopmax=30", "weight=2.5",
                        "name=\xc3\x8fron Dagger", "-o", "out.esm"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(ReadFileText(Path("Morrowind.esm")) == before) << "the input was changed";
  EXPECT_EQ(FieldOf(Path("out.esm"), "WEAP", "iron dagger", "chopmax"), "30");
  EXPECT_EQ(FieldOf(Path("out.esm"), "WEAP", "iron dagger", "weight"), "2.50");
  EXPECT_EQ(FieldOf(Path("out.esm"), "WEAP", "iron dagger", "name"), "\xcfron Dagger");  // win1252
  EXPECT_EQ(FieldOf(Path("out.esm"), "WEAP", "steel_longsword", "chopmax"), "0");
  // The file written reads back whole and writes back unchanged, sizes up to date.
  EXPECT_EQ(Run({"roundtrip", "-q", "out.esm"}).Status, 0);

  // --in-place replaces the input; -o naming the input does not.
  EXPECT_EQ(Run({"set", "-q", "Morrowind.esm", "-t", "weap", "--id", "iron dagger", "value=7", "-o", "./Morrowind.esm"})
                .Status,
            2);
  EXPECT_EQ(Run({"set", "-q", "Morrowind.esm", "-t", "weap", "--id", "iron dagger", "value=7"}).Status, 2);
  EXPECT_TRUE(ReadFileText(Path("Morrowind.esm")) == before);
  ASSERT_EQ(Run({"set", "-q", "Morrowind.esm", "-t", "weap", "--id", "iron dagger", "value=7", "--in-place"}).Status,
            0);
  EXPECT_EQ(FieldOf(Path("Morrowind.esm"), "WEAP", "iron dagger", "value"), "7");
}

TEST_F(EsmkitWrite, EditsThatCannotBeMadeWriteNothing) {
  struct Case {
    std::vector<std::string> Arguments;
    const char* pMessage;
  };
  // clang-format off
  const Case cases[] = {
      {{"set", "-t", "weap", "--id", "iron dagger", "chopmax=300"}, "does not take '300' (it would read '44')"},
      {{"set", "-t", "weap", "--id", "iron dagger", "chopmax=sharp"}, "does not take 'sharp'"},
      {{"set", "-t", "weap", "--id", "iron dagger", "persist=maybe"}, "takes yes or no"},
      {{"set", "-t", "weap", "--id", "iron dagger", "name=\xe6\x97\xa5"}, "has characters that win1252 lacks"},
      {{"set", "-t", "weap", "--id", "iron dagger", "sharpness=3"}, "unknown field 'sharpness'"},
      {{"set", "-t", "weap", "--id", "iron dagger", "id=steel_longsword"}, "another WEAP record has the ID"},
      {{"set", "-t", "wepn", "--id", "iron dagger", "value=1"}, "unknown record type 'WEPN'"},
      {{"set", "-t", "weap", "--id", "bronze dagger", "value=1"}, "no WEAP record has the ID 'bronze dagger'"},
      {{"new", "-t", "weap", "--id", "iron dagger"}, "exists already"},
      {{"new", "-t", "weap", "--id", "fresh", "chopmax=999"}, "does not take '999'"},
      {{"new", "-t", "wepn", "--id", "fresh"}, "unknown record type"},
      {{"new", "-t", "skil", "--id", "fresh"}, "cannot take the ID"},
      {{"delete", "-t", "weap", "--id", "bronze dagger"}, "no WEAP record has the ID"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.Arguments;
    arguments.insert(arguments.begin() + 1, {"-q", "Morrowind.esm"});
    arguments.insert(arguments.end(), {"-o", "out.esm"});
    SCOPED_TRACE(arguments[0] + " " + arguments.back());
    const CRun run = Run(arguments);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(c.pMessage), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(Path("out.esm"))) << "a file was written";
    fs::remove(Path("out.esm"));
  }
}

// A field with a name lookup takes every name the lookup knows, in any letter case,
// and shows its own name for it; a name it does not know, or a number, is refused.
TEST_F(EsmkitWrite, SetTakesEveryNameTheFieldsLookupKnows) {
  struct Case {
    const char* pValue;
    const char* pShown;  // null: refused
  };
  // clang-format off
  const Case cases[] = {
      {"Skeleton (White)", "Skeleton (White)"},
      {"white", "Skeleton (White)"},
      {"Skeleton", "Skeleton (White)"},
      {"SKELETON", "Skeleton (White)"},
      {"Gold", "Metal (Gold)"},
      {"metal", "Metal (Gold)"},
      {"red", "Default (Red)"},
      {"Purple", nullptr},
      {"Skeleton (Red)", nullptr},
      {"1", nullptr},
      {"", nullptr},
  };
  // clang-format on
  ASSERT_EQ(Run({"new", "-q", "Morrowind.esm", "-t", "npc_", "--id", "beast", "-o", "beast.esm"}).Status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pValue);
    fs::remove(Path("out.esm"));
    const std::string assignment = std::string("blood=") + c.pValue;
    const CRun run = Run({"set", "-q", "beast.esm", "-t", "npc_", "--id", "beast", assignment, "-o", "out.esm"});
    if (c.pShown == nullptr) {
      EXPECT_EQ(run.Status, 1);
      EXPECT_NE(run.Err.find("does not take '" + std::string(c.pValue) + "'"), std::string::npos) << run.Err;
      EXPECT_FALSE(fs::exists(Path("out.esm")));
    } else {
      ASSERT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(FieldOf(Path("out.esm"), "NPC_", "beast", "blood"), c.pShown);
    }
  }
}

TEST_F(EsmkitWrite, SetTakesValuesOfBlocksByPath) {
  const CRun run = Run({"set", "-q", "Morrowind.esm", "-t", "weap", "--id", "iron dagger", "WPDT.ChopMax=20",
                        "flags=Silver", "-o", "edited.esm"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("WEAP 'iron dagger': WPDT.ChopMax '12' -> '20'\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("WEAP 'iron dagger': flags '' -> 'Silver'\n"), std::string::npos) << run.Out;
  const CRun shown = Run({"show", "-q", "edited.esm", "iron dagger"});
  EXPECT_NE(shown.Out.find("                 ChopMax     20\n"), std::string::npos) << shown.Out;
  EXPECT_NE(shown.Out.find("                 Flags       Silver\n"), std::string::npos) << shown.Out;

  // What a block cannot hold is refused as a field's value is, and nothing is written.
  const std::pair<const char*, const char*> refused[] = {
      {"WPDT.ChopMax=300", "'300' does not fit the 1 bytes of ChopMax"},
      {"Flags=Golden", "Flags has no flag 'Golden'"},
      {"WPDT.Nothing=1", "unknown field 'WPDT.Nothing'"},
  };
  for (const auto& [pAssignment, pWhy] : refused) {
    SCOPED_TRACE(pAssignment);
    const CRun bad =
        Run({"set", "-q", "Morrowind.esm", "-t", "weap", "--id", "iron dagger", pAssignment, "-o", "bad.esm"});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find(pWhy), std::string::npos) << bad.Err;
    EXPECT_FALSE(fs::exists(Path("bad.esm")));
  }
}

TEST_F(EsmkitWrite, NewAddsARecordWithItsFieldsAndCountsItInTheHeader) {
  WriteFileBytes(Path("plugin.esp"), Header(1) + Record("MISC", {Sub("NAME", std::string("old\0", 4))}));
  const CRun run =
      Run({"new", "-q", "plugin.esp", "-t", "weap", "--id", "Fresh Blade", "name=Fresh", "chopmax=9", "-o", "out.esp"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(FieldOf(Path("out.esp"), "WEAP", "fresh blade", "name"), "Fresh");
  EXPECT_EQ(FieldOf(Path("out.esp"), "WEAP", "fresh blade", "chopmax"), "9");
  const CRun info = Run({"info", "-q", "out.esp"});
  EXPECT_NE(info.Out.find("records      2 (header states 2)"), std::string::npos) << info.Out;
  // The new record is a complete weapon: it writes back as read.
  EXPECT_EQ(Run({"roundtrip", "-q", "out.esp"}).Status, 0);
}

TEST_F(EsmkitWrite, DeleteMarksTheRecordAfterItsIDAndUndoRestoresTheFile) {
  ASSERT_EQ(Run({"delete", "-q", "Morrowind.esm", "-t", "weap", "--id", "iron dagger", "-o", "gone.esm"}).Status, 0);
  EXPECT_TRUE(IsDeleted(Path("gone.esm"), "WEAP", "iron dagger"));
  EXPECT_FALSE(IsDeleted(Path("gone.esm"), "WEAP", "steel_longsword"));
  const CRun show = Run({"show", "-q", "gone.esm", "iron dagger"});
  EXPECT_NE(show.Out.find("    NAME     12  iron dagger\n    DELE      4  0\n    FNAM"), std::string::npos) << show.Out;
  ASSERT_EQ(Run({"delete", "-q", "gone.esm", "-t", "weap", "--id", "iron dagger", "--undo", "-o", "back.esm"}).Status,
            0);
  EXPECT_TRUE(ReadFileText(Path("back.esm")) == ReadFileText(Path("Morrowind.esm")));
}

// ---- the JSON form ----

TEST_F(EsmkitWrite, ImportAppliesEditedFieldsAndSubrecords) {
  nlohmann::json form = Export("Morrowind.esm");
  nlohmann::json* pDagger = nullptr;
  nlohmann::json* pSword = nullptr;
  for (auto& record : form["records"]) {
    if (record["id"] == "iron dagger") pDagger = &record;
    if (record["id"] == "steel_longsword") pSword = &record;
  }
  ASSERT_TRUE(pDagger != nullptr && pSword != nullptr);
  auto& daggerSubs = (*pDagger)["subrecords"];
  ASSERT_EQ(daggerSubs[1]["type"], "FNAM");
  // Both the field and the subrecord it comes from are edited: the field wins.
  (*pDagger)["fields"]["ChopMax"] = 30;
  daggerSubs[1]["text"] = "Sub Dagger";
  (*pDagger)["fields"]["Name"] = "Field Dagger";
  // Without its fields, an edited subrecord is taken as it is.
  pSword->erase("fields");
  (*pSword)["subrecords"][1]["text"] = "Sub Sword";
  (*pSword)["id"] = "renamed_sword";
  WriteFileBytes(Path("edited.json"), form.dump(1));

  const CRun run = Run({"import", "-q", "edited.json", "-o", "edited.esm"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(FieldOf(Path("edited.esm"), "WEAP", "iron dagger", "chopmax"), "30");
  EXPECT_EQ(FieldOf(Path("edited.esm"), "WEAP", "iron dagger", "name"), "Field Dagger");
  EXPECT_EQ(FieldOf(Path("edited.esm"), "WEAP", "renamed_sword", "name"), "Sub Sword");
  EXPECT_EQ(Run({"roundtrip", "-q", "edited.esm"}).Status, 0);
}

// The first record of the JSON form of a type that passes the test, null without one.
nlohmann::json* FindJsonRecord(nlohmann::json& form, const char* pType,
                               const std::function<bool(const nlohmann::json&)>& test) {
  for (auto& record : form["records"]) {
    if (record["type"] == pType && test(record)) return &record;
  }
  return nullptr;
}

// A subrecord entry of a record's JSON form by type, the n-th of that type.
nlohmann::json* FindJsonSub(nlohmann::json& record, const char* pType, int n = 0) {
  for (auto& sub : record["subrecords"]) {
    if (sub["type"] == pType && n-- == 0) return &sub;
  }
  return nullptr;
}

// The value at a record's path, read by the library from a written file.
std::string ValueOf(const std::string& path, const char* pType, const std::string& id, const char* pPath) {
  CEsmFile file;
  if (!file.Read(path.c_str())) return "<unreadable>";
  for (CEsmRecord* pRecord : file.GetRecords()) {
    if (!pRecord->IsType(MakeEsmType(pType)) || !pRecord->IsID(id.c_str())) continue;
    std::string text;
    return GetEsmRecordValue(pRecord, pPath, text) ? text : "<no value>";
  }
  return "<no record>";
}

TEST_F(EsmkitWrite, ImportSetsEditedNamedValuesAndNothingElse) {
  ASSERT_TRUE(WriteMasterShaped(Path("master.esm").c_str(), 0.003, 5));
  nlohmann::json form = Export("master.esm");
  ASSERT_EQ(form.at("version"), 2);
  // A skill raised, a reference moved, a flag added, a name given to an enumeration.
  nlohmann::json* pNpc = FindJsonRecord(form, "NPC_", [](const nlohmann::json& r) {
    for (const auto& sub : r["subrecords"]) {
      if (sub["type"] == "NPDT" && sub.contains("values") && sub["values"].contains("Skills.Alchemy")) return true;
    }
    return false;
  });
  nlohmann::json* pCell = FindJsonRecord(form, "CELL", [](const nlohmann::json& r) {
    return !r["subrecords"].empty() && std::any_of(r["subrecords"].begin(), r["subrecords"].end(),
                                                   [](const nlohmann::json& sub) { return sub["type"] == "FRMR"; });
  });
  nlohmann::json* pWeapon = FindJsonRecord(form, "WEAP", [](const nlohmann::json&) { return true; });
  ASSERT_TRUE(pNpc != nullptr && pCell != nullptr && pWeapon != nullptr);
  (*FindJsonSub(*pNpc, "NPDT"))["values"]["Skills.Alchemy"] = 50;
  // The first reference's DATA: the one after the first FRMR.
  auto& cellSubs = (*pCell)["subrecords"];
  size_t frmr = 0;
  while (cellSubs[frmr]["type"] != "FRMR") ++frmr;
  size_t data = frmr;
  while (cellSubs[data]["type"] != "DATA") ++data;
  cellSubs[data]["values"]["Position.Z"] = 1234.5;
  const int64_t reference = cellSubs[frmr]["long"];
  nlohmann::json& weapon = (*FindJsonSub(*pWeapon, "WPDT"))["values"];
  weapon["Flags"] = {"Silver"};
  weapon["Type"] = "Axe";
  weapon["ChopMax"] = 31;
  WriteFileBytes(Path("edited.json"), form.dump(1));

  const CRun run = Run({"import", "-q", "edited.json", "-o", "edited.esm"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ValueOf(Path("edited.esm"), "NPC_", (*pNpc)["id"], "NPDT.Skills.Alchemy"), "50");
  const std::string refPath = "ref[" + std::to_string(reference) + "].DATA.Position.Z";
  EXPECT_EQ(ValueOf(Path("edited.esm"), "CELL", (*pCell)["id"], refPath.c_str()), "1234.5");
  EXPECT_EQ(ValueOf(Path("edited.esm"), "WEAP", (*pWeapon)["id"], "WPDT.Flags"), "Silver");
  EXPECT_EQ(FieldOf(Path("edited.esm"), "WEAP", std::string((*pWeapon)["id"]).c_str(), "chopmax"), "31");
  // Every other byte stays: the edited file exports as the edited JSON.
  EXPECT_EQ(Export("edited.esm"), form);
}

TEST_F(EsmkitWrite, ImportRefusesNamedValuesTheBlockCannotHold) {
  const nlohmann::json form = Export("Morrowind.esm");
  int dagger = -1;
  for (size_t i = 0; i < form["records"].size(); ++i) {
    if (form["records"][i]["id"] == "iron dagger") dagger = static_cast<int>(i);
  }
  ASSERT_GE(dagger, 0);
  ASSERT_EQ(form["records"][dagger]["subrecords"][4]["type"], "WPDT");
  const std::string at = "record " + std::to_string(dagger + 1) + " (WEAP 'iron dagger'): subrecord 4 (WPDT): ";
  const std::string read = "record " + std::to_string(dagger + 1) + ": subrecord 4 (WPDT): ";
  const auto set = [&](const char* pPath, const nlohmann::json& value) {
    return [=](nlohmann::json& f) { f["records"][dagger]["subrecords"][4]["values"][pPath] = value; };
  };
  std::vector<std::string> many(100000, "Blessed");
  // clang-format off
  const std::pair<std::function<void(nlohmann::json&)>, std::string> cases[] = {
      {set("Sharpness", 1),                        at + "value 'Sharpness': the block has no value 'Sharpness'"},
      {set("ChopMax", 70000),                      at + "value 'ChopMax': '70000' does not fit the 1 bytes"},
      {set("ChopMax", -1.5),                       at + "value 'ChopMax': '-1.5' is not a whole number"},
      {set("Weight", "heavy"),                     at + "value 'Weight': 'heavy' is not a number"},
      {set("Weight", 1e300),                       at + "value 'Weight': '1e+300' is not a number"},
      {set("Type", "Sling"),                       at + "value 'Type': Type has no value named 'Sling'"},
      {set("Flags", {"Silver", "Blessed"}),        at + "value 'Flags': Flags has no flag 'Blessed'"},
      {set("Flags", many),                         at + "value 'Flags': Flags has no flag 'Blessed'"},
      {set("ChopMax", nlohmann::json::object()),   read + "value 'ChopMax' is not a number, true, false, a text"},
      {set("ChopMax", nullptr),                    read + "value 'ChopMax' is not a number, true, false, a text"},
      {set("Flags", {{"Silver"}}),                 read + "value 'Flags' is not a number, true, false, a text"},
      {set("@40", "00"),                           at + "value '@40': the block has no byte 40"},
      {[&](nlohmann::json& f) { f["records"][dagger]["subrecords"][4].erase("size"); },
                                                   read + "'values' needs the block's 'size'"},
      {[&](nlohmann::json& f) { f["records"][dagger]["subrecords"][4] = {{"type", "WPDT"}, {"texts", {"a", 1}}}; },
                                                   read + "'texts' is not an array of texts"},
      {[&](nlohmann::json& f) { f["records"][dagger]["subrecords"][4]["size"] = 1 << 30; },
                                                   read + "'values' needs the block's 'size'"},
      {[&](nlohmann::json& f) { f["records"][dagger]["subrecords"][0] = {{"type", "NAME"}, {"size", 4}, {"values", {{"X", 1}}}}; },
       "subrecord 0 (NAME) has no named values"},
  };
  // clang-format on
  for (const auto& [edit, message] : cases) {
    SCOPED_TRACE(message);
    nlohmann::json edited = form;
    edit(edited);
    WriteFileBytes(Path("bad.json"), edited.dump());
    const CRun run = Run({"import", "-q", "bad.json", "-o", "bad.esm"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(Path("bad.esm")));
  }
}

TEST_F(EsmkitWrite, ImportTakesArraysOfNumbersWholeAndRefusesBrokenOnes) {
  // A landscape's map heights: 81 signed bytes as one array.
  const auto form = [](const std::string& heights) {
    return R"({"records": [{"type": "LAND", "subrecords": [{"type": "INTV", "longs": [3, -4]},
             {"type": "WNAM", "size": 81, "values": {"MapHeights": )" +
           heights + "}}]}]}";
  };
  std::string heights = "[";
  for (int i = 0; i < 81; ++i) heights += (i > 0 ? ", " : "") + std::to_string(i % 7 == 0 ? -128 + i : i);
  heights += "]";
  WriteFileBytes(Path("land.json"), form(heights));
  const CRun run = Run({"import", "-q", "land.json", "-o", "land.esp"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json back = Export("land.esp");
  EXPECT_EQ(back["records"][0]["subrecords"][1]["values"]["MapHeights"], nlohmann::json::parse(heights));

  const std::string at = "record 0: subrecord 1 (WNAM): value 'MapHeights': ";
  std::string compact = heights;
  std::erase(compact, ' ');
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"[1, 2]",                 "MapHeights holds 81 numbers, not 2"},
      {"[1, 2-3" + heights.substr(heights.find(',')), at + "'2-3' is not a number"},
      {"[1 2" + heights.substr(heights.find(',')),    at + "'1 2' is not a number"},
      {"[01" + heights.substr(heights.find(',')),     at + "'01' is not a number"},
      {"[1,,2]",                 at + "'(nothing)' is not a number"},
      {"[300" + heights.substr(heights.find(',')),    "'300' does not fit the 1 byte of MapHeights[0]"},
      {"[[1]" + heights.substr(heights.find(',')),    "value 'MapHeights' is not a number, true, false, a text"},
      // The export's own form, without spaces.
      {"[01" + compact.substr(compact.find(',')),     at + "'01' is not a number"},
      {"[1,2-3" + compact.substr(compact.find(',')),  at + "'2-3' is not a number"},
      {"[-" + compact.substr(compact.find(',')),      at + "'-' is not a number"},
      {compact.substr(0, compact.size() - 1) + ",]",  at + "'(nothing)' is not a number"},
  };
  // clang-format on
  for (const auto& [array, message] : cases) {
    SCOPED_TRACE(array.substr(0, 20));
    WriteFileBytes(Path("bad.json"), form(array));
    const CRun bad = Run({"import", "-q", "bad.json", "-o", "bad.esp"});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find(message), std::string::npos) << bad.Err;
    EXPECT_FALSE(fs::exists(Path("bad.esp")));
  }
}

TEST_F(EsmkitWrite, ExportReadsAFileLargerThanItsWindowAndNamesAFaultByItsByte) {
  // A topic, then a record of 6 MB (wider than the window the export reads through,
  // which must grow and move), then the topic's response and more records: exported
  // and imported back to the same bytes.
  std::string big(6 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  std::string bytes = Header(6) + Record("DIAL", {Sub("NAME", std::string("rumors\0", 7)), Sub("DATA", "\0")}) +
                      Record("MISC", {Sub("NAME", std::string("big_misc\0", 9)), Sub("XXXX", big)});
  bytes += Record("INFO", {Sub("INAM", std::string("1\0", 2)), Sub("NAME", "A rumor.")});
  for (int i = 0; i < 3; ++i) {
    bytes += Record("MISC", {Sub("NAME", "misc_" + std::to_string(i) + std::string(1, '\0'))});
  }
  WriteFileBytes(Path("big.esp"), bytes);
  ExpectLossless(Path("big.esp"));
  // The response is read apart from its topic, in a run of records of its own: it
  // still names it.
  const nlohmann::json fields = Export("big.esp", {"--fields"});
  const nlohmann::json& response = fields.at("records").at(2);
  ASSERT_EQ(response.at("type"), "INFO");
  EXPECT_EQ(response.at("fields").at("Topic"), "rumors");

  // A file cut inside its last record, past the first window: the fault is named by
  // its byte in the whole file.
  const size_t last = bytes.rfind("MISC");
  WriteFileBytes(Path("cut.esp"), bytes.substr(0, bytes.size() - 3));
  const CRun cut = Run({"export", "-q", "cut.esp", "-o", "cut.json"});
  EXPECT_EQ(cut.Status, 1);
  EXPECT_NE(cut.Err.find("record 6 (MISC) at byte " + std::to_string(last)), std::string::npos) << cut.Err;
  EXPECT_NE(cut.Err.find("a file not read whole is not exported"), std::string::npos) << cut.Err;
  EXPECT_FALSE(fs::exists(Path("cut.json")));
  // To standard output, the records before the fault are written, in order, as a
  // whole JSON text.
  const CRun shown = Run({"export", "-q", "cut.esp"});
  EXPECT_EQ(shown.Status, 1);
  EXPECT_NE(shown.Err.find("record 6 (MISC) at byte " + std::to_string(last)), std::string::npos) << shown.Err;
  const nlohmann::json partial = nlohmann::json::parse(shown.Out);
  std::vector<std::string> types;
  for (const auto& record : partial.at("records")) types.push_back(record.at("type"));
  EXPECT_EQ(types, (std::vector<std::string>{"DIAL", "MISC", "INFO", "MISC", "MISC"}));
}

TEST_F(EsmkitWrite, ImportReadsLongArraysInTheExportsOwnFormAsAnyOther) {
  // Arrays written as the export writes them (no spaces) are read apart from the
  // parser: they must give what the same array with spaces gives, everywhere one
  // may stand, and faults after them must name their true place.
  const auto form = [](const std::string& heights, const std::string& before = "", const std::string& after = "") {
    return R"({"records": [{"type": "LAND", )" + before + R"("subrecords": [{"type": "INTV", "longs": [3, -4]},
             {"type": "WNAM", "size": 81, "values": {"MapHeights": )" +
           heights + "}}" + after + "]}]}";
  };
  std::vector<int> numbers;
  for (int i = 0; i < 81; ++i) numbers.push_back(i % 7 == 0 ? -128 + i : i * (i % 2 == 0 ? 1 : -1) % 128);
  const auto array = [&](const std::vector<int>& list, const char* pComma) {
    std::string text = "[";
    for (size_t i = 0; i < list.size(); ++i) text += (i > 0 ? pComma : "") + std::to_string(list[i]);
    return text + "]";
  };
  const std::string compact = array(numbers, ","), spaced = array(numbers, ", ");
  // Both read, to the same bytes.
  WriteFileBytes(Path("compact.json"), form(compact));
  WriteFileBytes(Path("spaced.json"), form(spaced));
  ASSERT_EQ(Run({"import", "-q", "compact.json", "-o", "compact.esp"}).Status, 0);
  ASSERT_EQ(Run({"import", "-q", "spaced.json", "-o", "spaced.esp"}).Status, 0);
  EXPECT_TRUE(ReadFileText(Path("compact.esp")) == ReadFileText(Path("spaced.esp")));
  EXPECT_EQ(Export("compact.esp")["records"][0]["subrecords"][1]["values"]["MapHeights"],
            nlohmann::json::parse(compact));

  // Refusals: the same report for both forms, the place aside.
  const auto reportOf = [&](const std::string& json) {
    WriteFileBytes(Path("bad.json"), json);
    const CRun run = Run({"import", "-q", "bad.json", "-o", "bad.esp"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_FALSE(fs::exists(Path("bad.esp")));
    const size_t place = run.Err.find(", column ");
    return place == std::string::npos ? run.Err : run.Err.substr(run.Err.find(':', place));
  };
  std::vector<int> wide = numbers, below = numbers, last = numbers, edge = numbers, shorter = numbers;
  std::vector<int> eight = numbers, nine = numbers;
  eight[3] = -12345678;  // the most digits read at once
  nine[4] = 123456789;
  wide[5] = 300;
  below[6] = -129;
  last[80] = 256;
  edge[0] = 2147483647;
  shorter.pop_back();
  const std::vector<int> twenty(20, 1);
  const struct {
    std::string Compact, Spaced, Expected;
  } cases[] = {
      {form(array(wide, ",")), form(array(wide, ", ")), "'300' does not fit the 1 byte of MapHeights[5]"},
      {form(array(below, ",")), form(array(below, ", ")), "'-129' does not fit the 1 byte of MapHeights[6]"},
      {form(array(last, ",")), form(array(last, ", ")), "'256' does not fit the 1 byte of MapHeights[80]"},
      {form(array(edge, ",")), form(array(edge, ", ")), "'2147483647' does not fit the 1 byte of MapHeights[0]"},
      {form(array(eight, ",")), form(array(eight, ", ")), "'-12345678' does not fit the 1 byte of MapHeights[3]"},
      {form(array(nine, ",")), form(array(nine, ", ")), "'123456789' does not fit the 1 byte of MapHeights[4]"},
      {form(array(shorter, ",")), form(array(shorter, ", ")), "MapHeights holds 81 numbers, not 80"},
      // Keys whose arrays are read element by element.
      {form(compact, "", R"(, {"type": "INTV", "longs": )" + array(twenty, ",") + "}"),
       form(compact, "", R"(, {"type": "INTV", "longs": )" + array(twenty, ", ") + "}"), "'longs' is not two numbers"},
      {form(compact, "", R"(, {"type": "NAME", "texts": )" + array(twenty, ",") + "}"),
       form(compact, "", R"(, {"type": "NAME", "texts": )" + array(twenty, ", ") + "}"),
       "'texts' is not an array of texts"},
      {form(compact, R"("fields": {"Name": )" + array(twenty, ",") + "}, "),
       form(compact, R"("fields": {"Name": )" + array(twenty, ", ") + "}, "), "expected a value"},
      {R"({"records": [{"type": "LAND", "subrecords": )" + array(twenty, ",") + "}]}",
       R"({"records": [{"type": "LAND", "subrecords": )" + array(twenty, ", ") + "}]}", "expected '{'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    const std::string report = reportOf(c.Compact);
    EXPECT_NE(report.find(c.Expected), std::string::npos) << report;
    EXPECT_EQ(report, reportOf(c.Spaced));
  }

  // Tokens the compact reading doubts (a lone minus, leading zeros, "-0", five and
  // more digits, past 16 bits) at every place around the edges of the 64 characters
  // it sorts at a time, in a list of 16-bit numbers: the same bytes or the same
  // report as with spaces.
  const auto textures = [](const std::string& list) {
    return R"({"records": [{"type": "LAND", "subrecords": [{"type": "INTV", "longs": [3, -4]},
             {"type": "VTEX", "size": 512, "values": {"Textures": )" +
           list + "}}]}]}";
  };
  const auto outcome = [&](const std::string& json) {
    WriteFileBytes(Path("edge.json"), json);
    const CRun run = Run({"import", "-q", "edge.json", "-o", "edge.esp"});
    const size_t place = run.Err.find(", column ");
    return std::to_string(run.Status) +
           (place == std::string::npos ? run.Err : run.Err.substr(run.Err.find(':', place))) +
           (fs::exists(Path("edge.esp")) ? ReadFileText(Path("edge.esp")) : std::string());
  };
  for (const char* pToken :
       {"-", "-0", "00", "01", "-01", "12345", "-1234", "65535", "65536", "123456789", "99999999"}) {
    for (const size_t at : {31, 32}) {
      for (const char* pLead : {"1", "10"}) {
        SCOPED_TRACE(std::string(pToken) + " at " + std::to_string(at) + " after " + pLead);
        // Two characters a token: the odd one starts 62 to 65 characters in, across
        // the edge at 64.
        std::string compact = std::string("[") + pLead, spaced = compact;
        for (size_t i = 1; i < 256; ++i) {
          const std::string token = i == at ? pToken : "1";
          compact += "," + token;
          spaced += ", " + token;
        }
        EXPECT_EQ(outcome(textures(compact + "]")), outcome(textures(spaced + "]")));
      }
    }
  }

  // A fault after a long array is placed where it stands.
  const std::string broken = form(compact, "", ", {\"type\": }");
  WriteFileBytes(Path("bad.json"), broken);
  const CRun run = Run({"import", "-q", "bad.json", "-o", "bad.esp"});
  EXPECT_EQ(run.Status, 1);
  const size_t lineStart = broken.rfind('\n') + 1;
  const size_t column = broken.find('}', broken.rfind("\"type\": ")) - lineStart + 1;
  EXPECT_NE(run.Err.find("line 2, column " + std::to_string(column)), std::string::npos) << run.Err;
}

TEST_F(EsmkitWrite, ImportReadsTheFirstFormOfTheJson) {
  // Data blocks as base64 and every record with its fields, as the first version wrote.
  const std::string wpdt = "AADAPwoAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAAAA=";
  const std::string json = R"({"encoding": "win1252", "format": "esmkit", "version": 1, "records": [
{"type": "WEAP", "id": "old_dagger", "flags": 0, "fields": {"Name": "Old Dagger", "Weight": "1.50", "ChopMax": "20"},
 "subrecords": [{"type": "NAME", "text": "old_dagger"}, {"type": "FNAM", "text": "Old Dagger"},
  {"type": "WPDT", "base64": ")" +
                           wpdt + R"("}]}]})";
  WriteFileBytes(Path("old.json"), json);
  const CRun run = Run({"import", "-q", "old.json", "-o", "old.esp"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The field edited in the JSON is set over its block.
  EXPECT_EQ(FieldOf(Path("old.esp"), "WEAP", "old_dagger", "chopmax"), "20");
  EXPECT_EQ(FieldOf(Path("old.esp"), "WEAP", "old_dagger", "weight"), "1.50");
  const nlohmann::json back = Export("old.esp");
  EXPECT_EQ(JsonRecord(back, "old_dagger")["subrecords"][2]["values"]["ChopMax"], 20);
}

TEST_F(EsmkitWrite, ImportReadsTheSameRecordsWhateverTheLayoutAndEscapes) {
  nlohmann::json form = Export("Morrowind.esm");
  nlohmann::json* pSword = nullptr;
  for (auto& record : form["records"]) {
    if (record["id"] == "steel_longsword") pSword = &record;
  }
  ASSERT_TRUE(pSword != nullptr);
  // Quotes, backslashes and closing brackets inside a string, seven characters of JSON
  // a turn: seven and 64 share no factor, so an escape falls on every place of the
  // reader's 64-character blocks, the last one among them. A quote taken for the end
  // of the string would close the record early.
  std::string name;
  for (int i = 0; i < 64; ++i) name += "x\"}}\\";
  pSword->erase("fields");
  (*pSword)["subrecords"][1]["text"] = name;
  // clang-format off
  const std::pair<const char*, std::string> layouts[] = {
      {"no white space", form.dump()},
      {"indented", form.dump(3)},
      {"every key and text escaped where it is not ASCII", form.dump(1, ' ', true)},
      {"a key of the top object escaped", "{\"enc\\u006fding\"" + form.dump().substr(11)},
  };
  // clang-format on
  ASSERT_EQ(form.dump().substr(0, 11), "{\"encoding\"");
  std::string first;
  for (const auto& [pName, text] : layouts) {
    SCOPED_TRACE(pName);
    WriteFileBytes(Path("layout.json"), text);
    const CRun run = Run({"import", "-q", "layout.json", "-o", "layout.esm"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string bytes = ReadFileText(Path("layout.esm"));
    if (first.empty()) first = bytes;
    EXPECT_TRUE(bytes == first) << "the layout changed the records";
  }
  const nlohmann::json back = Export("layout.esm");
  EXPECT_EQ(JsonRecord(back, "steel_longsword")["subrecords"][1], (*pSword)["subrecords"][1]);
}

TEST_F(EsmkitWrite, ImportRefusesBadInputAndWritesNothing) {
  const nlohmann::json form = Export("Morrowind.esm");
  int dagger = -1;
  for (size_t i = 0; i < form["records"].size(); ++i) {
    if (form["records"][i]["id"] == "iron dagger") dagger = static_cast<int>(i);
  }
  ASSERT_GE(dagger, 0);
  const std::string at = "record " + std::to_string(dagger + 1) + " (WEAP 'iron dagger'): ";
  struct Case {
    const char* pName;
    std::function<void(nlohmann::json&)> Edit;
    std::string Message;
  };
  // clang-format off
  const Case cases[] = {
      {"a field that rejects its value", [&](nlohmann::json& f) { f["records"][dagger]["fields"]["ChopMax"] = 300; },
       at + "field 'ChopMax' does not take '300'"},
      {"an unknown field", [&](nlohmann::json& f) { f["records"][dagger]["fields"]["Sharpness"] = 1; },
       at + "unknown field 'Sharpness'"},
      {"a block of the wrong size",
       [&](nlohmann::json& f) {
         f["records"][dagger]["subrecords"][4] = {{"type", "WPDT"}, {"hex", "00 01"}};
       },
       at + "subrecord 4 (WPDT) has 2 bytes where its layout has 32"},
      {"an unknown type", [&](nlohmann::json& f) { f["records"][dagger]["type"] = "WEPN"; },
       "record " + std::to_string(dagger + 1) + ": unknown record type 'WEPN'"},
      {"a text the code page lacks",
       [&](nlohmann::json& f) { f["records"][dagger]["subrecords"][1]["text"] = "\xe6\x97\xa5"; },
       "subrecord 1 (FNAM): the text has characters that win1252 lacks"},
      {"bad base64",
       [&](nlohmann::json& f) {
         f["records"][dagger]["subrecords"][4] = {{"type", "WPDT"}, {"base64", "A"}};
       },
       "subrecord 4 (WPDT): 'base64' is not base64"},
      {"a size the block does not have", [&](nlohmann::json& f) { f["records"][dagger]["subrecords"][0]["size"] = 3; },
       "subrecord 0 (NAME): a block of 12 bytes cannot have the size 3"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pName);
    nlohmann::json edited = form;
    c.Edit(edited);
    WriteFileBytes(Path("bad.json"), edited.dump());
    const CRun run = Run({"import", "-q", "bad.json", "-o", "bad.esm"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    // Neither the output nor the file it was being written to is left.
    for (const auto& entry : fs::directory_iterator(m_Dir)) {
      EXPECT_NE(entry.path().filename().string().rfind("bad.esm", 0), 0u) << entry.path();
    }
  }

  // Faults in the JSON itself are named where they stand, in the top object as in a record.
  // clang-format off
  const std::pair<const char*, const char*> broken[] = {
      {"{\"records\": [\n{\"type\": \"WEAP\",, }]}", "at line 2, column 17"},
      {"{\"version\": 1\n \"records\": []}", "at line 2, column 2: expected '}'"},
      {"{\"records\": []} x", "at line 1, column 17: more text after the JSON object"},
      // A string that never ends: the record it is in.
      {"{\"records\": [{\"type\": \"WEAP\", \"id\": \"a\\\"}]\n}", "at line 1, column 14"},
  };
  // clang-format on
  for (const auto& [pText, pWhere] : broken) {
    SCOPED_TRACE(pText);
    WriteFileBytes(Path("broken.json"), pText);
    const CRun run = Run({"import", "-q", "broken.json", "-o", "bad.esm"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(std::string("not the JSON form ") + pWhere), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(Path("bad.esm")));
  }

  // A million arrays each the value of a member inside the one before, in one record:
  // each is looked at once, not read on to the first ']' behind it (which would take
  // hours), and the record is refused.
  std::string nested = R"({"records": [{"type": "MISC", "subrecords": [{"type": "DATA", "size": 1, "values": {"a": )";
  for (int i = 0; i < 1000000; ++i) nested += "{\"k\":[";
  nested += "1" + std::string(1000000, ']') + "}}]}]}";
  WriteFileBytes(Path("nested.json"), nested);
  const CRun deep = Run({"import", "-q", "nested.json", "-o", "bad.esm"});
  EXPECT_EQ(deep.Status, 1) << deep.Err;
  EXPECT_FALSE(fs::exists(Path("bad.esm")));
}

// A JSON longer than what the reader holds at once: a record larger than that, records
// after it, a fault after them named at its line, and the same text through a pipe.
TEST_F(EsmkitWrite, ImportReadsALongJsonAsItComes) {
  nlohmann::json form = Export("Morrowind.esm");
  nlohmann::json& records = form["records"];
  size_t dagger = 0;
  while (dagger < records.size() && records[dagger]["id"] != "iron dagger") ++dagger;
  ASSERT_LT(dagger, records.size());
  // A block of 3 MB of bytes that are no text: its base64 alone is twice the window.
  std::string block(size_t{3} << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 251);
  static const char s_Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (size_t i = 0; i < block.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(block[i])) << 16 |
                       static_cast<uint32_t>(static_cast<uint8_t>(block[i + 1])) << 8 |
                       static_cast<uint8_t>(block[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) encoded += s_Base64[(v >> shift) & 63];
  }
  records[dagger]["subrecords"].push_back({{"type", "XTRA"}, {"base64", encoded}});
  std::string text = form.dump(1);
  WriteFileBytes(Path("long.json"), text);
  const CRun run = Run({"import", "-q", "long.json", "-o", "long.esm"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The block comes back whole, in the record it was given to.
  const std::string written = ReadFileText(Path("long.esm"));
  const size_t at = written.find("XTRA");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(written.substr(at + 8, block.size()), block);
  const CRun shown = Run({"show", "-q", "long.esm", "iron dagger"});
  EXPECT_EQ(shown.Status, 0) << shown.Err;

  // Standard input is read the same way.
  const std::string piped =
      "cd '" + m_Dir.string() + "' && cat long.json | '" + ESMKIT_PATH + "' import -q - -o piped.esm 2>/dev/null";
  ASSERT_EQ(std::system(piped.c_str()), 0);
  EXPECT_TRUE(ReadFileText(Path("piped.esm")) == written);

  // A fault after the window moved on is still named at its line and column.
  const size_t end = text.rfind(']');
  ASSERT_NE(end, std::string::npos);
  text.insert(end, ",\n{\"type\": \"WEAP\",, }");
  const size_t line =
      static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(end) + 2, '\n')) + 1;
  WriteFileBytes(Path("broken.json"), text);
  const CRun broken = Run({"import", "-q", "broken.json", "-o", "broken.esm"});
  EXPECT_EQ(broken.Status, 1);
  EXPECT_NE(broken.Err.find("not the JSON form at line " + std::to_string(line) + ", column 17"), std::string::npos)
      << broken.Err;
  EXPECT_FALSE(fs::exists(Path("broken.esm")));
}
