// esmkit show on scripts and responses: a script's variables by type and each
// condition in words, a list or condition that cannot be read shown as bytes, and
// both as they are with --raw.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "EsmkitRun.h"
#include "core/EsmTestBytes.h"

using namespace esmbytes;

namespace {
Bytes Script(const char* pName, int32_t shorts, int32_t longs, int32_t floats, const Bytes& list) {
  return Record("SCPT", 0,
                {Sub("SCHD", Cat(Fixed(pName, 32), Le32(shorts), Le32(longs), Le32(floats), Le32(0),
                                 Le32(static_cast<int32_t>(list.size())))),
                 Sub("SCVR", list)});
}

Bytes Info(const char* pID, const Bytes& condition, const Bytes& value) {
  return Record("INFO", 0,
                {Sub("INAM", Z(pID)), Sub("PNAM", Z("")), Sub("NNAM", Z("")), Sub("SCVR", condition), value});
}

// Whether show prints the lines, with what it printed when it does not.
::testing::AssertionResult Shows(const std::filesystem::path& dir, const std::string& file, const char* pID,
                                 const std::string& lines, bool raw = false) {
  const CKitRun run = raw ? RunEsmkit(dir, {"show", "--raw", file, pID}) : RunEsmkit(dir, {"show", file, pID});
  if (run.Status == 0 && run.Out.find(lines) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << run.Status << ", printed:\n" << run.Out << run.Err;
}
}  // namespace

TEST(KitShowScript, VariablesByTypeAndConditionsInWordsElseBytes) {
  const std::filesystem::path dir = TempPath("kitshowscript");
  std::filesystem::create_directories(dir);
  const std::string file = WriteTemp(
      "kitshowscript/scripts.esp",
      Cat(Script("counter", 2, 0, 1, Cat(Z("a"), Z("b"), Z("speed"))),
          Script("broken", 1, 1, 0, Cat(Z("a"), Z("b"), Z("c"))), Info("1", Str("01063"), Sub("INTV", Le32(12))),
          Info("2", Str("14JX3MS_Fargoth"), Sub("INTV", Le32(50))), Info("3", Str("0"), Sub("INTV", Le32(5))),
          Info("4", Str("07XX0fargoth"), Sub("NAME", Str("Hello")))));

  EXPECT_TRUE(Shows(dir, file, "counter",
                    "    SCVR     10  short: a, b\n"
                    "                 float: speed\n"));
  EXPECT_TRUE(Shows(dir, file, "1",
                    "    SCVR      5  Function \"PC Level\" >= 12\n"
                    "    INTV      4  0c 00 00 00\n"));
  EXPECT_TRUE(Shows(dir, file, "2", "    SCVR     15  Journal \"MS_Fargoth\" >= 50\n"));
  // Three names for two counted variables, a condition of one byte, a condition
  // without its value: their bytes.
  EXPECT_TRUE(Shows(dir, file, "broken", "    SCVR      6  61 00 62 00 63 00\n"));
  EXPECT_TRUE(Shows(dir, file, "3", "    SCVR      1  30\n"));
  EXPECT_TRUE(Shows(dir, file, "4", "    SCVR     12  30 37 58 58 30 66 61 72 67 6f 74 68\n"));
  // --raw shows the blocks as they are.
  EXPECT_TRUE(Shows(dir, file, "counter", "    SCVR     10  61 00 62 00 73 70 65 65 64 00\n", true));
  EXPECT_TRUE(Shows(dir, file, "1", "    SCVR      5  01063\n", true));
}

TEST(KitShowScript, SamplePluginScriptAndResponse) {
  const std::filesystem::path sample =
      std::filesystem::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus" / "all_types.esp";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample plugin at " << sample;
  const std::filesystem::path dir = TempPath("kitshowscript");
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(Shows(dir, sample.string(), "test_script",
                    "    SCVR     32  short: test_short\n"
                    "                 long: test_long\n"
                    "                 float: test_float\n"
                    "    SCDT      4  5f 11 01 01\n"));
  EXPECT_TRUE(Shows(dir, sample.string(), "3451272801297428534",
                    "    SCVR     18  Global \"test_global_l\" == 2\n"
                    "    INTV      4  02 00 00 00\n"
                    "    SCVR     14  Local \"test_long\" == 3\n"));
}
