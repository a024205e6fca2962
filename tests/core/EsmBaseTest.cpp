// Tests of the game value name tables and their lookups.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "esm/core/EsmBase.h"
#include "esm/core/EsmType.h"

namespace {

// The game setting key the naming rule gives for a display name: "sEffect" and the
// words of the name, each starting with a capital, without the blanks between them.
std::string RegularSettingKey(const std::string& name) {
  // Only the first letter of a word changes: "Weakness to Fire" gives "sEffectWeaknessToFire", and
  // "SlowFall" keeps its inner capital. "EXTRA SPELL" gives "sEffectEXTRASPELL", which is why row
  // 126 is among the irregular ones.
  std::string key = "sEffect";
  bool wordStart = true;
  for (char c : name) {
    if (c == ' ') {
      wordStart = true;
      continue;
    }
    // toupper is undefined for negative values other than EOF, so a char that may be signed goes
    // through unsigned char first.
    key += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    wordStart = false;
  }
  return key;
}

// The rows whose setting key does not follow the naming rule.
// clang-format off
const std::map<int32_t, std::string> kIrregularKeys = {
    {19, "sEffectDrainSpellpoints"},       {76, "sEffectRestoreSpellPoints"},
    {81, "sEffectFortifySpellpoints"},     {84, "sEffectFortifyMagickaMultiplier"},
    {87, "sEffectAbsorbSpellPoints"},      {108, "sEffectSummonLeastBonewalker"},
    {113, "sEffectSummonGoldensaint"},     {117, "sEffectFortifyAttackBonus"},
    {118, "sEffectCommandCreatures"},      {119, "sEffectCommandHumanoids"},
    {126, "sEffectExtraSpell"},            {132, "sEffectCorpus"},
    {137, "sEffectStuntedFabricant"},
};
// clang-format on

struct SFlagRange {
  // The flags shared by a run of effect rows. First and Last both belong to the run, so a single
  // row has them equal.
  uint32_t Flags;
  int32_t First;
  int32_t Last;
};

// clang-format off
const SFlagRange kFlagRanges[] = {
    {0x00, 126, 126}, {0x08, 69, 73},   {0x09, 0, 0},     {0x09, 2, 2},     {0x09, 45, 46},
    {0x0A, 39, 39},   {0x0A, 57, 57},   {0x0B, 1, 1},     {0x0B, 3, 11},    {0x0B, 14, 38},
    {0x0B, 40, 43},   {0x0B, 47, 48},   {0x0B, 67, 68},   {0x0B, 74, 100},  {0x0B, 117, 117},
    {0x18, 60, 63},   {0x18, 133, 133}, {0x19, 102, 116}, {0x19, 120, 125}, {0x19, 127, 132},
    {0x19, 134, 134}, {0x19, 136, 136}, {0x1B, 59, 59},   {0x1B, 64, 66},   {0x1B, 135, 135},
    {0x1D, 137, 137}, {0x21, 58, 58},   {0x23, 44, 44},   {0x23, 49, 56},   {0x23, 118, 119},
    {0x2B, 12, 13},   {0x31, 101, 101},
};
// clang-format on

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// ---- Magic effects ----

TEST(EsmBaseEffects, SettingKeysFollowNamingRuleExceptIrregularRows) {
  // Each row is held to one of two rules. Row 19, "Drain Magicka", would give
  // "sEffectDrainMagicka", but the table must hold "sEffectDrainSpellpoints" as listed above.
  for (int32_t i = 0; i < ESM_EFFECT_COUNT; ++i) {
    SCOPED_TRACE("effect " + std::to_string(i));
    const CEsmEffectData& row = g_EsmEffects[i];
    ASSERT_NE(row.pName, nullptr);
    ASSERT_NE(row.pSettingKey, nullptr);
    const std::string regular = RegularSettingKey(row.pName);
    auto irregular = kIrregularKeys.find(i);
    if (irregular == kIrregularKeys.end()) {
      EXPECT_EQ(row.pSettingKey, regular);
    } else {
      EXPECT_EQ(row.pSettingKey, irregular->second);
      // A listed exception must really be one: a key that agrees with the naming rule fails here
      // until its entry is taken out of the irregular list.
      EXPECT_NE(row.pSettingKey, regular);
    }
  }
}

TEST(EsmBaseEffects, FlagsByRow) {
  // Counts how often the ranges reach each row. The last loop wants exactly 1: a gap between
  // ranges leaves 0 and an overlap gives 2, so a new effect row needs its flags entered in the
  // ranges as well.
  std::vector<int> assigned(ESM_EFFECT_COUNT, 0);
  for (const SFlagRange& range : kFlagRanges) {
    for (int32_t i = range.First; i <= range.Last; ++i) {
      ++assigned[i];
      EXPECT_EQ(g_EsmEffects[i].Flags, range.Flags) << "effect " << i;
    }
  }
  for (int32_t i = 0; i < ESM_EFFECT_COUNT; ++i) EXPECT_EQ(assigned[i], 1) << "effect " << i;
}

TEST(EsmBaseEffects, NamesByNumber) {
  // clang-format off
  const std::pair<int32_t, const char*> cases[] = {
      {0, "Water Breathing"}, {11, "SlowFall"},       {28, "Weakness to Fire"},
      {63, "Almsivi Intervention"}, {84, "Fortify Maximum Magicka"},
      {101, "Turn Undead"},   {126, "EXTRA SPELL"},    {132, "Corprus"},
      {136, "Stunted Magicka"}, {137, "sEffectSummonFabricant"},
  };
  // clang-format on
  for (const auto& [number, name] : cases) EXPECT_STREQ(GetEffectName(number), name) << number;
  // Numbers just outside the table and at the ends of int32_t must give an empty string and not
  // null, so that callers can print the result without a check.
  for (int32_t number : {-1, 138, INT32_MIN, INT32_MAX}) {
    ASSERT_NE(GetEffectName(number), nullptr);
    EXPECT_STREQ(GetEffectName(number), "") << number;
  }
}

// Six spellings a row, all through one lookup that takes keys and names alike. Each must lead back
// to its own row, so no two rows may share a text, even one that differs only in case.
TEST(EsmBaseEffects, IndexOfEveryKeyAndNameInAnyCase) {
  for (int32_t i = 0; i < ESM_EFFECT_COUNT; ++i) {
    const std::string key = g_EsmEffects[i].pSettingKey;
    const std::string name = g_EsmEffects[i].pName;
    for (const std::string& text : {key, Lower(key), Upper(key), name, Lower(name), Upper(name)})
      EXPECT_EQ(GetEffectIndex(text.c_str()), i) << text;
  }
}

// Only whole texts stored in the table match; keys are not worked out from names. Row 137 is found
// by its stored name "sEffectSummonFabricant", but not by "Summon Fabricant". A null text gives -1
// like any other miss.
TEST(EsmBaseEffects, IndexOfTextsNoRowHolds) {
  // clang-format off
  const char* cases[] = {
      "sEffectDrainMagicka",   // what the naming rule alone gives for row 19
      "Summon Fabricant",
      "sEffectSummon Fabricant",
      "Drain",                 // prefix of a name
      "Drain Magicka ",        // trailing blank is not trimmed
      " Drain Magicka",
      "sEffect",
      "",
      nullptr,
  };
  // clang-format on
  for (const char* text : cases) EXPECT_EQ(GetEffectIndex(text), -1) << (text ? text : "(null)");
}

// ---- Skills ----

TEST(EsmBaseSkills, NamesAndActionsByNumber) {
  const char* names[ESM_SKILL_COUNT] = {
      "Block",       "Armorer",     "Medium Armor", "Heavy Armor", "Blunt Weapon", "Long Blade",  "Axe",
      "Spear",       "Athletics",   "Enchant",      "Destruction", "Alteration",   "Illusion",    "Conjuration",
      "Mysticism",   "Restoration", "Alchemy",      "Unarmored",   "Security",     "Sneak",       "Acrobatics",
      "Light Armor", "Short Blade", "Marksman",     "Mercantile",  "Speechcraft",  "Hand-to-hand"};
  // How many of a skill's four action slots are in use, by skill number: skill 9, Enchant, uses
  // all four and skill 8, Athletics, two.
  const int actionCounts[ESM_SKILL_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 4, 1, 1, 1, 1,
                                             1, 1, 2, 1, 2, 2, 2, 1, 1, 1, 2, 2, 1};
  for (int32_t i = 0; i < ESM_SKILL_COUNT; ++i) {
    SCOPED_TRACE("skill " + std::to_string(i));
    EXPECT_STREQ(GetSkillName(i), names[i]);
    // This compares addresses, not letters: the lookup hands out the table's own string, which the
    // caller must not free.
    EXPECT_EQ(GetSkillName(i), g_EsmSkills[i].pName);
    for (int slot = 0; slot < 4; ++slot) {
      // Used slots come first and the rest are null, so code walking the actions may stop at the
      // first null.
      if (slot < actionCounts[i]) EXPECT_NE(g_EsmSkills[i].pActions[slot], nullptr) << "slot " << slot;
      else EXPECT_EQ(g_EsmSkills[i].pActions[slot], nullptr) << "slot " << slot;
    }
  }
  EXPECT_STREQ(g_EsmSkills[9].pActions[3], "Cast When Strikes");
  // The text is compared letter for letter, so a change of spelling in the table must be made here
  // too.
  EXPECT_STREQ(g_EsmSkills[16].pActions[1], "Ingrediant Use");
  EXPECT_STREQ(g_EsmSkills[25].pActions[1], "Failed Persuasion");
  for (int32_t number : {-1, 27, INT32_MIN, INT32_MAX}) {
    ASSERT_NE(GetSkillName(number), nullptr);
    EXPECT_STREQ(GetSkillName(number), "") << number;
  }
}

TEST(EsmBaseSkills, IndexOfNames) {
  for (int32_t i = 0; i < ESM_SKILL_COUNT; ++i) {
    const std::string name = g_EsmSkills[i].pName;
    EXPECT_EQ(GetSkillIndex(Lower(name).c_str()), i) << name;
    EXPECT_EQ(GetSkillIndex(Upper(name).c_str()), i) << name;
  }
  // Case is ignored but nothing else is: a blank for a hyphen, a trailing blank, a shortened name
  // and a lengthened one all miss.
  const char* misses[] = {"hand to hand", "Hand-to-hand ", "Bloc", "Blocks", "", nullptr};
  for (const char* text : misses) EXPECT_EQ(GetSkillIndex(text), -1) << (text ? text : "(null)");
}

TEST(EsmBaseSkills, FindSkillSetsNumberOnlyOnMatch) {
  // 99 is no skill number, so it shows whether the call wrote to the variable. Success must
  // overwrite it, even with 0 for Block.
  int32_t skill = 99;
  EXPECT_TRUE(FindSkill("BLOCK", skill));
  EXPECT_EQ(skill, 0);
  EXPECT_TRUE(FindSkill("hand-to-hand", skill));
  EXPECT_EQ(skill, 26);

  // Set again because the last match left 26 here, a valid number that would look like a result.
  skill = 99;
  EXPECT_FALSE(FindSkill("Hand to hand", skill));
  EXPECT_EQ(skill, 99);
  EXPECT_FALSE(FindSkill(nullptr, skill));
  EXPECT_EQ(skill, 99);
}

// ---- Attributes ----

TEST(EsmBaseAttributes, ListHoldsFullThenShortNames) {
  const char* full[] = {"Strength", "Intelligence", "Willpower",   "Agility",
                        "Speed",    "Endurance",    "Personality", "Luck"};
  // Short forms are a list of their own and not the first three letters: Speed is "Spd".
  const char* brief[] = {"Str", "Int", "Wil", "Agi", "Spd", "End", "Per", "Luc"};
  // The table has two halves with the same numbers. Speed stands in row 4 and "Spd" in row 12, and
  // both hold the value 4, so a row number is an attribute number only in the first half.
  for (int32_t i = 0; i < ESM_ATTRIBUTE_COUNT; ++i) {
    EXPECT_EQ(g_EsmAttributes[i].Value, i);
    EXPECT_STREQ(g_EsmAttributes[i].pName, full[i]);
    EXPECT_EQ(g_EsmAttributes[i + ESM_ATTRIBUTE_COUNT].Value, i);
    EXPECT_STREQ(g_EsmAttributes[i + ESM_ATTRIBUTE_COUNT].pName, brief[i]);
    EXPECT_STREQ(GetAttributeName(i), full[i]);
  }
  // Row 16 has a null name, which ends the list for code that walks it without a count.
  EXPECT_EQ(g_EsmAttributes[2 * ESM_ATTRIBUTE_COUNT].pName, nullptr);
  // 8 and 15 are real rows of the table, the first and last short names, but no attribute numbers.
  // The lookup must therefore stop at the attribute count and not at the table's length.
  for (int32_t number : {-1, 8, 15, INT32_MIN, INT32_MAX}) {
    ASSERT_NE(GetAttributeName(number), nullptr);
    EXPECT_STREQ(GetAttributeName(number), "") << number;
  }
}

TEST(EsmBaseAttributes, FindAttributeByFullOrShortName) {
  const std::pair<const char*, int32_t> cases[] = {
      {"spd", 4}, {"Speed", 4}, {"SPEED", 4}, {"Str", 0}, {"strength", 0}, {"LUC", 7}, {"luck", 7},
  };
  for (const auto& [name, number] : cases) {
    // Starting from a number no attribute has makes a missing write visible, above all for
    // Strength, whose number is 0.
    int32_t attribute = -5;
    EXPECT_TRUE(FindAttribute(name, attribute)) << name;
    EXPECT_EQ(attribute, number) << name;
  }
}

TEST(EsmBaseAttributes, FindAttributeFailsWithoutTouchingNumber) {
  // The cast is needed because the element type of the braced list is deduced: a bare nullptr
  // beside string literals would not compile.
  for (const char* name : {"Sped", "Spee", "Speed ", "Charisma", "", static_cast<const char*>(nullptr)}) {
    int32_t attribute = 42;
    EXPECT_FALSE(FindAttribute(name, attribute)) << (name ? name : "(null)");
    EXPECT_EQ(attribute, 42);
  }
}

// ---- Schools and specializations ----

TEST(EsmBaseSchools, NamesByNumber) {
  const char* names[] = {"Alteration", "Conjuration", "Destruction", "Illusion", "Mysticism", "Restoration"};
  for (int32_t i = 0; i < ESM_SCHOOL_COUNT; ++i) EXPECT_STREQ(GetMagicSchoolName(i), names[i]);
  for (int32_t number : {-1, 6, INT32_MIN, INT32_MAX}) {
    ASSERT_NE(GetMagicSchoolName(number), nullptr);
    EXPECT_STREQ(GetMagicSchoolName(number), "") << number;
  }
}

TEST(EsmBaseSpecializations, NamesByNumber) {
  EXPECT_STREQ(GetSpecializationName(0), "Combat");
  EXPECT_STREQ(GetSpecializationName(1), "Magic");
  EXPECT_STREQ(GetSpecializationName(2), "Stealth");
  // Unlike the other name lookups here, this one answers "Unknown" and not an empty string for a
  // number out of range.
  for (int32_t number : {-1, 3, INT32_MIN, INT32_MAX}) EXPECT_STREQ(GetSpecializationName(number), "Unknown") << number;
}

// ---- Animation groups and biped parts ----

TEST(EsmBaseAnimGroups, RowsCoverGroupNumbersExceptTheGaps) {
  // insert reports false for a value already present, so the sets find duplicates while the rows
  // are walked. Names go in lower case, since two that differ only in case would be the same to a
  // lookup that ignores case.
  std::set<int32_t> numbers;
  std::set<std::string> names;
  int32_t rows = 0;
  for (; g_EsmAnimGroups[rows].pName != nullptr; ++rows) {
    // The row after the last must be the one with the null name. If that end mark is missing, this
    // stops the walk before it reads further past the table.
    ASSERT_LT(rows, ESM_ANIMGROUP_COUNT);
    EXPECT_TRUE(numbers.insert(g_EsmAnimGroups[rows].Value).second) << g_EsmAnimGroups[rows].Value;
    EXPECT_TRUE(names.insert(Lower(g_EsmAnimGroups[rows].pName)).second) << g_EsmAnimGroups[rows].pName;
  }
  EXPECT_EQ(rows, ESM_ANIMGROUP_COUNT);
  // Numbers 0 to 141 without the four gaps make 138, one for each row. Comparing whole sets finds
  // both a missing number and one that should not be there.
  std::set<int32_t> expected;
  for (int32_t n = 0; n <= 141; ++n)
    if (n != 57 && n != 126 && n != 127 && n != 128) expected.insert(n);
  EXPECT_EQ(numbers, expected);

  // Rows whose numbers do not follow their names' order.
  // clang-format off
  const std::pair<int32_t, std::pair<int32_t, const char*>> spots[] = {
      {0, {131, "BowAndArrow"}}, {12, {22, "Hit3"}},           {13, {21, "Hit4"}},
      {15, {0, "idle"}},         {86, {125, "SpellTurnRight"}}, {87, {124, "SpellTurnLeft"}},
      {137, {135, "WeaponTwoWide"}},
  };
  // clang-format on
  for (const auto& [row, entry] : spots) {
    // A row's place is not its group number: row 12 holds Hit3 with number 22, and row 13 holds
    // Hit4 with 21. Code that has a number must search the Value fields and not index the table
    // with it.
    EXPECT_EQ(g_EsmAnimGroups[row].Value, entry.first) << row;
    EXPECT_STREQ(g_EsmAnimGroups[row].pName, entry.second) << row;
  }
}

TEST(EsmBaseBipedParts, NamesEndWithNull) {
  // The array is one entry longer than the count, and that extra entry is the null that ends it.
  for (int32_t i = 0; i < ESM_BIPEDPART_COUNT; ++i) EXPECT_NE(g_EsmBipedParts[i], nullptr) << i;
  EXPECT_EQ(g_EsmBipedParts[ESM_BIPEDPART_COUNT], nullptr);
  EXPECT_STREQ(g_EsmBipedParts[0], "Head");
  EXPECT_STREQ(g_EsmBipedParts[10], "Shield");
  EXPECT_STREQ(g_EsmBipedParts[23], "Right Pauldron");
  EXPECT_STREQ(g_EsmBipedParts[26], "Tail");
}

// Folding a type code upper-cases exactly the ASCII letters a to z of each byte and
// leaves every other byte value alone, in every position.
TEST(EsmTypeFold, FoldsOnlyLowerCaseLettersInEveryByte) {
  // All 256 byte values in each of the four places. Position counts from the lowest eight bits,
  // whatever the order of the letters in the code.
  for (int position = 0; position < 4; ++position) {
    for (uint32_t c = 0; c < 256; ++c) {
      const uint32_t expected = (c >= 'a' && c <= 'z') ? c - 0x20 : c;
      // The tested byte is cleared first, so that OR puts exactly c in its place and nothing of
      // the old letter remains.
      const EsmType type = MakeEsmType("x_Z9") & ~(0xFFu << (8 * position));
      const EsmType folded = FoldEsmType(type | (c << (8 * position)));
      EXPECT_EQ((folded >> (8 * position)) & 0xFF, expected) << "byte " << c << " at " << position;
      // The other three bytes must come out as they do with this byte at zero. A fold that works
      // on all 32 bits at once could otherwise let a carry or borrow from one byte spill into the
      // next.
      const EsmType others = folded & ~(0xFFu << (8 * position));
      EXPECT_EQ(others, FoldEsmType(type) & ~(0xFFu << (8 * position)));
    }
  }
  EXPECT_EQ(FoldEsmType(MakeEsmType("x_Z9")), MakeEsmType("X_Z9"));
  EXPECT_TRUE(EsmTypeMatches(MakeEsmType("npc_"), "NPC_"));
  // E0 and C0 differ by 0x20, just as 'a' and 'A' do, and are a letter pair in Latin-1. They must
  // not match, as a fold that only clears that bit would make them.
  EXPECT_FALSE(EsmTypeMatches(MakeEsmType("NPC\xE0"), "NPC\xC0"));
}
