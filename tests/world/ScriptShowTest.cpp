// A script's local variables split by type with the counts of its header, and a
// response's conditions in words with the value after them: built lists and
// conditions, malformed ones refused, and the scripts and responses of the corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "esm/world/EsmInfo.h"
#include "esm/world/EsmScript.h"
#include "items/ItemTestKit.h"

using namespace itemkit;
using esmbytes::Str;

namespace {
Bytes Header(int32_t shorts, int32_t longs, int32_t floats) {
  return Sub("SCHD", Cat({Padded("counter", 32), I32(shorts), I32(longs), I32(floats), I32(0), I32(0)}));
}

// "short: a, b" lines, as show prints them; "!" when the list is refused.
std::string VariableText(const CEsmScript& script) {
  std::vector<CEsmScriptVariable> variables;
  if (!script.GetScriptVariables(variables)) return variables.empty() ? "!" : "! with names";
  std::string text;
  for (const CEsmScriptVariable& variable : variables) {
    if (!text.empty()) text += ", ";
    text += std::string(GetEsmScriptVariableTypeName(variable.Type)) + " " + std::string(variable.Name);
  }
  return text;
}

Bytes Condition(char kind, const char* pCode, char op, const std::string& name = "") {
  return Cat({{'0', static_cast<uint8_t>(kind), static_cast<uint8_t>(pCode[0]), static_cast<uint8_t>(pCode[1]),
               static_cast<uint8_t>(op)},
              Str(name)});
}

Bytes Info(std::initializer_list<Bytes> conditions) {
  std::vector<Bytes> subs = {Sub("INAM", Text("1")), Sub("PNAM", Text("")), Sub("NNAM", Text(""))};
  subs.insert(subs.end(), conditions.begin(), conditions.end());
  Bytes body;
  for (const Bytes& sub : subs) body = Cat({body, sub});
  return Cat({Str("INFO"), I32(static_cast<int32_t>(body.size())), I32(0), I32(0), body});
}

// Each condition of the response described, "!" for one that is not.
std::vector<std::string> Described(const CEsmInfo& info) {
  std::vector<std::string> lines;
  std::string text;
  for (const CEsmSubRecord* pSub : info.GetSubRecords()) {
    if (!pSub->IsType(MakeEsmType("SCVR"))) continue;
    const bool described = info.DescribeCondition(pSub, text);
    lines.push_back(described ? text : "!" + text);
  }
  return lines;
}

std::filesystem::path CorpusFile(const char* pName) {
  return std::filesystem::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus" / pName;
}
}  // namespace

TEST(ScriptVariables, TheListSplitsByTheHeaderCountsOrIsRefused) {
  const Bytes list = Cat({Text("a"), Text("bb"), Text("c"), Text("dd")});
  const struct {
    const char* pLabel;
    Bytes Script;
    const char* pText;
    // clang-format off
  } cases[] = {
      {"one of each and a float", Rec("SCPT", {Header(1, 1, 2), Sub("SCVR", list)}), "short a, long bb, float c, float dd"},
      {"floats only",            Rec("SCPT", {Header(0, 0, 4), Sub("SCVR", list)}), "float a, float bb, float c, float dd"},
      {"no variables, no list",  Rec("SCPT", {Header(0, 0, 0)}),                      ""},
      {"fewer names",            Rec("SCPT", {Header(2, 2, 1), Sub("SCVR", list)}), "!"},
      {"more names",             Rec("SCPT", {Header(1, 1, 1), Sub("SCVR", list)}), "!"},
      {"counts, no list",        Rec("SCPT", {Header(1, 0, 0)}),                      "!"},
      {"last name unended",      Rec("SCPT", {Header(2, 0, 0), Sub("SCVR", Cat({Text("a"), Str("b")}))}), "!"},
      {"an empty name",          Rec("SCPT", {Header(3, 0, 0), Sub("SCVR", Cat({Text("a"), Text(""), Text("b")}))}), "!"},
      {"a lying count",          Rec("SCPT", {Header(-1, 0, 0), Sub("SCVR", list)}), "!"},
      {"a short header",         Rec("SCPT", {Sub("SCHD", Padded("counter", 40)), Sub("SCVR", list)}), "!"},
      {"no header",              Rec("SCPT", {Sub("SCVR", list)}),                  "!"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pLabel);
    Loaded<CEsmScript> loaded = LoadOne<CEsmScript>(c.Script);
    ASSERT_NE(loaded.Record, nullptr);
    EXPECT_EQ(VariableText(*loaded.Record), c.pText);
  }
}

TEST(InfoConditionWords, EachKindReadsWithItsValueAndMalformedOnesAreRefused) {
  const Bytes none;
  const struct {
    Bytes Condition;
    Bytes Value;  // the subrecord after the condition
    const char* pText;
    // clang-format off
  } cases[] = {
      {Condition('1', "06", '3'),               Sub("INTV", I32(10)),    R"(Function "PC Level" >= 10)"},
      {Condition('3', "sX", '0', "done"),       Sub("INTV", I32(1)),     R"(Local "done" == 1)"},
      {Condition('7', "XX", '0', "fargoth"),    Sub("INTV", I32(0)),     R"(Not ID "fargoth" == 0)"},
      {Condition('4', "JX", '3', "MS_Fargoth"), Sub("INTV", I32(50)),    R"(Journal "MS_Fargoth" >= 50)"},
      {Condition('5', "IX", '4', "gold_001"),   Sub("INTV", I32(100)),   R"(Item "gold_001" < 100)"},
      {Condition('2', "fX", '1', "timescale"),  Sub("FLTV", F32(0.25f)), R"(Global "timescale" != 0.25)"},
      {Condition('C', "lX", '5', "count"),      Sub("INTV", I32(-3)),    R"(Not Local "count" <= -3)"},
      {Condition('B', "LX", '2', "Vivec"),      Sub("INTV", I32(0)),     R"(Not Cell "Vivec" > 0)"},
      // shorter than the fixed bytes; an unknown kind, operator or function; a
      // function code that names a thing; no name; a value that is no INTV or FLTV
      {{'0', '1', '0'},                         Sub("INTV", I32(1)),     "!"},
      {Condition('D', "XX", '0', "x"),          Sub("INTV", I32(1)),     "!"},
      {Condition('1', "06", '6'),               Sub("INTV", I32(1)),     "!"},
      {Condition('1', "99", '0'),               Sub("INTV", I32(1)),     "!"},
      {Condition('1', "JX", '0'),               Sub("INTV", I32(1)),     "!"},
      {Condition('6', "DX", '0'),               Sub("INTV", I32(1)),     "!"},
      {Condition('1', "06", '0'),               Sub("NAME", Str("Hi")),  "!"},
      {Condition('5', "IX", '0', "gold_001"),   none,                    "!"},  // the last: no value
  };
  // clang-format on
  Bytes subs;
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    subs = Cat({subs, Sub("SCVR", c.Condition), c.Value});
    expected.emplace_back(c.pText);
  }
  Loaded<CEsmInfo> loaded = LoadOne<CEsmInfo>(Info({subs}));
  ASSERT_NE(loaded.Record, nullptr);
  EXPECT_EQ(Described(*loaded.Record), expected);
  // A subrecord that is no condition of the response is not described.
  std::string text = "kept?";
  EXPECT_FALSE(loaded.Record->DescribeCondition(loaded.Record->GetSubRecord(0), text));
  EXPECT_EQ(text, "");
}

// The corpus: every script's list splits by its counts (the files agree with their
// headers), every condition reads in words, and the sample plugin's script and
// responses read as their sources say.
TEST(ScriptVariables, CorpusScriptsAndConditionsRead) {
  const std::filesystem::path dir = CorpusFile("");
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  int32_t scripts = 0;
  int32_t conditions = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".esp" && extension != ".esm") continue;
    CEsmFile file;
    ASSERT_TRUE(file.Read(entry.path().string().c_str())) << entry.path();
    for (const CEsmRecord* pRecord : file.GetRecords()) {
      if (const auto* pInfo = dynamic_cast<const CEsmInfo*>(pRecord)) {
        const std::vector<std::string> lines = Described(*pInfo);
        for (const std::string& line : lines) EXPECT_NE(line[0], '!') << pInfo->GetID() << line;
        conditions += static_cast<int32_t>(lines.size());
      }
      const auto* pScript = dynamic_cast<const CEsmScript*>(pRecord);
      if (pScript == nullptr) continue;
      std::vector<CEsmScriptVariable> variables;
      EXPECT_TRUE(pScript->GetScriptVariables(variables)) << entry.path() << " " << pScript->GetID();
      ++scripts;
    }
  }
  EXPECT_GT(scripts, 100);
  EXPECT_GT(conditions, 100);

  CEsmFile sample;
  ASSERT_TRUE(sample.Read(CorpusFile("all_types.esp").string().c_str()));
  for (const CEsmRecord* pRecord : sample.GetRecords()) {
    const std::string id = pRecord->GetID();
    if (id == "test_script") {
      EXPECT_EQ(VariableText(*dynamic_cast<const CEsmScript*>(pRecord)),
                "short test_short, long test_long, float test_float");
    } else if (id == "3451272801297428534") {
      EXPECT_EQ(Described(*dynamic_cast<const CEsmInfo*>(pRecord)),
                (std::vector<std::string>{R"(Global "test_global_l" == 2)", R"(Local "test_long" == 3)"}));
    }
  }
}
