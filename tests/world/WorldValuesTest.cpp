// The named values of the world, entry and header blocks of a real plugin: what a
// person looks up by path reads as the file holds it, and an edit by path lands on
// the bytes the layout gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "esm/core/EsmFile.h"
#include "esm/core/EsmValues.h"

namespace {
// Resolved from the source directory set at build time, so the tests find the plugin wherever they
// are started; without the file they are skipped, not failed.
const std::filesystem::path kPlugin =
    std::filesystem::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus" / "all_types.esp";

// The `nth` subrecord of type `pSub` in the record of type `pType` and ID `pID`.
CEsmSubRecord* FindBlock(CEsmFile& file, const char* pType, const char* pID, const char* pSub, int32_t nth = 0) {
  // One vector serves for each matching record in turn; the pointers in it belong to the file, so
  // a returned block is good only while the file lives.
  std::vector<CEsmSubRecord*> subs;
  for (CEsmRecord* pRecord : file.GetRecords()) {
    if (!pRecord->IsType(MakeEsmType(pType)) || std::strcmp(pRecord->GetID(), pID) != 0) continue;
    pRecord->GetFileSubRecords(subs);
    for (CEsmSubRecord* pSubRecord : subs) {
      // The counter drops only when the type matches, because && stops before it otherwise. With
      // nth = 1 the first match leaves 0 and the second is returned. The count runs on across
      // records that share the type and ID.
      if (pSubRecord->IsType(MakeEsmType(pSub)) && nth-- == 0) return pSubRecord;
    }
  }
  return nullptr;
}

// One value to read: the record and block that hold it, the path inside the block, and the text
// expected for it.
struct CBlockCase {
  const char* pType;
  const char* pID;
  const char* pSub;
  // Zero-based among the blocks of the same type, so 1 is the second SNAM or ENAM of the record.
  int32_t Nth;
  const char* pPath;
  const char* pText;
};
}  // namespace

TEST(WorldValues, ValuesReadByPathAsThePluginHoldsThem) {
  if (!std::filesystem::exists(kPlugin)) GTEST_SKIP() << "no plugin at " << kPlugin;
  CEsmFile file;
  ASSERT_TRUE(file.Read(kPlugin.string().c_str()));
  // clang-format off
  const CBlockCase cases[] = {
      {"TES3", "",                    "HEDR", 0, "Version",          "1.3"},
      {"TES3", "",                    "HEDR", 0, "RecordCount",      "79"},
      {"TES3", "",                    "HEDR", 0, "Flags",            ""},
      {"REGN", "test_region",         "WEAT", 0, "Chances.Clear",    "1"},
      {"REGN", "test_region",         "WEAT", 0, "Chances.Blizzard", "55"},
      {"REGN", "test_region",         "SNAM", 1, "Sound",            "magic sound"},
      {"REGN", "test_region",         "SNAM", 1, "Chance",           "50"},
      {"SCPT", "test_script",         "SCHD", 0, "Name",             "test_script"},
      {"SCPT", "test_script",         "SCHD", 0, "Floats",           "1"},
      {"SCPT", "test_script",         "SCHD", 0, "VariablesSize",    "32"},
      {"SPEL", "test_spellmaking",    "SPDT", 0, "Flags",            "Autocalc, PCStart, AlwaysSucceeds"},
      {"SPEL", "test_spellmaking",    "ENAM", 0, "Effect",           "Absorb Attribute"},
      {"SPEL", "test_spellmaking",    "ENAM", 0, "Attribute",        "Agility"},
      {"SPEL", "test_spellmaking",    "ENAM", 0, "Skill",            "-1"},
      {"SPEL", "test_spellmaking",    "ENAM", 0, "Range",            "Touch"},
      {"SPEL", "test_spellmaking",    "ENAM", 1, "MagnitudeMax",     "7"},
      {"CELL", "test_interior",       "AMBI", 0, "Sunlight.Green",   "217"},
      {"INFO", "1729532392404917677", "DATA", 0, "Type",             "Journal"},
      {"INFO", "1729532392404917677", "DATA", 0, "Sex",              "-1"},
      {"INFO", "2717620843215919047", "SCVR", 1, "Function",         "sX"},
      {"INFO", "2717620843215919047", "SCVR", 1, "Name",             "test_short"},
      {"NPC_", "test_npc",            "AIDT", 0, "Flee",             "2"},
      {"NPC_", "test_npc",            "NPCO", 0, "Item",             "test_misc"},
      {"NPC_", "test_npc",            "NPCS", 0, "Spell",            "test_spellmaking"},
      {"NPC_", "test_npc",            "AI_W", 0, "Chances.Idle9",    "11"},
      {"NPC_", "test_npc",            "AI_T", 0, "Position.Z",       "3"},
      {"NPC_", "test_npc",            "AI_E", 0, "Target",           "player"},
      {"NPC_", "test_npc",            "AI_A", 0, "Target",           "player"},
  };
  // clang-format on
  for (const CBlockCase& c : cases) {
    SCOPED_TRACE(std::string(c.pType) + " " + c.pID + " " + c.pSub + " " + c.pPath);
    const CEsmSubRecord* pBlock = FindBlock(file, c.pType, c.pID, c.pSub, c.Nth);
    // Stops the test at a missing block, since the next lines use the pointer.
    ASSERT_NE(pBlock, nullptr);
    std::string text;
    // The layout comes from the block itself, which lets one loop read many block types; a false
    // result means the path named no value there.
    ASSERT_TRUE(GetEsmBlockValue(pBlock, *pBlock->GetValueLayout(), c.pPath, text));
    EXPECT_EQ(text, c.pText);
  }
}

namespace {
// One edit and its result. There is no count of blocks to skip: an edit goes to the first block of
// its type in the record.
struct CEditCase {
  const char* pType;
  const char* pID;
  const char* pSub;
  const char* pPath;
  const char* pText;
  int32_t Offset;              // where the value's bytes start
  // Written low byte first: "Weapons 0x4000" combines to 0x4001 and is stored as 01 40 00 00, and
  // -2.5 is the float 0xC0200000, stored as 00 00 20 C0.
  std::vector<uint8_t> Bytes;  // what they hold after the edit
};
}  // namespace

TEST(WorldValues, AnEditByPathChangesOnlyTheBytesOfItsValue) {
  if (!std::filesystem::exists(kPlugin)) GTEST_SKIP() << "no plugin at " << kPlugin;
  CEsmFile file;
  ASSERT_TRUE(file.Read(kPlugin.string().c_str()));
  // clang-format off
  const CEditCase cases[] = {
      {"TES3", "",                    "HEDR", "Flags",          "Master",           4, {0x01, 0, 0, 0}},
      {"TES3", "",                    "HEDR", "Author",         "me",               8, {'m', 'e', 0}},
      {"REGN", "test_region",         "WEAT", "Chances.Snow",   "20",               8, {20}},
      {"SPEL", "test_spellmaking",    "ENAM", "Skill",          "Alchemy",          2, {16}},
      {"SPEL", "test_spellmaking",    "ENAM", "Effect",         "Fortify Skill",    0, {83, 0}},
      {"NPC_", "test_npc",            "AIDT", "Services",       "Weapons 0x4000",   8, {0x01, 0x40, 0, 0}},
      {"NPC_", "test_npc",            "AI_T", "Position.X",     "-2.5",             0, {0, 0, 0x20, 0xc0}},
      {"NPC_", "test_npc",            "AI_W", "Chances.Idle2",  "60",               5, {60}},
      {"INFO", "1729532392404917677", "DATA", "Sex",            "Female",           9, {1}},
      {"INFO", "2717620843215919047", "SCVR", "Operator",       "4",                4, {'4'}},
      {"INFO", "2717620843215919047", "SCVR", "Name",           "test_global",      5, {'t', 'e', 's', 't', '_', 'g',
                                                                                        'l', 'o', 'b', 'a', 'l', 0, 0}},
      {"CELL", "test_interior",       "AMBI", "Fog.Blue",       "200",             10, {200}},
  };
  // clang-format on
  for (const CEditCase& c : cases) {
    SCOPED_TRACE(std::string(c.pType) + " " + c.pID + " " + c.pSub + " " + c.pPath);
    CEsmSubRecord* pBlock = FindBlock(file, c.pType, c.pID, c.pSub);
    ASSERT_NE(pBlock, nullptr);
    // Taken anew before each edit, because the cases share one loaded file and several edit the
    // same block: the second edit of the spell's ENAM must keep the skill the first one set.
    std::vector<uint8_t> expected(pBlock->GetData(), pBlock->GetData() + pBlock->GetDataSize());
    // Lays the expected bytes over the old ones. They must fit inside the block, as copying does
    // not extend the vector.
    std::copy(c.Bytes.begin(), c.Bytes.end(), expected.begin() + c.Offset);
    // The edit returns an error text, and an empty one means it succeeded.
    EXPECT_EQ(SetEsmBlockValue(pBlock, *pBlock->GetValueLayout(), c.pPath, c.pText), "");
    // Compares the length as well as the bytes: a shorter name is filled with zeros, as in the
    // "test_global" row, and does not shrink the block.
    EXPECT_EQ(std::vector<uint8_t>(pBlock->GetData(), pBlock->GetData() + pBlock->GetDataSize()), expected);
  }
}
