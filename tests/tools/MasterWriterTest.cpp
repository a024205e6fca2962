// Tests of the benchmark file generator: a scaled master and a small load order load
// through the record file without an error, as their record classes, and write back
// unchanged; a load order with planted overlaps holds what its manifest lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
// The planted load order tests read a JSON manifest, so they are compiled only where the nlohmann
// header is found; the other tests build without it.
#define ESM_TEST_HAVE_JSON 1
#endif

#include "MasterWriter.h"
#include "esm/EsmRecordClasses.h"
#include "esm/core/EsmFile.h"
#include "support/ErrorHandler.h"
#include "support/TestFiles.h"

namespace {
// A master's record as a plugin holds it: a cell's references, the master's, name it
// (the plugin's first master) in the high byte of their numbers.
std::string AsPluginHoldsIt(std::string record) {
  // A record shorter than its 16-byte header, or of another type than CELL, comes back unchanged.
  if (record.size() < 16 || record.compare(0, 4, "CELL") != 0) return record;
  for (size_t at = 16; at + 8 <= record.size();) {
    uint32_t size = 0;
    std::memcpy(&size, record.data() + at + 4, 4);
    const std::string type = record.substr(at, 4);
    // The number's data starts 8 bytes into the subrecord, and its high byte, stored last, is at
    // offset 11. Only a zero there is replaced: 05 00 00 00 becomes 05 00 00 01. The bound on at +
    // 12 keeps that access inside a truncated record.
    if ((type == "FRMR" || type == "MVRF") && size == 4 && at + 12 <= record.size() && record[at + 11] == '\0') {
      record[at + 11] = 1;
    }
    at += 8 + size;
  }
  return record;
}

// clang-format off
const char* const s_MasterTypes[] = {
    "GMST", "GLOB", "CLAS", "FACT", "RACE", "SOUN", "SKIL", "MGEF", "SCPT", "REGN", "BSGN", "LTEX", "STAT", "DOOR",
    "MISC", "WEAP", "CONT", "SPEL", "CREA", "BODY", "LIGH", "ENCH", "NPC_", "ARMO", "CLOT", "REPA", "ACTI", "APPA",
    "LOCK", "PROB", "INGR", "BOOK", "ALCH", "LEVI", "LEVC", "CELL", "LAND", "PGRD", "SNDG", "DIAL", "SSCR"};

std::string TypeText(EsmType type) {
  // The four bytes have no terminator, so the string is built with an explicit length.
  char bytes[4];
  EsmTypeToBytes(type, bytes);
  return std::string(bytes, 4);
}

// Reads the count straight from bytes 320 to 323 of the file, independently of the record classes.
// A file too short to hold it gives -1.
int32_t StoredRecordCount(const std::string& bytes) {
  int32_t count = -1;
  if (bytes.size() >= 324) std::memcpy(&count, bytes.data() + 320, 4);
  return count;
}

// The error handler is global, so it is cleared on both sides of each test; otherwise the
// zero-error check in ExpectLoadsAndWritesBack would count errors left by an earlier test.
class MasterWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { SystemErrorHandler.ClearErrors(); }
  void TearDown() override { SystemErrorHandler.ClearErrors(); }

  // Loads `path`, expects no error, and expects the file written back to be the same
  // bytes.
  void ExpectLoadsAndWritesBack(const std::string& path, CEsmFile& file) {
    ASSERT_TRUE(file.Read(path.c_str()));
    EXPECT_EQ(SystemErrorHandler.GetNumErrors(), 0);
    const std::string copy = path + ".copy";
    ASSERT_TRUE(file.Write(copy.c_str()));
    const std::string original = ReadFileText(path);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary files, which
    // EXPECT_EQ would do.
    EXPECT_TRUE(original == ReadFileText(copy)) << path << " changed when written back";
    // The stored count leaves out the header record itself: a file of one TES3 and nine other
    // records stores 9.
    EXPECT_EQ(StoredRecordCount(original), file.GetNumRecords() - 1);
    RemoveFile(copy);
  }
};
// clang-format on

TEST_F(MasterWriterTest, ScaledMasterHoldsEveryTypeAsItsClassAndWritesBackUnchanged) {
  // The writer and MasterShapedCount must be given the same scale, because the expected number of
  // records of each type is computed from it.
  const double scale = 0.02;
  const std::string path = TempPath("master_shaped.esm");
  ASSERT_TRUE(WriteMasterShaped(path.c_str(), scale, 7));
  CEsmFile file;
  ExpectLoadsAndWritesBack(path, file);

  std::map<std::string, int32_t> counts;
  for (int32_t i = 0; i < file.GetNumRecords(); ++i) {
    CEsmRecord* pRecord = file.GetRecord(i);
    const std::string type = TypeText(pRecord->GetType());
    ++counts[type];
    // Land textures and path grids have no class of their own; everything else must
    // have been read by its class.
    if (type != "LTEX" && type != "PGRD") {
      // typeid of the dereferenced pointer gives the record's dynamic type, so this fails when a
      // record was read as the plain base class.
      EXPECT_NE(typeid(*pRecord), typeid(CEsmRecord)) << type << " record " << i;
    }
  }
  EXPECT_EQ(file.GetRecord(0)->GetType(), EsmTypes::TES3);
  EXPECT_EQ(counts["TES3"], 1);
  for (const char* pType : s_MasterTypes) {
    SCOPED_TRACE(pType);
    // Without this lower bound, a type scaled down to nothing would pass the next check as 0
    // against 0.
    EXPECT_GE(MasterShapedCount(pType, scale), 1);
    EXPECT_EQ(counts[pType], MasterShapedCount(pType, scale));
  }
  // Topics hold from 1 to 19 responses each.
  EXPECT_GE(counts["INFO"], counts["DIAL"]);
  // Ten topics, for example, allow from 10 to 190 responses.
  EXPECT_LE(counts["INFO"], counts["DIAL"] * 19);
  // The 41 listed types plus TES3 and INFO make 43, so a type the list does not name fails here.
  EXPECT_EQ(counts.size(), std::size(s_MasterTypes) + 2);

  // The object list reads an ID and a display name of every listed item.
  for (const char* pType : {"WEAP", "CONT", "MISC", "ARMO", "CLOT", "INGR", "BOOK"}) {
    int32_t position = 0;
    CEsmRecord* pRecord = file.FindFirst(MakeEsmType(pType), position);
    ASSERT_NE(pRecord, nullptr) << pType;
    EXPECT_STRNE(pRecord->GetFieldString(ESM_FIELD_ID), "") << pType;
    EXPECT_STRNE(pRecord->GetFieldString(ESM_FIELD_NAME), "") << pType;
  }
}

TEST_F(MasterWriterTest, SameSeedGivesSameBytesAndAnotherSeedOthers) {
  const std::string a = TempPath("shaped_a.esm"), b = TempPath("shaped_b.esm"), c = TempPath("shaped_c.esm");
  // The scale is the same in all three calls, so only the seed can account for a difference
  // between the files.
  ASSERT_TRUE(WriteMasterShaped(a.c_str(), 0.005, 3));
  ASSERT_TRUE(WriteMasterShaped(b.c_str(), 0.005, 3));
  ASSERT_TRUE(WriteMasterShaped(c.c_str(), 0.005, 4));
  EXPECT_TRUE(ReadFileText(a) == ReadFileText(b));
  EXPECT_FALSE(ReadFileText(a) == ReadFileText(c));
  EXPECT_FALSE(WriteMasterShaped("/nonexistent-folder/x.esm", 0.005, 3));
}

TEST_F(MasterWriterTest, LoadOrderPluginsNameTheMasterAndLoad) {
  const std::string dir = TempPath("load_order");
  // TempPath only forms a name, so creating the folder is left to WriteLoadOrder.
  const std::vector<std::string> paths = WriteLoadOrder(dir.c_str(), 3, 1);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], dir + "/plugin000.esp");
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    CEsmFile file;
    ExpectLoadsAndWritesBack(path, file);
    // A fatal failure inside the helper ends the helper, not this test, so the record count is
    // checked again before the header is used.
    ASSERT_GT(file.GetNumRecords(), 1);
    CEsmRecord* pHeader = file.GetRecord(0);
    ASSERT_EQ(pHeader->GetType(), EsmTypes::TES3);
    int32_t position = 0;
    auto* pMaster = dynamic_cast<CEsmSubName*>(pHeader->FindFirstSubRecord(MakeEsmType("MAST"), position));
    // Null covers two failures: no MAST subrecord in the header, or one that was read as another
    // class.
    ASSERT_NE(pMaster, nullptr);
    EXPECT_STREQ(pMaster->GetName(), "Morrowind.esm");
  }
  EXPECT_TRUE(WriteLoadOrder("/nonexistent-folder/sub", 2, 1).empty());
}

#ifdef ESM_TEST_HAVE_JSON
// ---- the planted load order ----

int32_t Int(const std::string& bytes, size_t at) {
  int32_t value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// A file's records as bytes, by type and key: the ID in lower case, or "(x, y)" for an
// exterior cell and a landscape. Walked here from the bytes, apart from the generator.
std::map<std::string, std::string> RawRecords(const std::string& bytes) {
  // Each record is cut out by its stored size, which excludes the 16-byte header: a stored 40
  // means 56 bytes. Subrecords are stepped over in the same way with their 8-byte headers. The map
  // holds whole records, headers included, so callers can compare them byte for byte.
  std::map<std::string, std::string> records;
  for (size_t at = 0; at + 16 <= bytes.size();) {
    const size_t size = 16 + static_cast<size_t>(Int(bytes, at + 4));
    const std::string record = bytes.substr(at, size), type = record.substr(0, 4);
    at += size;
    std::string key;
    for (size_t sub = 16; sub + 8 <= record.size(); sub += 8 + static_cast<size_t>(Int(record, sub + 4))) {
      const std::string subType = record.substr(sub, 4), data = record.substr(sub + 8, Int(record, sub + 4));
      // Bit 0 of a cell's flags marks an interior, which is keyed by its name instead. A
      // landscape's INTV starts with x and y, while a cell's DATA has the flags first and the grid
      // at offsets 4 and 8.
      const bool grid =
          (type == "LAND" && subType == "INTV") || (type == "CELL" && subType == "DATA" && (Int(data, 0) & 1) == 0);
      // The grid replaces a key already taken from NAME, so a named exterior cell is still found
      // as, say, "(-2, -9)".
      if (grid && key.find('(') == std::string::npos) {
        const size_t base = type == "CELL" ? 4 : 0;
        key = "(" + std::to_string(Int(data, base)) + ", " + std::to_string(Int(data, base + 4)) + ")";
      } else if (subType == "NAME" && key.empty()) {
        // The key ends at the first zero byte; when there is none, find returns npos and substr
        // takes all the data.
        key = data.substr(0, data.find('\0'));
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      // Stopping here also keeps the references out: they follow with NAME and DATA subrecords of
      // their own, which could be taken for the cell's.
      if (type == "CELL" && subType == "DATA") break;  // the cell's key is known
    }
    // emplace keeps the first record of a key. Records with neither a NAME nor a grid share the
    // key of their type and a space, so only the first of them is held.
    if (type != "INFO" && type != "TES3") records.emplace(type + " " + key, record);
  }
  return records;
}

TEST_F(MasterWriterTest, PlantedLoadOrderHoldsWhatItsManifestLists) {
  const std::string dir = TempPath("planted");
  CPlantedOrder order;
  order.Count = 5;
  order.MasterScale = 0.02;
  order.Seed = 3;
  order.BigPluginMB = 2;
  const std::vector<std::string> paths = WritePlantedLoadOrder(dir.c_str(), order);
  ASSERT_EQ(paths.size(), 6u);
  EXPECT_EQ(paths[0], dir + "/Morrowind.esm");
  const std::string master = ReadFileText(paths[0]);

  // Every file loads whole and writes back; the plugins name the master with its size
  // and their times rise in load order.
  std::map<std::string, std::map<std::string, std::string>> records;
  // File times are compared in whole seconds and must rise strictly, so two files stamped within
  // the same second fail.
  int64_t lastTime = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    CEsmFile file;
    ExpectLoadsAndWritesBack(path, file);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_GT(info.st_mtime, lastTime);
    lastTime = info.st_mtime;
    // Dropping the folder and its slash leaves a name such as "plugin000.esp", the form in which
    // the manifest names files.
    const std::string name = path.substr(dir.size() + 1);
    records[name] = RawRecords(ReadFileText(path));
    if (path == paths[0]) continue;
    int32_t position = 0;
    CEsmRecord* pHeader = file.GetRecord(0);
    auto* pMaster = dynamic_cast<CEsmSubName*>(pHeader->FindFirstSubRecord(MakeEsmType("MAST"), position));
    ASSERT_NE(pMaster, nullptr);
    EXPECT_STREQ(pMaster->GetName(), "Morrowind.esm");
    // The search leaves the index of the MAST subrecord in position, and the master's size is
    // expected in the subrecord right after it.
    auto* pSize = dynamic_cast<CEsmSubLongPair*>(pHeader->GetSubRecord(position + 1));
    ASSERT_NE(pSize, nullptr);
    EXPECT_EQ(pSize->GetFirst(), static_cast<int32_t>(master.size()));
  }
  EXPECT_GE(std::filesystem::file_size(paths[1]), 2000000u) << "the big plugin";
  EXPECT_EQ(ReadFileText(dir + "/Morrowind.ini"),
            "[Game Files]\r\nGameFile0=Morrowind.esm\r\nGameFile1=plugin000.esp\r\nGameFile2=plugin001.esp\r\n"
            "GameFile3=plugin002.esp\r\nGameFile4=plugin003.esp\r\nGameFile5=plugin004.esp\r\n");
  const std::string cfg = ReadFileText(dir + "/openmw.cfg");
  EXPECT_EQ(cfg.substr(0, 6), "data=\"");
  // The data path varies with the temporary folder, so the text is matched from its closing quote
  // on. The last line, 22 characters with its line feed, is checked separately.
  EXPECT_NE(cfg.find("\"\ncontent=Morrowind.esm\ncontent=plugin000.esp\n"), std::string::npos) << cfg;
  EXPECT_EQ(cfg.substr(cfg.size() - 22), "content=plugin004.esp\n");

  const nlohmann::json manifest = nlohmann::json::parse(ReadFileText(dir + "/expected.json"));
  ASSERT_EQ(manifest.size(), 5u);
  std::map<std::string, int32_t> kinds;
  std::set<std::string> pluginsWithPlants;
  for (const auto& [file, plants] : manifest.items()) {
    for (const auto& plant : plants) {
      const std::string type = plant.at("type"), id = plant.at("id"), kind = plant.at("kind");
      SCOPED_TRACE(file + ": " + type + " " + id + " " + kind);
      ++kinds[kind];
      pluginsWithPlants.insert(file);
      // RawRecords lowers IDs but not types, so the manifest's ID is lowered before the type is
      // put in front. A grid key such as "(3, 4)" is unaffected.
      std::string key = id;
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      key = type + " " + key;
      ASSERT_EQ(records[file].count(key), 1u) << "the plugin does not hold the record";
      // This reference stays valid through the later lookups in records, since inserting into a
      // std::map does not move its elements.
      const std::string& copy = records[file][key];
      const bool inMaster = records["Morrowind.esm"].count(key) == 1;
      // The master's cell references are renumbered first; otherwise an unchanged cell would
      // differ from its original in the high byte of each reference number.
      const std::string original = inMaster ? AsPluginHoldsIt(records["Morrowind.esm"][key]) : std::string();
      if (plant.contains("stored_id")) {
        const std::string stored = plant.at("stored_id");
        EXPECT_NE(stored, id);
        // The stored ID may differ from the listed one in letter case only; the four-iterator form
        // of equal also rejects a difference in length.
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), id.begin(), id.end(),
                               [](char a, char b) { return std::tolower(a) == std::tolower(b); }));
        EXPECT_NE(copy.find(stored), std::string::npos);
      }
      if (kind == "identical") {
        EXPECT_TRUE(copy == original) << "not the master's bytes";
        continue;
      }
      // This one ID is exempt from needing an original in the master.
      if (id != "planted_new_misc") {
        ASSERT_TRUE(inMaster);
        EXPECT_FALSE(copy == original) << "the same bytes as the master's";
      }
      if (kind == "padding") {
        EXPECT_EQ(copy.size(), original.size() + 3);
        EXPECT_NE(copy.find(std::string(4, '\0')), std::string::npos);
      }
      if (kind == "near") {
        size_t differ = 0;
        // With unequal sizes the loop never runs, differ stays 0 and the check for exactly one
        // changed byte fails.
        for (size_t i = 0; i < copy.size() && copy.size() == original.size(); ++i) differ += copy[i] != original[i];
        EXPECT_EQ(differ, 1u);
      }
      // Each of these three lines reads as "if the kind is this, then": a moved reference changes
      // values but not the length, while an added one makes the record longer.
      EXPECT_TRUE(kind != "deleted" || copy.find("DELE") != std::string::npos);
      EXPECT_TRUE(kind != "moved-ref" || copy.size() == original.size());
      EXPECT_TRUE(kind != "added-ref" || copy.size() > original.size());
      if (kind != "conflict" && kind != "same-change") {
        EXPECT_FALSE(plant.contains("files"));
        continue;
      }
      // Every file the item names holds the record: differently for a conflict,
      // identically for the same change.
      const auto& files = plant.at("files");
      ASSERT_GE(files.size(), 2u);
      EXPECT_NE(std::find(files.begin(), files.end(), file), files.end());
      for (const auto& other : files) {
        ASSERT_EQ(records[other].count(key), 1u) << other;
        if (other == file) continue;
        // Both sides are booleans: equal bytes are required for same-change and forbidden for
        // conflict.
        EXPECT_EQ(records[other][key] == copy, kind == "same-change") << other;
        const auto& theirs = manifest.at(other.get<std::string>());
        // The listing must be mutual: each other file named here has an entry of its own with the
        // same ID and kind.
        EXPECT_NE(std::find_if(theirs.begin(), theirs.end(),
                               [&](const nlohmann::json& p) { return p.at("id") == id && p.at("kind") == kind; }),
                  theirs.end())
            << other << " does not list it";
      }
    }
  }
  for (const char* pKind :
       {"identical", "padding", "near", "deleted", "moved-ref", "added-ref", "override", "conflict", "same-change"}) {
    // The checks above run only for plants that exist, so a kind the generator left out would
    // otherwise go unnoticed.
    EXPECT_GT(kinds[pKind], 0) << pKind;
  }
  EXPECT_GE(kinds["identical"], 20) << "the big plugin's copies";
  EXPECT_GE(pluginsWithPlants.size(), 4u) << "spread over the plugins";
  // The deletion reads as one through the library.
  CEsmFile file;
  for (const auto& [name, plants] : manifest.items()) {
    for (const auto& plant : plants) {
      if (plant.at("kind") != "deleted") continue;
      ASSERT_TRUE(file.Read((dir + "/" + name).c_str()));
      bool deleted = false;
      // The ID and the deletion mark must be found on the same record; a deleted record with
      // another ID does not count.
      for (CEsmRecord* pRecord : file.GetRecords())
        deleted = deleted || (pRecord->IsID(plant.at("id").get<std::string>().c_str()) && pRecord->IsDeleted());
      EXPECT_TRUE(deleted) << plant;
    }
  }
}

TEST_F(MasterWriterTest, PlantedLoadOrderIsTheSameForTheSameSeed) {
  CPlantedOrder order;
  order.Count = 3;
  order.MasterScale = 0.005;
  const std::string a = TempPath("planted_a"), b = TempPath("planted_b");
  // Three plugins and the master make four paths.
  ASSERT_EQ(WritePlantedLoadOrder(a.c_str(), order).size(), 4u);
  ASSERT_EQ(WritePlantedLoadOrder(b.c_str(), order).size(), 4u);
  for (const char* pName : {"/Morrowind.esm", "/plugin001.esp", "/plugin002.esp", "/expected.json"}) {
    EXPECT_TRUE(ReadFileText(a + pName) == ReadFileText(b + pName)) << pName;
  }
  EXPECT_TRUE(WritePlantedLoadOrder("/nonexistent-folder/sub", order).empty());
  order.Count = 1;  // one plugin: no conflicts, and still a load order
  // This writes into the first folder again, so the manifest read next must have replaced the
  // earlier one. A conflict entry needs at least two plugins, hence none is expected here.
  ASSERT_EQ(WritePlantedLoadOrder(a.c_str(), order).size(), 2u);
  EXPECT_EQ(ReadFileText(a + "/expected.json").find("conflict"), std::string::npos);
}
#endif

}  // namespace
