// esmkit conflicts and clean over a small load order laid out byte by byte: a master
// and plugins that change the same records, copy them unchanged, pad their texts,
// move a reference or delete a copy. Each case is planted, so the report must name
// exactly these.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "EsmkitRun.h"
#include "MasterWriter.h"
#include "core/EsmTestBytes.h"

namespace fs = std::filesystem;
using namespace esmbytes;

namespace {
Bytes Weapon(const std::string& name, int32_t value) {
  Bytes data = Cat(F32(1.5f), Le32(value), Le16(0), Le16(100), F32(1.0f), F32(1.0f), Le16(50));
  data.resize(32, 0);
  return Record("WEAP", 0, {Sub("NAME", Z("dagger")), Sub("FNAM", Z(name)), Sub("WPDT", data)});
}

Bytes Misc(const Bytes& name, int32_t flags = 0) {
  return Record("MISC", flags, {Sub("NAME", name), Sub("MCDT", Cat(F32(0.5f), Le32(1), Le32(0)))});
}

Bytes Setting() { return Record("GMST", 0, {Sub("NAME", Z("sGreeting")), Sub("STRV", Str("Hello"))}); }

// A placed reference: its number (master in the high byte), object and position.
Bytes Ref(uint32_t frmr, const char* pObject, float x) {
  return Cat(Sub("FRMR", Le32(static_cast<int32_t>(frmr))), Sub("NAME", Z(pObject)),
             Sub("DATA", Cat(F32(x), F32(2), F32(3), Zeros(12))));
}

Bytes Inn(std::initializer_list<Bytes> refs, const Bytes& before = {}) {
  Bytes body = Cat(Sub("NAME", Z("Inn")), Sub("DATA", Cat(Le32(1), Le32(0), Le32(0))), before);
  for (const Bytes& ref : refs) Append(body, ref);
  return Cat(Type("CELL"), Le32(static_cast<int32_t>(body.size())), Le32(0), Le32(0), body);
}

Bytes Exterior(int32_t x, int32_t y, const char* pRegion) {
  return Record("CELL", 0, {Sub("NAME", Z("")), Sub("DATA", Cat(Le32(0), Le32(x), Le32(y))), Sub("RGNN", Z(pRegion))});
}

class EsmkitConflicts : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    m_Dir = fs::path(TempPath("esmkit_conflicts")) / pInfo->name();
    fs::remove_all(m_Dir);
    fs::create_directories(m_Dir);
    // The master: a weapon, a coin, a setting, an inn with two references and an
    // exterior cell.
    Write("Base.esm", Cat(FileHeader(true, {}, 5), Weapon("Dagger", 10), Misc(Z("coin")), Setting(),
                          Inn({Ref(1, "chair", 1), Ref(2, "table", 5)}), Exterior(3, -2, "Ascadian Isles")));
    // a.esp: a new value for the dagger, an exact copy of the coin, of the setting and
    // of the inn's first reference, the second moved, and a record new to the load order.
    Write("a.esp", Cat(FileHeader(false, {"Base.esm"}, 5), Weapon("Dagger", 25), Misc(Z("coin")), Setting(),
                       Inn({Ref(0x01000001, "chair", 1), Ref(0x01000002, "table", 9)}), Misc(Z("a_new"))));
    // b.esp: a new name for the dagger, the coin with its name padded (the same to the
    // game), the new record again, and the exterior cell in another region.
    Write("b.esp", Cat(FileHeader(false, {"Base.esm"}, 4), Weapon("Sharp Dagger", 10), Misc(Cat(Str("coin"), Zeros(3))),
                       Misc(Z("a_new"), 0), Exterior(3, -2, "Bitter Coast")));
    // c.esp: a deleted copy of the coin, and the inn whose first reference moved away.
    Write("c.esp",
          Cat(FileHeader(false, {"Base.esm"}, 2),
              Record("MISC", 0,
                     {Sub("NAME", Z("coin")), Sub("DELE", Le32(0)), Sub("MCDT", Cat(F32(0.5f), Le32(1), Le32(0)))}),
              Inn({Ref(0x01000001, "chair", 1)},
                  Cat(Sub("MVRF", Le32(0x01000001)), Sub("CNDT", Cat(Le32(3), Le32(-2)))))));
  }

  void Write(const char* pName, const Bytes& bytes) const { WriteFileBytes((m_Dir / pName).string(), bytes); }
  CKitRun Run(const std::vector<std::string>& arguments) const { return RunEsmkit(m_Dir, arguments); }

  fs::path m_Dir;
};
}  // namespace

TEST_F(EsmkitConflicts, NamesWhatTwoPluginsFightOverValueByValue) {
  const CKitRun run = Run({"conflicts", "-q", "Base.esm", "a.esp", "b.esp", "--format", "json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json report = nlohmann::json::parse(run.Out);
  std::map<std::string, nlohmann::json> byID;
  for (const nlohmann::json& entry : report)
    byID[entry["type"].get<std::string>() + " " + entry["id"].get<std::string>()] = entry;
  // The dagger, the coin and the new record; the exterior cell only b changes.
  ASSERT_EQ(byID.size(), 3u) << run.Out;
  const nlohmann::json& dagger = byID.at("WEAP 'dagger'");
  EXPECT_EQ(dagger["winner"], "b.esp");
  EXPECT_EQ(dagger["base"], "Base.esm");
  ASSERT_EQ(dagger["files"].size(), 3u);
  EXPECT_EQ(dagger["files"][1]["changes"],
            nlohmann::json::parse(R"([{"value": "WPDT.Value", "from": "10", "to": "25"}])"));
  EXPECT_EQ(dagger["files"][2]["changes"],
            nlohmann::json::parse(R"([{"value": "FNAM", "from": "Dagger", "to": "Sharp Dagger"}])"));
  // Both copy the coin: a conflict with nothing changed (the padding is no change).
  const nlohmann::json& coin = byID.at("MISC 'coin'");
  EXPECT_TRUE(coin["files"][1]["changes"].empty());
  EXPECT_TRUE(coin["files"][2]["changes"].empty());
  // A record no master has: the first plugin's version is the base.
  EXPECT_EQ(byID.at("MISC 'a_new'")["base"], "a.esp");

  // --all adds what one plugin alone changes: the exterior cell by its grid, the inn.
  const CKitRun all = Run({"conflicts", "-q", "Base.esm", "a.esp", "b.esp", "--all"});
  ASSERT_EQ(all.Status, 0) << all.Err;
  EXPECT_NE(all.Out.find("CELL '(3, -2)': override, b.esp wins"), std::string::npos) << all.Out;
  EXPECT_NE(all.Out.find("RGNN: Ascadian Isles -> Bitter Coast"), std::string::npos) << all.Out;
  // References match by the file that placed them and their number: only the moved
  // one is a change.
  EXPECT_NE(all.Out.find("ref[Base.esm 2].DATA.Position.X: 5 -> 9"), std::string::npos) << all.Out;
  EXPECT_EQ(all.Out.find("ref[Base.esm 1]"), std::string::npos) << all.Out;

  // --plugin: only what that plugin fights over.
  const CKitRun only = Run({"conflicts", "-q", "Base.esm", "a.esp", "b.esp", "c.esp", "--plugin", "C.ESP"});
  ASSERT_EQ(only.Status, 0) << only.Err;
  EXPECT_NE(only.Out.find("MISC 'coin': conflict"), std::string::npos) << only.Out;
  EXPECT_EQ(only.Out.find("WEAP"), std::string::npos) << only.Out;
  EXPECT_EQ(Run({"conflicts", "-q", "Base.esm", "a.esp", "--plugin", "x.esp"}).Status, 2);
}

TEST_F(EsmkitConflicts, CleanTakesOutExactlyTheCopiesOfTheMaster) {
  // The report names the copies and writes nothing.
  const CKitRun report = Run({"clean", "-q", "a.esp"});
  ASSERT_EQ(report.Status, 0) << report.Err;
  EXPECT_NE(report.Out.find("2 records and 1 reference only repeat"), std::string::npos) << report.Out;
  EXPECT_NE(report.Out.find("MISC 'coin': identical to Base.esm"), std::string::npos) << report.Out;
  EXPECT_NE(report.Out.find("GMST 'sGreeting': identical to Base.esm"), std::string::npos) << report.Out;
  EXPECT_NE(report.Out.find("CELL 'Inn': reference 1 identical"), std::string::npos) << report.Out;
  EXPECT_FALSE(fs::exists(m_Dir / "a.esp.bak"));

  // Written: the weapon, the inn with its moved reference and the new record stay.
  const CKitRun cleaned = Run({"clean", "-q", "a.esp", "-o", "a_clean.esp"});
  ASSERT_EQ(cleaned.Status, 0) << cleaned.Err;
  const CKitRun list = Run({"list", "-q", "a_clean.esp", "--format", "csv"});
  ASSERT_EQ(list.Status, 0) << list.Err;
  EXPECT_EQ(list.Out, "type,id,Name\r\nTES3,,\r\nWEAP,dagger,Dagger\r\nCELL,Inn,Inn\r\nMISC,a_new,\r\n") << list.Out;
  const CKitRun info = Run({"info", "-q", "a_clean.esp"});
  EXPECT_NE(info.Out.find("records      3 (header states 3)"), std::string::npos) << info.Out;
  const CKitRun again = Run({"clean", "-q", "a_clean.esp"});
  EXPECT_NE(again.Out.find("0 records and 0 references"), std::string::npos) << again.Out;
  const CKitRun inn = Run({"conflicts", "-q", "Base.esm", "a_clean.esp", "--all", "--format", "json"});
  EXPECT_NE(inn.Out.find("ref[Base.esm 2].DATA.Position.X"), std::string::npos) << inn.Out;
  EXPECT_EQ(inn.Out.find("ref[Base.esm 1]"), std::string::npos) << inn.Out;

  // A padded text is the same text; a deleted copy and a moved reference stay.
  EXPECT_NE(Run({"clean", "-q", "b.esp"}).Out.find("MISC 'coin': identical"), std::string::npos);
  const CKitRun kept = Run({"clean", "-q", "c.esp"});
  EXPECT_NE(kept.Out.find("0 records and 0 references"), std::string::npos) << kept.Out;

  // In place, with the plugin as it was kept beside it.
  const std::string before = ReadFileText((m_Dir / "b.esp").string());
  ASSERT_EQ(Run({"clean", "-q", "b.esp", "--in-place"}).Status, 0);
  EXPECT_EQ(ReadFileText((m_Dir / "b.esp.bak").string()), before);
  EXPECT_EQ(Run({"list", "-q", "b.esp", "-t", "MISC", "--format", "csv"}).Out, "type,id,Name\r\nMISC,a_new,\r\n");
}

TEST_F(EsmkitConflicts, CleanNeedsEveryMaster) {
  Write("d.esp", Cat(FileHeader(false, {"Base.esm", "Missing.esm"}, 1), Setting()));
  const CKitRun run = Run({"clean", "-q", "d.esp", "-o", "d_clean.esp"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("master 'Missing.esm' of 'd.esp' is not in the load order"), std::string::npos) << run.Err;
  EXPECT_FALSE(fs::exists(m_Dir / "d_clean.esp"));
}

// A generated load order with its overlaps planted and written down: conflicts finds
// every planted conflict and no other, clean takes out exactly the planted copies
// (keeping near-copies, deletions, moved and added references), and a cleaned plugin
// loads whole, round-trips and has nothing left to clean.
TEST(EsmkitPlantedLoadOrder, ConflictsAndCleanFindWhatWasPlanted) {
  const fs::path dir = fs::path(TempPath("esmkit_planted"));
  fs::remove_all(dir);
  CPlantedOrder order;
  order.Count = 12;
  order.MasterScale = 0.02;
  const std::vector<std::string> paths = WritePlantedLoadOrder(dir.string().c_str(), order);
  ASSERT_EQ(paths.size(), 13u);
  const nlohmann::json expected = nlohmann::json::parse(ReadFileText((dir / "expected.json").string()));
  const auto folded = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };

  // The folder holds Morrowind.ini beside the files, as a game folder without "Data Files".
  const CKitRun conflicts = RunEsmkit(dir, {"conflicts", "-q", "--format", "json", "--data", "."});
  ASSERT_EQ(conflicts.Status, 0) << conflicts.Err;
  std::set<std::string> found, planted;
  for (const nlohmann::json& entry : nlohmann::json::parse(conflicts.Out)) {
    std::string id = entry["id"];
    found.insert(entry["type"].get<std::string>() + " " + folded(id.substr(1, id.size() - 2)));
  }
  for (const auto& [plugin, items] : expected.items()) {
    for (const nlohmann::json& item : items) {
      if (item["kind"] == "conflict" || item["kind"] == "same-change") {
        planted.insert(item["type"].get<std::string>() + " " + folded(item["id"].get<std::string>()));
      }
    }
  }
  EXPECT_EQ(found, planted);

  for (const auto& [plugin, items] : expected.items()) {
    SCOPED_TRACE(plugin);
    const CKitRun clean = RunEsmkit(dir, {"clean", "-q", plugin, "--format", "json", "-o", "clean.esp"});
    ASSERT_EQ(clean.Status, 0) << clean.Err;
    std::set<std::string> removed, copies;
    const nlohmann::json report = nlohmann::json::parse(clean.Out);
    for (const nlohmann::json& entry : report["removed"]) {
      if (!entry.contains("reference"))
        removed.insert(entry["type"].get<std::string>() + " " + folded(entry["id"].get<std::string>()));
    }
    for (const nlohmann::json& item : items) {
      const std::string key = item["type"].get<std::string>() + " " + folded(item["id"].get<std::string>());
      if (item["kind"] == "identical" || item["kind"] == "padding") {
        copies.insert(key);
      } else {
        EXPECT_EQ(removed.count(key), 0u) << key << " (" << item["kind"] << ") was taken out";
      }
    }
    // Every planted copy goes; nothing else goes but copies made by chance.
    for (const std::string& key : copies) EXPECT_EQ(removed.count(key), 1u) << key << " stayed";
    const CKitRun roundtrip = RunEsmkit(dir, {"roundtrip", "-q", "clean.esp"});
    EXPECT_EQ(roundtrip.Status, 0) << roundtrip.Out << roundtrip.Err;
    EXPECT_NE(RunEsmkit(dir, {"clean", "-q", "clean.esp"}).Out.find("0 records and 0 references"), std::string::npos);
  }
}
