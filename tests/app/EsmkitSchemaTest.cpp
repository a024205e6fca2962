// Every export fits the JSON Schema of the JSON form (docs/esmkit-json.schema.json),
// checked by a validator made for the job: Python's jsonschema (Debian
// python3-jsonschema), skipped when the machine has none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EsmkitRun.h"
#include "MasterWriter.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
// The probe in HaveValidator and the run in Validate share this absolute path, so a jsonschema
// module found by the one is there for the other, whatever python3 comes first on PATH.
const char* const PYTHON = "/usr/bin/python3";

// Runs the validator over the files; its exit status, and its report in `report`.
int Validate(const fs::path& dir, const std::vector<std::string>& files, std::string& report) {
  std::string command = QuoteForShell(PYTHON) + " " + QuoteForShell(ESM_SOURCE_DIR "/tests/app/validate_json_form.py") +
                        " " + QuoteForShell(ESM_SOURCE_DIR "/docs/esmkit-json.schema.json");
  for (const std::string& file : files) command += " " + QuoteForShell((dir / file).string());
  // Only stderr becomes the report. The shell truncates report.txt on each run, so a second call
  // never reads faults left by the first.
  command += " 2>" + QuoteForShell((dir / "report.txt").string());
  const int status = std::system(command.c_str());
  report = ReadFileText((dir / "report.txt").string());
  // std::system gives a wait status, not an exit code, so it has to be decoded. The -1 for an
  // abnormal end equals neither 0 nor 1, the two results the test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing interpreter and a missing module both end the shell command with a non-zero status, so
// either one leads to the skip.
bool HaveValidator() {
  const std::string command = QuoteForShell(PYTHON) + " -c 'import jsonschema' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}
}  // namespace

TEST(EsmkitSchema, ExportsOfTheCorpusAndAGeneratedMasterFitTheSchema) {
  if (!HaveValidator()) GTEST_SKIP() << "no " << PYTHON << " with jsonschema (Debian: python3-jsonschema)";
  const fs::path dir = fs::path(TempPath("esmkit_schema"));
  fs::create_directories(dir);
  std::vector<std::string> exports;
  // A failed ASSERT leaves only this lambda, not the test. The failure is recorded, the name is
  // not added to `exports`, and the remaining files are still exported.
  const auto exportFile = [&](const fs::path& file) {
    // The old extension stays in the name, so a.esm and a.esp give a.esm.json and a.esp.json and
    // do not overwrite each other.
    const std::string json = file.filename().string() + ".json";
    const CKitRun run = RunEsmkit(dir, {"export", "-q", file.string(), "-o", json});
    ASSERT_EQ(run.Status, 0) << file << ": " << run.Err;
    exports.push_back(json);
  };
  ASSERT_TRUE(WriteMasterShaped((dir / "master.esm").string().c_str(), 0.003, 5));
  exportFile(dir / "master.esm");
  const fs::path corpus = fs::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (fs::is_directory(corpus)) {
    for (const auto& entry : fs::directory_iterator(corpus)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".esm" || ext == ".esp") exportFile(entry.path());
    }
  }
  // With its fields too.
  ASSERT_EQ(RunEsmkit(dir, {"export", "-q", "master.esm", "--fields", "-o", "fields.json"}).Status, 0);
  // Its own name keeps it apart from master.esm.json, so the same master is validated both with
  // and without --fields.
  exports.push_back("fields.json");
  std::string report;
  EXPECT_EQ(Validate(dir, exports, report), 0) << report;

  // The schema is no empty promise: entries the import refuses do not fit it.
  WriteFileBytes((dir / "bad.json").string(),
                 R"({"records": [{"type": "WEAP", "subrecords": [
                      {"type": "NAME", "text": "a", "base64": "AA=="},
                      {"type": "WPDT", "values": {"Weight": 1}},
                      {"type": "WPDT", "size": 4, "values": {"Flags": [["Silver"]]}},
                      {"type": "WEAPON", "long": 1}]}],
                     "extra": 1})");
  // Exactly 1, not just non-zero: a shell that cannot start the interpreter gives 127, which must
  // not pass for a refusal.
  EXPECT_EQ(Validate(dir, {"bad.json"}, report), 1);
  // The colon ends a path, so "/records/0/subrecords/1:" cannot be satisfied by a fault reported
  // deeper inside that subrecord.
  for (const char* pFault : {"/records/0/subrecords/0:", "/records/0/subrecords/1:",
                             "/records/0/subrecords/2/values/Flags:", "/records/0/subrecords/3/type:", "extra"}) {
    EXPECT_NE(report.find(pFault), std::string::npos) << pFault << "\n" << report;
  }
}
