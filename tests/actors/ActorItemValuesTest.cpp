// The named values of the actor and item blocks of the sample plugin, read and
// edited by path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "esm/core/EsmFile.h"
#include "esm/core/EsmValues.h"

namespace {
// Searches records in file order and returns the first subrecord with this tag under an exactly
// matching ID. A record that has the ID but lacks the tag does not end the search. The result is
// not const even though the file is, because the edit loop writes through it.
CEsmSubRecord* FindBlock(const CEsmFile& file, const char* pID, const char* pTag) {
  std::vector<CEsmSubRecord*> subs;
  for (CEsmRecord* pRecord : file.GetRecords()) {
    if (std::string(pRecord->GetID()) != pID) continue;
    pRecord->GetFileSubRecords(subs);
    for (CEsmSubRecord* pSub : subs) {
      if (pSub->IsType(MakeEsmType(pTag))) return pSub;
    }
  }
  // Both loops assert on this null before they use the block, so a misspelled ID or tag in a table
  // row fails that row's assertion instead of crashing.
  return nullptr;
}

// Takes a copy, so the bytes kept from before an edit do not change with the block.
std::vector<uint8_t> BytesOf(const CEsmSubRecord& sub) {
  return std::vector<uint8_t>(sub.GetData(), sub.GetData() + sub.GetDataSize());
}
}  // namespace

// The values a reader looks for, as the sample plugin holds them (its test records
// count up through their fields), then edits that must land on their bytes only.
TEST(ActorItemValues, SamplePluginValuesByPathAndEditsOnTheirBytes) {
  // The sample lies in a folder beside the source directory, hence the step up with "..".
  const std::filesystem::path path =
      std::filesystem::path(ESM_SOURCE_DIR) / ".." / "shared" / "corpus" / "all_types.esp";
  // A missing sample marks the test as skipped, not failed; a sample that is there but cannot be
  // read does fail.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample plugin at " << path;
  CEsmFile file;
  ASSERT_TRUE(file.Read(path.string().c_str()));

  // Each row names a block by record ID and tag, then a value by its path: a plain name, a member
  // after a dot, or an array element counted from 0 in brackets.
  struct SRead {
    const char* pID;
    const char* pTag;
    const char* pPath;
    // The expected text is the value as written out, not its raw number: flags are names joined by
    // a comma and a space, Vampire reads as "No", and EffectAttributes[1] as "-1", which shows
    // that the sign is kept.
    const char* pText;
  };
  // clang-format off
  const SRead reads[] = {
      {"test_npc",          "NPDT", "Skills.Block",              "26"},
      {"test_npc",          "NPDT", "Skills.Alchemy",            "10"},
      {"test_npc",          "NPDT", "Skills.HandToHand",         "0"},
      {"test_npc",          "NPDT", "Reputation",                "14"},
      {"test_npc",          "NPDT", "Gold",                      "777"},
      {"test_npc_autocalc", "NPDT", "Reputation",                "6"},
      {"test_npc_autocalc", "NPDT", "Rank",                      "2"},
      {"test_creature",     "NPDT", "Attributes.Strength",       "2"},
      {"test_creature",     "NPDT", "Attributes.Luck",           "9"},
      {"test_creature",     "NPDT", "Fatigue",                   "12"},
      {"test_creature",     "NPDT", "Stealth",                   "16"},
      {"test_creature",     "NPDT", "AttackMin[1]",              "19"},
      {"test_creature",     "NPDT", "AttackMax[2]",              "22"},
      {"test_creature",     "NPDT", "Gold",                      "777"},
      {"test_class",        "CLDT", "FavoredAttributes[1]",      "1"},
      {"test_class",        "CLDT", "MinorSkills[0]",            "5"},
      {"test_class",        "CLDT", "MajorSkills[0]",            "0"},
      {"test_class",        "CLDT", "MajorSkills[4]",            "4"},
      {"test_class",        "CLDT", "AutoCalcFlags",             "Weapons, Armor, Clothing, Books, Ingredients, Picks, "
                                                                 "Probes, Lights, Apparatus, RepairItems, Spells, "
                                                                 "MagicItems, Potions, Training, Spellmaking, "
                                                                 "Enchanting, Repair"},
      {"test_faction",      "FADT", "FavoredAttributes[0]",      "3"},
      {"test_faction",      "FADT", "RankAttribute2[1]",         "2"},
      {"test_faction",      "FADT", "RankReputation[0]",         "1"},
      {"test_faction",      "FADT", "RankPrimarySkill[2]",       "0"},
      {"test_faction",      "FADT", "FavoredSkills[0]",          "6"},
      {"test_faction",      "FADT", "FavoredSkills[5]",          "1"},
      {"test_faction",      "FADT", "FavoredSkills[6]",          "0"},
      {"test_faction",      "FADT", "Flags",                     ""},
      {"test_race",         "RADT", "BonusSkills[2]",            "11"},
      {"test_race",         "RADT", "Bonuses[2]",                "3"},
      {"test_race",         "RADT", "MaleAttributes.Strength",   "1"},
      {"test_race",         "RADT", "FemaleAttributes.Strength", "8"},
      {"test_race",         "RADT", "FemaleAttributes.Luck",     "1"},
      {"test_race",         "RADT", "Weight.Female",             "1"},
      {"test_race",         "RADT", "Flags",                     "Playable, Beast"},
      {"test_light",        "LHDT", "Color.Red",                 "5"},
      {"test_light",        "LHDT", "Color.Blue",                "7"},
      {"test_light",        "LHDT", "Flags",                     "Dynamic, CanCarry, Negative, Flicker, Fire, "
                                                                 "OffByDefault"},
      {"test_ingredient",   "IRDT", "EffectSkills[0]",           "0"},
      {"test_ingredient",   "IRDT", "EffectAttributes[0]",       "3"},
      {"test_ingredient",   "IRDT", "EffectAttributes[1]",       "-1"},
      {"test_bodypart_a_f", "BYDT", "Vampire",                   "No"},
      {"test_bodypart_a_f", "BYDT", "Flags",                     "Female"},
  };
  // clang-format on
  for (const SRead& read : reads) {
    // Adds the record ID and path to failure messages in this pass; without it a failure would
    // point to the shared assertion but not to the row.
    SCOPED_TRACE(std::string(read.pID) + " " + read.pPath);
    const CEsmSubRecord* pBlock = FindBlock(file, read.pID, read.pTag);
    // An ASSERT ends the whole test, so later rows and the edits do not run. The EXPECT on the
    // text lets the remaining rows continue.
    ASSERT_NE(pBlock, nullptr);
    std::string text;
    // The layout is asked of the block itself, because the tag does not settle it: NPDT occurs
    // under both test_npc and test_creature, with different paths.
    ASSERT_TRUE(GetEsmBlockValue(pBlock, *pBlock->GetValueLayout(), read.pPath, text));
    EXPECT_EQ(text, read.pText);
  }

  // These rows run after the reads because they change the same loaded file: test_light, for one,
  // has its Flags checked above and replaced here.
  struct SEdit {
    const char* pID;
    const char* pTag;
    const char* pPath;
    const char* pText;
    // Counted in bytes from the start of the block's data, not of the record: RankReputation[9]
    // covers bytes 204 to 207.
    int32_t Offset;
    // The size of this list also states how wide the value is: Skills.Alchemy takes one byte,
    // Attributes.Speed four. Wider numbers have the low byte first, so 300, which is 0x12c, is
    // 0x2c, 1, 0, 0. A flag text replaces the whole set: "Dynamic, Pulse" gives 0x81, two bits,
    // and the other flags that were read above are cleared.
    std::vector<uint8_t> Bytes;
  };
  // clang-format off
  const SEdit edits[] = {
      {"test_npc",          "NPDT", "Skills.Alchemy",        "50",                  26,  {50}},
      {"test_creature",     "NPDT", "Attributes.Speed",      "60",                  24,  {60, 0, 0, 0}},
      {"test_creature",     "NPDT", "AttackMax[0]",          "300",                 72,  {0x2c, 1, 0, 0}},
      {"test_class",        "CLDT", "AutoCalcFlags",         "MiscItems, Training", 56,  {0, 0x44, 0, 0}},
      {"test_faction",      "FADT", "RankReputation[9]",     "100",                 204, {100, 0, 0, 0}},
      {"test_faction",      "FADT", "Flags",                 "Hidden",              236, {1, 0, 0, 0}},
      {"test_race",         "RADT", "FemaleAttributes.Luck", "40",                  116, {40, 0, 0, 0}},
      {"test_light",        "LHDT", "Flags",                 "Dynamic, Pulse",      20,  {0x81, 0, 0, 0}},
      {"test_light",        "LHDT", "Color.Green",           "200",                 17,  {200}},
      {"test_bodypart_a_f", "BYDT", "Vampire",               "Yes",                 1,   {1}},
      {"test_misc_p",       "MCDT", "Flags",                 "Key",                 8,   {1, 0, 0, 0}},
  };
  // clang-format on
  for (const SEdit& edit : edits) {
    SCOPED_TRACE(std::string(edit.pID) + " " + edit.pPath);
    CEsmSubRecord* pBlock = FindBlock(file, edit.pID, edit.pTag);
    ASSERT_NE(pBlock, nullptr);
    // Taken anew for each row, so earlier edits to the same block are part of the expectation: the
    // AttackMax[0] row for test_creature starts from bytes that already hold the new Speed.
    std::vector<uint8_t> expected = BytesOf(*pBlock);
    // The copy does not extend the vector, so a row's offset plus its byte count must lie within
    // the block: 236 with four bytes needs at least 240.
    std::copy(edit.Bytes.begin(), edit.Bytes.end(), expected.begin() + edit.Offset);
    EXPECT_EQ(SetEsmBlockValue(pBlock, *pBlock->GetValueLayout(), edit.pPath, edit.pText), "");
    // Compares the whole block, size included, so an edit that also changes a neighbouring byte or
    // the length fails, even when the named value itself came out right.
    EXPECT_EQ(BytesOf(*pBlock), expected);
  }
}
