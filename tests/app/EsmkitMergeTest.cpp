// esmkit merge over a small load order laid out byte by byte: levelled lists that
// plugins add to, remove from and empty, a weapon whose values and flag bits two
// plugins change, a container's inventory, a record new in three plugins, records
// deleted and restored. The merged patch each case must give is written down by hand.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EsmkitRun.h"
#include "core/EsmTestBytes.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmRecordReader.h"
#include "esm/core/EsmValues.h"

namespace fs = std::filesystem;
using namespace esmbytes;

namespace {
using Entries = std::vector<std::pair<std::string, int16_t>>;

std::string ToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

Bytes RecordOf(const char* type, int32_t flags, const std::vector<Bytes>& subs) {
  Bytes body;
  for (const Bytes& sub : subs) Append(body, sub);
  return Cat(Type(type), Le32(static_cast<int32_t>(body.size())), Le32(0), Le32(flags), body);
}

// A levelled list: LEVI with INAM entries, LEVC with CNAM.
Bytes List(const char* type, const std::string& id, int32_t flags, uint8_t none, const Entries& entries) {
  const bool items = std::string(type) == "LEVI";
  std::vector<Bytes> subs = {Sub("NAME", Z(id)), Sub("DATA", Le32(flags)), Sub("NNAM", {none}),
                             Sub("INDX", Le32(static_cast<int32_t>(entries.size())))};
  for (const auto& [object, level] : entries) {
    subs.push_back(Sub(items ? "INAM" : "CNAM", Z(object)));
    subs.push_back(Sub("INTV", Le16(level)));
  }
  return RecordOf(type, 0, subs);
}

Bytes Weapon(const std::string& name, int32_t value, int32_t flags) {
  Bytes data = Cat(F32(1.5f), Le32(value), Le16(0), Le16(100), F32(1.0f), F32(1.0f), Le16(50), Zeros(6), Le32(flags));
  return Record("WEAP", 0, {Sub("NAME", Z("dagger")), Sub("FNAM", Z(name)), Sub("WPDT", data)});
}

Bytes Chest(const std::vector<std::pair<int32_t, std::string>>& items) {
  std::vector<Bytes> subs = {Sub("NAME", Z("chest")), Sub("MODL", Z("chest.nif")), Sub("CNDT", F32(100)),
                             Sub("FLAG", Le32(8))};
  for (const auto& [count, item] : items) subs.push_back(Sub("NPCO", Cat(Le32(count), Fixed(item, 32))));
  return RecordOf("CONT", 0, subs);
}

Bytes Misc(const std::string& id, float weight, int32_t value, bool deleted = false) {
  std::vector<Bytes> subs = {Sub("NAME", Z(id))};
  if (deleted) subs.push_back(Sub("DELE", Le32(0)));
  subs.push_back(Sub("MCDT", Cat(F32(weight), Le32(value), Le32(0))));
  return RecordOf("MISC", 0, subs);
}

// The records of a file by type and ID, as the library reads them.
class CLoaded {
 public:
  explicit CLoaded(const fs::path& path) { m_Read = m_File.Read(path.string().c_str()); }
  bool Read() const { return m_Read; }
  int32_t Count() const { return m_File.GetNumRecords(); }
  CEsmRecord* Find(const char* pType, const char* pID) const {
    for (int32_t i = 0; i < m_File.GetNumRecords(); ++i) {
      CEsmRecord* pRecord = m_File.GetRecord(i);
      if (pRecord->IsType(MakeEsmType(pType)) && std::string(pRecord->GetID()) == pID) return pRecord;
    }
    return nullptr;
  }
  const CEsmFile& File() const { return m_File; }

 private:
  CEsmFile m_File;
  bool m_Read = false;
};

// The blocks of a record as the file holds them.
std::vector<std::pair<std::string, std::string>> BlocksOf(CEsmRecord* pRecord) {
  std::string bytes;
  pRecord->WriteTo(bytes);
  std::vector<CEsmSubView> views;
  SplitEsmSubRecords(bytes, views);
  std::vector<std::pair<std::string, std::string>> blocks;
  for (const CEsmSubView& view : views) blocks.emplace_back(std::string(view.Type), std::string(view.Data));
  return blocks;
}

int32_t NumberOf(const std::string& data) {
  int32_t value = 0;
  std::memcpy(&value, data.data(), std::min<size_t>(data.size(), 4));
  if (data.size() == 2) value = static_cast<int16_t>(value);
  return value;
}

// A levelled list's entries, its flags, chance none and entry count.
struct CList {
  Entries Items;
  int32_t Flags = -1, None = -1, Count = -1;
};
CList ListOf(CEsmRecord* pRecord) {
  CList list;
  if (pRecord == nullptr) return list;
  for (const auto& [type, data] : BlocksOf(pRecord)) {
    if (type == "INAM" || type == "CNAM") list.Items.emplace_back(data.substr(0, data.find('\0')), 0);
    if (type == "INTV") list.Items.back().second = static_cast<int16_t>(NumberOf(data));
    if (type == "DATA") list.Flags = NumberOf(data);
    if (type == "NNAM") list.None = static_cast<uint8_t>(data[0]);
    if (type == "INDX") list.Count = NumberOf(data);
  }
  return list;
}

// A text as a text block holds it: with its closing zero.
std::string ZText(const std::string& text) { return text + '\0'; }

std::string Value(CEsmRecord* pRecord, const char* pPath) {
  std::string text;
  return GetEsmRecordValue(pRecord, pPath, text) ? text : "(none)";
}

class EsmkitMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    m_Dir = fs::path(TempPath("esmkit_merge")) / pInfo->name();
    fs::remove_all(m_Dir);
    fs::create_directories(m_Dir);
    const Entries weapons = {{"iron dagger", 1}, {"iron sword", 1}, {"steel axe", 5}};
    const Entries armor = {{"iron helm", 1}, {"iron boots", 2}};
    const Entries rats = {{"rat", 1}, {"diseased rat", 3}};
    Write("Base.esm", Cat(FileHeader(true, {}, 7), List("LEVI", "random_weapon", 1, 10, weapons),
                          List("LEVI", "random_armor", 0, 0, armor), List("LEVC", "random_rat", 1, 0, rats),
                          Weapon("Dagger", 10, 0), Chest({{1, "gold_001"}, {2, "iron dagger"}}), Misc("coin", 0.1f, 1),
                          Misc("ring", 0.2f, 50)));
    // a: a new sword and a new chance none for the weapons, a helm, a cliff racer
    // among the rats; a dearer dagger with bit 0x1; a pick in the chest; new weights;
    // a record new to the load order.
    Write("a.esp", Cat(FileHeader(false, {"Base.esm"}, 9),
                       List("LEVI", "random_weapon", 1, 25,
                            {{"iron dagger", 1}, {"iron sword", 1}, {"steel axe", 5}, {"silver sword", 3}}),
                       List("LEVI", "random_armor", 0, 0, {{"iron helm", 1}, {"iron boots", 2}, {"steel helm", 4}}),
                       List("LEVC", "random_rat", 1, 0, {{"rat", 1}, {"diseased rat", 3}, {"cliff racer", 2}}),
                       Weapon("Dagger", 25, 1), Chest({{1, "gold_001"}, {2, "iron dagger"}, {5, "pick"}}),
                       Misc("coin", 0.5f, 1), Misc("ring", 3.0f, 50), Misc("a_new", 1.0f, 5)));
    // b: the sword out, a second iron dagger, a glass dagger, flags 3; the boots out;
    // the rats emptied; a new name and bit 0x2; four daggers in the chest; the coin
    // and the ring deleted; a heavier new record.
    Write("b.esp", Cat(FileHeader(false, {"Base.esm"}, 9),
                       List("LEVI", "random_weapon", 3, 10,
                            {{"iron dagger", 1}, {"iron dagger", 1}, {"steel axe", 5}, {"glass dagger", 10}}),
                       List("LEVI", "random_armor", 0, 0, {{"iron helm", 1}}), List("LEVC", "random_rat", 1, 0, {}),
                       Weapon("Sharp Dagger", 10, 2), Chest({{1, "gold_001"}, {4, "iron dagger"}}),
                       Misc("coin", 0.1f, 1, true), Misc("ring", 0.2f, 50, true), Misc("a_new", 2.0f, 5)));
    // c: an accidental copy of the weapons, a rat king after the emptying, the ring
    // back with a new value, a new value for the new record.
    Write("c.esp", Cat(FileHeader(false, {"Base.esm"}, 4), List("LEVI", "random_weapon", 1, 10, weapons),
                       List("LEVC", "random_rat", 1, 0, {{"rat", 1}, {"diseased rat", 3}, {"rat king", 10}}),
                       Misc("ring", 0.2f, 99), Misc("a_new", 1.0f, 7)));
  }

  void Write(const char* pName, const Bytes& bytes) const { WriteFileBytes((m_Dir / pName).string(), bytes); }
  CKitRun Run(const std::vector<std::string>& arguments) const { return RunEsmkit(m_Dir, arguments); }
  // The options before the files: each takes one value, the files follow.
  CKitRun Merge(std::vector<std::string> more = {}) const {
    std::vector<std::string> arguments = {"merge", "-q"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    for (const char* pFile : {"Base.esm", "a.esp", "b.esp", "c.esp", "-o", "patch.esp"}) arguments.push_back(pFile);
    return Run(arguments);
  }

  fs::path m_Dir;
};
}  // namespace

TEST_F(EsmkitMerge, KeepsEveryPluginsChangeValueByValueAndEntryByEntry) {
  const CKitRun run = Merge();
  ASSERT_EQ(run.Status, 0) << run.Err << run.Out;
  const CLoaded patch(m_Dir / "patch.esp");
  ASSERT_TRUE(patch.Read());

  // The weapons: a's sword and chance none, b's second iron dagger, glass dagger,
  // removed iron sword and flags; c's copy undoes nothing. In order of level.
  const CList weapons = ListOf(patch.Find("LEVI", "random_weapon"));
  EXPECT_EQ(
      weapons.Items,
      (Entries{{"iron dagger", 1}, {"iron dagger", 1}, {"silver sword", 3}, {"steel axe", 5}, {"glass dagger", 10}}));
  EXPECT_EQ(weapons.Flags, 3);
  EXPECT_EQ(weapons.None, 25);
  EXPECT_EQ(weapons.Count, 5);
  // The boots b removes stay removed though a kept them; a's helm stays.
  EXPECT_EQ(ListOf(patch.Find("LEVI", "random_armor")).Items, (Entries{{"iron helm", 1}, {"steel helm", 4}}));
  // b emptied the rats on purpose: a's cliff racer is gone, c's rat king (after b) stays.
  const CList rats = ListOf(patch.Find("LEVC", "random_rat"));
  EXPECT_EQ(rats.Items, (Entries{{"rat king", 10}}));
  EXPECT_EQ(rats.Count, 1);

  // The dagger: b's name, a's value, both flag bits.
  CEsmRecord* pDagger = patch.Find("WEAP", "dagger");
  ASSERT_NE(pDagger, nullptr);
  EXPECT_EQ(Value(pDagger, "FNAM"), "(none)");  // a text block, not a value of a layout
  EXPECT_EQ(std::string(pDagger->GetFieldString(ESM_FIELD_NAME)), "Sharp Dagger");
  EXPECT_EQ(Value(pDagger, "WPDT.Value"), "25");
  for (const auto& [type, data] : BlocksOf(pDagger)) {
    if (type == "WPDT") {
      EXPECT_EQ(NumberOf(data.substr(28)), 3);
    }
  }
  // The chest: the pick a adds, the four daggers of b.
  std::map<std::string, int32_t> chest;
  for (const auto& [type, data] : BlocksOf(patch.Find("CONT", "chest"))) {
    if (type == "NPCO") chest[data.substr(4, data.find('\0', 4) - 4)] = NumberOf(data.substr(0, 4));
  }
  EXPECT_EQ(chest, (std::map<std::string, int32_t>{{"gold_001", 1}, {"iron dagger", 4}, {"pick", 5}}));
  // New in three plugins: a is the base, b's weight and c's value both stand.
  CEsmRecord* pNew = patch.Find("MISC", "a_new");
  ASSERT_NE(pNew, nullptr);
  EXPECT_EQ(Value(pNew, "MCDT.Weight"), "2");
  EXPECT_EQ(Value(pNew, "MCDT.Value"), "7");
  // The rats differ from c's version, which ends the load order.
  EXPECT_NE(patch.Find("LEVC", "random_rat"), nullptr);
  // The coin b deletes last and the ring c restores need no patch: the last plugin's
  // version says it all. Nothing else is in the patch.
  EXPECT_EQ(patch.Find("MISC", "coin"), nullptr);
  EXPECT_EQ(patch.Find("MISC", "ring"), nullptr);
  EXPECT_EQ(patch.Count(), 1 + 6);

  // The header names every file in load order with its size, and counts the records.
  const CKitRun header = Run({"header", "patch.esp"});
  ASSERT_EQ(header.Status, 0) << header.Err;
  for (const char* pName : {"Base.esm", "a.esp", "b.esp", "c.esp"}) {
    const std::string size = std::to_string(fs::file_size(m_Dir / pName));
    EXPECT_NE(header.Out.find(std::string(pName) + " "), std::string::npos) << header.Out;
    EXPECT_NE(header.Out.find("recorded " + size + " bytes, found " + size), std::string::npos) << header.Out;
  }
  EXPECT_NE(header.Out.find("records      6 (header states 6, matches)"), std::string::npos) << header.Out;
  // The patch round-trips byte for byte.
  const CKitRun roundtrip = Run({"roundtrip", "patch.esp", "-o", "again.esp"});
  ASSERT_EQ(roundtrip.Status, 0) << roundtrip.Err;
  EXPECT_EQ(ReadBytes((m_Dir / "patch.esp").string()), ReadBytes((m_Dir / "again.esp").string()));
}

TEST_F(EsmkitMerge, ReportsWhyEachValueWon) {
  const CKitRun run = Merge({"--report", "report.json", "--format", "json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json report = nlohmann::json::parse(ReadFileText((m_Dir / "report.json").string()));
  std::map<std::string, nlohmann::json> values;
  for (const nlohmann::json& record : report["records"]) {
    for (const nlohmann::json& value : record["values"]) {
      values[record["id"].get<std::string>() + " " + value["value"].get<std::string>()] = value;
    }
  }
  const auto reason = [&](const std::string& key) {
    const auto found = values.find(key);
    return found == values.end()
               ? std::string("(not reported)")
               : found->second["reason"].get<std::string>() + " " +
                     (found->second["from"].is_null() ? "" : found->second["from"].get<std::string>());
  };
  EXPECT_EQ(reason("random_weapon items[silver sword, level 3]"), "added by a.esp");
  EXPECT_EQ(reason("random_weapon items[iron sword, level 1]"), "removed by b.esp");
  EXPECT_EQ(reason("random_weapon items[iron dagger, level 1]"), "last change b.esp");
  EXPECT_EQ(reason("random_weapon NNAM"), "last change a.esp");
  EXPECT_EQ(reason("random_armor items[iron boots, level 2]"), "removed by b.esp");
  EXPECT_EQ(reason("random_rat creatures"), "emptied by b.esp");
  EXPECT_EQ(reason("dagger WPDT.Value"), "last change a.esp");
  EXPECT_EQ(reason("dagger FNAM"), "last change b.esp");
  EXPECT_EQ(reason("coin deleted"), "deleted by b.esp");
  EXPECT_EQ(reason("ring deleted"), "restored by c.esp");
  // The value each plugin gave and the one that won.
  const nlohmann::json& count = values.at("random_weapon items[iron dagger, level 1]");
  EXPECT_EQ(count["base"], "1");
  EXPECT_EQ(count["changes"], nlohmann::json::parse(R"([{"file": "b.esp", "value": "2"}])"));
  EXPECT_EQ(count["result"], "2");
  // Cells, dialogue and the like are left to the load order; none here.
  EXPECT_TRUE(report["left_to_load_order"].empty());

  // --explain prints one record's merge and writes nothing.
  fs::remove(m_Dir / "patch.esp");
  const CKitRun explain = Run({"merge", "-q", "Base.esm", "a.esp", "b.esp", "c.esp", "--explain", "WEAP", "Dagger"});
  ASSERT_EQ(explain.Status, 0) << explain.Err;
  EXPECT_NE(explain.Out.find("WEAP 'dagger': 2 plugins change it, written to the patch"), std::string::npos)
      << explain.Out;
  EXPECT_NE(explain.Out.find("WPDT.Value = 25  (last change a.esp; base 10; a.esp 25)"), std::string::npos)
      << explain.Out;
  EXPECT_FALSE(fs::exists(m_Dir / "patch.esp"));
}

TEST_F(EsmkitMerge, ControlsWhatIsMerged) {
  // Without c's changes: b's emptying of the rats stands, a_new keeps a's value, and
  // the ring b deletes is deleted by the patch (c, which restores it, is left out).
  ASSERT_EQ(Merge({"--exclude", "c.esp"}).Status, 0);
  {
    const CLoaded patch(m_Dir / "patch.esp");
    CEsmRecord* pRats = patch.Find("LEVC", "random_rat");
    ASSERT_NE(pRats, nullptr);
    EXPECT_TRUE(ListOf(pRats).Items.empty());
    CEsmRecord* pNew = patch.Find("MISC", "a_new");
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(Value(pNew, "MCDT.Value"), "5");
    EXPECT_EQ(Value(pNew, "MCDT.Weight"), "2");
    CEsmRecord* pRing = patch.Find("MISC", "ring");
    ASSERT_NE(pRing, nullptr);
    EXPECT_TRUE(pRing->IsDeleted());
  }
  // --only and --skip.
  ASSERT_EQ(Merge({"--only", "LEVI", "--skip", "LEVI:random_armor"}).Status, 0);
  {
    const CLoaded patch(m_Dir / "patch.esp");
    EXPECT_EQ(patch.Count(), 2);
    EXPECT_NE(patch.Find("LEVI", "random_weapon"), nullptr);
  }
  // A plugin not read whole stops the merge; the patch as it was stays.
  const Bytes before = ReadBytes((m_Dir / "patch.esp").string());
  const Bytes whole = ReadBytes((m_Dir / "c.esp").string());
  ASSERT_GT(whole.size(), 7u);
  Write("c.esp", Bytes(whole.begin(), whole.end() - 7));
  const CKitRun cut = Merge();
  EXPECT_EQ(cut.Status, 1);
  EXPECT_NE(cut.Err.find("'c.esp' was not read whole: nothing merged, nothing written"), std::string::npos) << cut.Err;
  EXPECT_EQ(ReadBytes((m_Dir / "patch.esp").string()), before);
  // Names that are not in the load order are refused.
  EXPECT_EQ(Merge({"--exclude", "nothere.esp"}).Status, 2);
  EXPECT_EQ(Merge({"--skip", "TOOLONG"}).Status, 2);
}

TEST_F(EsmkitMerge, LeavesItsOwnPatchOutOfTheNextMerge) {
  ASSERT_EQ(Merge().Status, 0);
  const Bytes first = ReadBytes((m_Dir / "patch.esp").string());
  // The patch is in the load order the second time: it is not merged into itself.
  const CKitRun again = Run({"merge", "-q", "Base.esm", "a.esp", "b.esp", "c.esp", "patch.esp", "-o", "patch.esp"});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_NE(again.Err.find("is the patch being written: left out of the merge"), std::string::npos) << again.Err;
  EXPECT_EQ(ReadBytes((m_Dir / "patch.esp").string()), first);
}

// The real levelled lists of a public mod against a master made to hold the same
// lists a little differently, and a plugin after it that changes them again: every
// list of the patch (or, where the patch holds none, of the last plugin) must be what
// the rules give, worked out here from the three files' entries alone.
TEST(EsmkitMergeCorpus, LevelledListsOfARealPluginMergeAsTheRulesSay) {
  const fs::path corpus = fs::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!fs::exists(corpus / "oaab_leveled_lists.esp") || !fs::exists(corpus / "oaab_data.esm")) {
    GTEST_SKIP() << "no corpus";
  }
  const fs::path dir = fs::path(TempPath("esmkit_merge_corpus"));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(corpus / "oaab_leveled_lists.esp", dir / "oaab_leveled_lists.esp");
  fs::copy_file(corpus / "oaab_data.esm", dir / "OAAB_Data.esm");
  std::map<std::string, CList> plugin;
  {
    const CLoaded oaab(dir / "oaab_leveled_lists.esp");
    ASSERT_TRUE(oaab.Read());
    for (int32_t i = 1; i < oaab.Count(); ++i) {
      CEsmRecord* pRecord = oaab.File().GetRecord(i);
      if (pRecord->IsType(MakeEsmType("LEVI"))) plugin[pRecord->GetID()] = ListOf(pRecord);
    }
  }
  ASSERT_GT(plugin.size(), 50u);
  // The master: each list without every third entry, with one of its own, another
  // chance none. The plugin after: the master's list without its first entry and with
  // one of its own, another chance none for every third list, every fourth emptied.
  std::map<std::string, CList> master, other;
  Bytes masterFile = FileHeader(true, {}, static_cast<int32_t>(plugin.size()));
  Bytes otherFile = FileHeader(false, {"Morrowind.esm"}, static_cast<int32_t>(plugin.size()));
  int32_t k = 0;
  for (const auto& [id, list] : plugin) {
    CList& base = master[id];
    base.Flags = list.Flags;
    base.None = (list.None + 5) % 100;
    for (size_t e = 0; e < list.Items.size(); ++e) {
      if ((e + static_cast<size_t>(k)) % 3 != 0) base.Items.push_back(list.Items[e]);
    }
    base.Items.emplace_back("master_only_" + std::to_string(k), 7);
    CList& later = other[id];
    later.Flags = base.Flags;
    later.None = k % 3 == 0 ? 50 : base.None;
    if (k % 4 != 0) {
      later.Items.assign(base.Items.begin() + 1, base.Items.end());
      later.Items.emplace_back("other_" + std::to_string(k), 2);
    }
    Append(masterFile, List("LEVI", id, base.Flags, static_cast<uint8_t>(base.None), base.Items));
    Append(otherFile, List("LEVI", id, later.Flags, static_cast<uint8_t>(later.None), later.Items));
    ++k;
  }
  WriteFileBytes((dir / "Morrowind.esm").string(), masterFile);
  for (const char* pName : {"Tribunal.esm", "Bloodmoon.esm"}) {
    WriteFileBytes((dir / pName).string(), FileHeader(true, {}, 0));
  }
  WriteFileBytes((dir / "other.esp").string(), otherFile);

  const CKitRun run = RunEsmkit(dir, {"merge", "-q", "Morrowind.esm", "Tribunal.esm", "Bloodmoon.esm", "OAAB_Data.esm",
                                      "oaab_leveled_lists.esp", "other.esp", "-o", "patch.esp"});
  ASSERT_EQ(run.Status, 0) << run.Err << run.Out;
  const CLoaded patch(dir / "patch.esp");
  ASSERT_TRUE(patch.Read());

  // The rules, from the entries alone: of each entry, how many the last file that
  // changed that number against the master gives; an emptied list stays empty (the
  // plugin before it dropped); the chance none of the last file that changed it.
  const auto counts = [](const Entries& items) {
    std::map<std::pair<std::string, int16_t>, int32_t> count;
    for (const auto& [object, level] : items) ++count[{ToLower(object), level}];
    return count;
  };
  size_t written = 0;
  for (const auto& [id, list] : plugin) {
    const CList& base = master.at(id);
    const CList& later = other.at(id);
    const auto baseCount = counts(base.Items), firstCount = counts(list.Items), laterCount = counts(later.Items);
    std::map<std::pair<std::string, int16_t>, int32_t> expected;
    if (!later.Items.empty()) {
      std::set<std::pair<std::string, int16_t>> keys;
      for (const auto* pCount : {&baseCount, &firstCount, &laterCount}) {
        for (const auto& entry : *pCount) keys.insert(entry.first);
      }
      const auto of = [](const auto& count, const auto& key) {
        const auto found = count.find(key);
        return found == count.end() ? 0 : found->second;
      };
      for (const auto& key : keys) {
        const int32_t b = of(baseCount, key), first = of(firstCount, key), last = of(laterCount, key);
        const int32_t n = last != b ? last : first != b ? first : b;
        if (n > 0) expected[key] = n;
      }
    }
    const int32_t none = later.None != base.None ? later.None : list.None != base.None ? list.None : base.None;
    CEsmRecord* pMerged = patch.Find("LEVI", id.c_str());
    const CList merged = pMerged != nullptr ? ListOf(pMerged) : later;
    written += pMerged != nullptr ? 1 : 0;
    EXPECT_EQ(counts(merged.Items), expected) << id;
    EXPECT_EQ(merged.None, none) << id;
    if (pMerged != nullptr) {
      EXPECT_EQ(merged.Count, static_cast<int32_t>(merged.Items.size())) << id;
    }
  }
  EXPECT_GT(written, plugin.size() / 2);
}

// The lists inside other records: a spell's effects (an effect known by its number,
// skill and attribute, its magnitudes values of it), armour's worn parts (known by
// slot), an NPC's spells and AI packages.
TEST_F(EsmkitMerge, ListsInsideRecordsMergeEntryByEntry) {
  const auto effect = [](int16_t id, int32_t low, int32_t high) {
    return Sub("ENAM", Cat(Le16(id), Bytes{0xFF, 0xFF}, Le32(2), Le32(0), Le32(1), Le32(low), Le32(high)));
  };
  const auto spell = [](std::vector<Bytes> effects) {
    effects.insert(effects.begin(), {Sub("NAME", Z("fire bite")), Sub("FNAM", Z("Fire Bite")),
                                     Sub("SPDT", Cat(Le32(0), Le32(5), Le32(0)))});
    return RecordOf("SPEL", 0, effects);
  };
  const auto helm = [](const std::vector<std::pair<uint8_t, std::string>>& parts) {
    std::vector<Bytes> subs = {Sub("NAME", Z("helm")), Sub("MODL", Z("helm.nif")), Sub("FNAM", Z("Helm")),
                               Sub("AODT", Cat(Le32(0), F32(2), Le32(10), Le32(100), Le32(0), Le32(5)))};
    for (const auto& [slot, part] : parts) {
      subs.push_back(Sub("INDX", {slot}));
      subs.push_back(Sub("BNAM", Z(part)));
    }
    return RecordOf("ARMO", 0, subs);
  };
  const auto npc = [](const std::vector<std::string>& spells, const std::vector<Bytes>& packages) {
    std::vector<Bytes> subs = {Sub("NAME", Z("guard")),    Sub("FNAM", Z("Guard")),
                               Sub("RNAM", Z("Dark Elf")), Sub("CNAM", Z("Guard")),
                               Sub("ANAM", Z("")),         Sub("BNAM", Z("head")),
                               Sub("KNAM", Z("hair")),     Sub("NPDT", Cat(Le16(5), Zeros(6), Le32(0))),
                               Sub("FLAG", Le32(0x18))};
    for (const std::string& name : spells) subs.push_back(Sub("NPCS", Fixed(name, 32)));
    subs.push_back(Sub("AIDT", Zeros(12)));
    for (const Bytes& package : packages) subs.push_back(package);
    return RecordOf("NPC_", 0, subs);
  };
  const Bytes wander = Sub("AI_W", Cat(Le16(512), Le16(5), Bytes{0}, Zeros(8), Bytes{1}));
  const Bytes travel = Sub("AI_T", Cat(F32(1), F32(2), F32(3), Bytes{1, 0, 0, 0}));
  Write("Base.esm", Cat(FileHeader(true, {}, 3), spell({effect(14, 5, 10)}), helm({{0, "helm_m"}}),
                        npc({"firebite", "heal"}, {wander})));
  Write("a.esp", Cat(FileHeader(false, {"Base.esm"}, 3), spell({effect(14, 5, 10), effect(16, 1, 2)}),
                     helm({{0, "helm_m2"}}), npc({"firebite", "heal", "shield"}, {wander})));
  Write("b.esp", Cat(FileHeader(false, {"Base.esm"}, 3), spell({effect(14, 10, 20)}),
                     helm({{0, "helm_m"}, {1, "hood"}}), npc({"heal"}, {wander, travel})));
  const CKitRun run = Run({"merge", "-q", "Base.esm", "a.esp", "b.esp", "-o", "patch.esp"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const CLoaded patch(m_Dir / "patch.esp");
  ASSERT_TRUE(patch.Read());
  const auto blocks = [&](const char* pType, const char* pID, const char* pSub) {
    std::vector<std::string> found;
    CEsmRecord* pRecord = patch.Find(pType, pID);
    if (pRecord == nullptr) return found;
    for (const auto& [type, data] : BlocksOf(pRecord)) {
      if (type == pSub) found.push_back(data);
    }
    return found;
  };
  // b's stronger fire, a's frost.
  const std::vector<std::string> effects = blocks("SPEL", "fire bite", "ENAM");
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_EQ(NumberOf(effects[0].substr(0, 2)), 14);
  EXPECT_EQ(NumberOf(effects[0].substr(16, 4)), 10);
  EXPECT_EQ(NumberOf(effects[0].substr(20, 4)), 20);
  EXPECT_EQ(NumberOf(effects[1].substr(0, 2)), 16);
  // a's new head part, b's hood.
  EXPECT_EQ(blocks("ARMO", "helm", "BNAM"), (std::vector<std::string>{ZText("helm_m2"), ZText("hood")}));
  // b took the fire bite away, a taught the shield; b's travel package joins the wander.
  std::vector<std::string> spells;
  for (const std::string& data : blocks("NPC_", "guard", "NPCS")) spells.push_back(data.substr(0, data.find('\0')));
  EXPECT_EQ(spells, (std::vector<std::string>{"heal", "shield"}));
  EXPECT_EQ(blocks("NPC_", "guard", "AI_W").size(), 1u);
  EXPECT_EQ(blocks("NPC_", "guard", "AI_T").size(), 1u);
}

// A record of thousands of blocks (no real record has them) is taken whole from the
// last plugin, at once.
TEST_F(EsmkitMerge, TakesARecordOfEndlessBlocksWhole) {
  const auto junk = [](int32_t variant) {
    std::vector<Bytes> subs = {Sub("NAME", Z("junk"))};
    for (int32_t i = 0; i < 20000; ++i) subs.push_back(Sub("ITEX", Le32(i * variant)));
    return RecordOf("MISC", 0, subs);
  };
  Write("Base.esm", Cat(FileHeader(true, {}, 1), junk(1)));
  Write("a.esp", Cat(FileHeader(false, {"Base.esm"}, 1), junk(2)));
  Write("b.esp", Cat(FileHeader(false, {"Base.esm"}, 1), junk(3)));
  Write("c.esp", Cat(FileHeader(false, {"Base.esm"}, 0)));
  const CKitRun run = Merge({"--report", "report.txt"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(ReadFileText((m_Dir / "report.txt").string()).find("too many blocks to merge one by one"),
            std::string::npos);
  const CLoaded patch(m_Dir / "patch.esp");
  EXPECT_EQ(patch.Count(), 1);  // b's version, the last, stands
}

// Entry IDs in the files' code page reach the report as UTF-8 (an ID of accented
// letters once stopped the JSON report).
TEST_F(EsmkitMerge, ReportsIDsOfTheCodePageInUtf8) {
  const std::string sword =
      "\xE9p\xE9"
      "e";  // "épée" in windows-1252
  Write("Base.esm", Cat(FileHeader(true, {}, 1), List("LEVI", "blades", 0, 0, {{"dagger", 1}})));
  Write("a.esp", Cat(FileHeader(false, {"Base.esm"}, 1), List("LEVI", "blades", 0, 0, {{"dagger", 1}, {sword, 2}})));
  Write("b.esp", Cat(FileHeader(false, {"Base.esm"}, 1), List("LEVI", "blades", 0, 5, {{"dagger", 1}})));
  Write("c.esp", FileHeader(false, {"Base.esm"}, 0));
  const CKitRun run = Merge({"--report", "report.json", "--format", "json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json report = nlohmann::json::parse(ReadFileText((m_Dir / "report.json").string()));
  bool found = false;
  for (const nlohmann::json& value : report["records"][0]["values"]) {
    found = found || value["value"] ==
                         "items[\xC3\xA9p\xC3\xA9"
                         "e, level 2]";
  }
  EXPECT_TRUE(found) << report.dump(2);
}
