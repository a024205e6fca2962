// The game's value name tables: magic effects, skills, attributes, magic schools,
// specializations, animation groups and biped parts, with the lookups that turn
// the numbers stored in records into names and names back into numbers.
#pragma once
#include <cstdint>

#include "support/NameList.h"

// One magic effect: its display name, a small flag word (not read by the library)
// and the game setting that holds the effect's name in the game.
struct CEsmEffectData {
  const char* pName;
  uint32_t Flags;
  const char* pSettingKey;
};

// One skill: its name and up to four actions that train it (null when unused).
struct CEsmSkillData {
  const char* pName;
  const char* pActions[4];
};

constexpr int32_t ESM_EFFECT_COUNT = 138;
constexpr int32_t ESM_SKILL_COUNT = 27;
constexpr int32_t ESM_ATTRIBUTE_COUNT = 8;
constexpr int32_t ESM_SCHOOL_COUNT = 6;
constexpr int32_t ESM_SPECIALIZATION_COUNT = 3;
constexpr int32_t ESM_ANIMGROUP_COUNT = 138;
constexpr int32_t ESM_BIPEDPART_COUNT = 27;

// Indexed by the game's effect and skill numbers.
extern const CEsmEffectData g_EsmEffects[ESM_EFFECT_COUNT];
extern const CEsmSkillData g_EsmSkills[ESM_SKILL_COUNT];
// The eight full attribute names (rows 0 to 7, row n holds attribute n), then the
// eight short names, then a terminating row without a name.
extern const SValueName g_EsmAttributes[2 * ESM_ATTRIBUTE_COUNT + 1];
extern const char* const g_EsmSchools[ESM_SCHOOL_COUNT];
// Skills and attributes in number order as names of array items in a block's values
// ("Skills.HeavyArmor", "Attributes.Luck"): one word each.
extern const char* const g_EsmSkillItems[ESM_SKILL_COUNT];
extern const char* const g_EsmAttributeItems[ESM_ATTRIBUTE_COUNT];
// The bytes of a colour in a block: red, green, blue and a fourth the game leaves 0.
inline constexpr const char* g_EsmColorItems[] = {"Red", "Green", "Blue", "Pad"};
// The goods an actor trades and the services it offers, bit i of the word a class
// (its NPCs' when their values are computed) and an actor's AI data hold; defined here
// because layouts name their bits while compiling.
inline constexpr const char* g_EsmServiceBits[] = {
    "Weapons",    "Armor",   "Clothing",  "Books",       "Ingredients", "Picks",
    "Probes",     "Lights",  "Apparatus", "RepairItems", "MiscItems",   "Spells",
    "MagicItems", "Potions", "Training",  "Spellmaking", "Enchanting",  "Repair",
};
extern const char* const g_EsmSpecializations[ESM_SPECIALIZATION_COUNT];
// Animation group names with their group numbers, ending with a row without a name.
extern const SValueName g_EsmAnimGroups[ESM_ANIMGROUP_COUNT + 1];
// Biped part names by slot number, ending with null.
extern const char* const g_EsmBipedParts[ESM_BIPEDPART_COUNT + 1];

// Number to name: "" when the number is outside the table.
const char* GetSkillName(int32_t skill);
const char* GetEffectName(int32_t effect);
const char* GetAttributeName(int32_t attribute);
const char* GetMagicSchoolName(int32_t school);
// "Unknown" for a number other than 0, 1 or 2.
const char* GetSpecializationName(int32_t specialization);

// Name to number, ignoring letter case over the whole text; the first row wins.
// FindSkill leaves `skill` alone when no row matches.
bool FindSkill(const char* pName, int32_t& skill);
int32_t GetSkillIndex(const char* pName);
// Matches each row's setting key, then its display name, row by row; -1 when none.
int32_t GetEffectIndex(const char* pText);
// Full or short attribute names; reports an error when the name is unknown.
bool FindAttribute(const char* pName, int32_t& attribute);
