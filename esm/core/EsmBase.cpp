// The game's value name tables and their lookups.
#include "esm/core/EsmBase.h"

#include "support/SString.h"

// clang-format off
const CEsmEffectData g_EsmEffects[ESM_EFFECT_COUNT] = {
  {"Water Breathing", 0x09, "sEffectWaterBreathing"},  // 0
  {"Swift Swim", 0x0B, "sEffectSwiftSwim"},  // 1
  {"Water Walking", 0x09, "sEffectWaterWalking"},  // 2
  {"Shield", 0x0B, "sEffectShield"},  // 3
  {"Fire Shield", 0x0B, "sEffectFireShield"},  // 4
  {"Lightning Shield", 0x0B, "sEffectLightningShield"},  // 5
  {"Frost Shield", 0x0B, "sEffectFrostShield"},  // 6
  {"Burden", 0x0B, "sEffectBurden"},  // 7
  {"Feather", 0x0B, "sEffectFeather"},  // 8
  {"Jump", 0x0B, "sEffectJump"},  // 9
  {"Levitate", 0x0B, "sEffectLevitate"},  // 10
  {"SlowFall", 0x0B, "sEffectSlowFall"},  // 11
  {"Lock", 0x2B, "sEffectLock"},  // 12
  {"Open", 0x2B, "sEffectOpen"},  // 13
  {"Fire Damage", 0x0B, "sEffectFireDamage"},  // 14
  {"Shock Damage", 0x0B, "sEffectShockDamage"},  // 15
  {"Frost Damage", 0x0B, "sEffectFrostDamage"},  // 16
  {"Drain Attribute", 0x0B, "sEffectDrainAttribute"},  // 17
  {"Drain Health", 0x0B, "sEffectDrainHealth"},  // 18
  {"Drain Magicka", 0x0B, "sEffectDrainSpellpoints"},  // 19
  {"Drain Fatigue", 0x0B, "sEffectDrainFatigue"},  // 20
  {"Drain Skill", 0x0B, "sEffectDrainSkill"},  // 21
  {"Damage Attribute", 0x0B, "sEffectDamageAttribute"},  // 22
  {"Damage Health", 0x0B, "sEffectDamageHealth"},  // 23
  {"Damage Magicka", 0x0B, "sEffectDamageMagicka"},  // 24
  {"Damage Fatigue", 0x0B, "sEffectDamageFatigue"},  // 25
  {"Damage Skill", 0x0B, "sEffectDamageSkill"},  // 26
  {"Poison", 0x0B, "sEffectPoison"},  // 27
  {"Weakness to Fire", 0x0B, "sEffectWeaknessToFire"},  // 28
  {"Weakness to Frost", 0x0B, "sEffectWeaknessToFrost"},  // 29
  {"Weakness to Shock", 0x0B, "sEffectWeaknessToShock"},  // 30
  {"Weakness to Magicka", 0x0B, "sEffectWeaknessToMagicka"},  // 31
  {"Weakness to Common Disease", 0x0B, "sEffectWeaknessToCommonDisease"},  // 32
  {"Weakness to Blight Disease", 0x0B, "sEffectWeaknessToBlightDisease"},  // 33
  {"Weakness to Corprus Disease", 0x0B, "sEffectWeaknessToCorprusDisease"},  // 34
  {"Weakness to Poison", 0x0B, "sEffectWeaknessToPoison"},  // 35
  {"Weakness to Normal Weapons", 0x0B, "sEffectWeaknessToNormalWeapons"},  // 36
  {"Disintegrate Weapon", 0x0B, "sEffectDisintegrateWeapon"},  // 37
  {"Disintegrate Armor", 0x0B, "sEffectDisintegrateArmor"},  // 38
  {"Invisibility", 0x0A, "sEffectInvisibility"},  // 39
  {"Chameleon", 0x0B, "sEffectChameleon"},  // 40
  {"Light", 0x0B, "sEffectLight"},  // 41
  {"Sanctuary", 0x0B, "sEffectSanctuary"},  // 42
  {"Night Eye", 0x0B, "sEffectNightEye"},  // 43
  {"Charm", 0x23, "sEffectCharm"},  // 44
  {"Paralyze", 0x09, "sEffectParalyze"},  // 45
  {"Silence", 0x09, "sEffectSilence"},  // 46
  {"Blind", 0x0B, "sEffectBlind"},  // 47
  {"Sound", 0x0B, "sEffectSound"},  // 48
  {"Calm Humanoid", 0x23, "sEffectCalmHumanoid"},  // 49
  {"Calm Creature", 0x23, "sEffectCalmCreature"},  // 50
  {"Frenzy Humanoid", 0x23, "sEffectFrenzyHumanoid"},  // 51
  {"Frenzy Creature", 0x23, "sEffectFrenzyCreature"},  // 52
  {"Demoralize Humanoid", 0x23, "sEffectDemoralizeHumanoid"},  // 53
  {"Demoralize Creature", 0x23, "sEffectDemoralizeCreature"},  // 54
  {"Rally Humanoid", 0x23, "sEffectRallyHumanoid"},  // 55
  {"Rally Creature", 0x23, "sEffectRallyCreature"},  // 56
  {"Dispel", 0x0A, "sEffectDispel"},  // 57
  {"Soultrap", 0x21, "sEffectSoultrap"},  // 58
  {"Telekinesis", 0x1B, "sEffectTelekinesis"},  // 59
  {"Mark", 0x18, "sEffectMark"},  // 60
  {"Recall", 0x18, "sEffectRecall"},  // 61
  {"Divine Intervention", 0x18, "sEffectDivineIntervention"},  // 62
  {"Almsivi Intervention", 0x18, "sEffectAlmsiviIntervention"},  // 63
  {"Detect Animal", 0x1B, "sEffectDetectAnimal"},  // 64
  {"Detect Enchantment", 0x1B, "sEffectDetectEnchantment"},  // 65
  {"Detect Key", 0x1B, "sEffectDetectKey"},  // 66
  {"Spell Absorption", 0x0B, "sEffectSpellAbsorption"},  // 67
  {"Reflect", 0x0B, "sEffectReflect"},  // 68
  {"Cure Common Disease", 0x08, "sEffectCureCommonDisease"},  // 69
  {"Cure Blight Disease", 0x08, "sEffectCureBlightDisease"},  // 70
  {"Cure Corprus Disease", 0x08, "sEffectCureCorprusDisease"},  // 71
  {"Cure Poison", 0x08, "sEffectCurePoison"},  // 72
  {"Cure Paralyzation", 0x08, "sEffectCureParalyzation"},  // 73
  {"Restore Attribute", 0x0B, "sEffectRestoreAttribute"},  // 74
  {"Restore Health", 0x0B, "sEffectRestoreHealth"},  // 75
  {"Restore Magicka", 0x0B, "sEffectRestoreSpellPoints"},  // 76
  {"Restore Fatigue", 0x0B, "sEffectRestoreFatigue"},  // 77
  {"Restore Skill", 0x0B, "sEffectRestoreSkill"},  // 78
  {"Fortify Attribute", 0x0B, "sEffectFortifyAttribute"},  // 79
  {"Fortify Health", 0x0B, "sEffectFortifyHealth"},  // 80
  {"Fortify Magicka", 0x0B, "sEffectFortifySpellpoints"},  // 81
  {"Fortify Fatigue", 0x0B, "sEffectFortifyFatigue"},  // 82
  {"Fortify Skill", 0x0B, "sEffectFortifySkill"},  // 83
  {"Fortify Maximum Magicka", 0x0B, "sEffectFortifyMagickaMultiplier"},  // 84
  {"Absorb Attribute", 0x0B, "sEffectAbsorbAttribute"},  // 85
  {"Absorb Health", 0x0B, "sEffectAbsorbHealth"},  // 86
  {"Absorb Magicka", 0x0B, "sEffectAbsorbSpellPoints"},  // 87
  {"Absorb Fatigue", 0x0B, "sEffectAbsorbFatigue"},  // 88
  {"Absorb Skill", 0x0B, "sEffectAbsorbSkill"},  // 89
  {"Resist Fire", 0x0B, "sEffectResistFire"},  // 90
  {"Resist Frost", 0x0B, "sEffectResistFrost"},  // 91
  {"Resist Shock", 0x0B, "sEffectResistShock"},  // 92
  {"Resist Magicka", 0x0B, "sEffectResistMagicka"},  // 93
  {"Resist Common Disease", 0x0B, "sEffectResistCommonDisease"},  // 94
  {"Resist Blight Disease", 0x0B, "sEffectResistBlightDisease"},  // 95
  {"Resist Corprus Disease", 0x0B, "sEffectResistCorprusDisease"},  // 96
  {"Resist Poison", 0x0B, "sEffectResistPoison"},  // 97
  {"Resist Normal Weapons", 0x0B, "sEffectResistNormalWeapons"},  // 98
  {"Resist Paralysis", 0x0B, "sEffectResistParalysis"},  // 99
  {"Remove Curse", 0x0B, "sEffectRemoveCurse"},  // 100
  {"Turn Undead", 0x31, "sEffectTurnUndead"},  // 101
  {"Summon Scamp", 0x19, "sEffectSummonScamp"},  // 102
  {"Summon Clannfear", 0x19, "sEffectSummonClannfear"},  // 103
  {"Summon Daedroth", 0x19, "sEffectSummonDaedroth"},  // 104
  {"Summon Dremora", 0x19, "sEffectSummonDremora"},  // 105
  {"Summon Ancestral Ghost", 0x19, "sEffectSummonAncestralGhost"},  // 106
  {"Summon Skeletal Minion", 0x19, "sEffectSummonSkeletalMinion"},  // 107
  {"Summon Bonewalker", 0x19, "sEffectSummonLeastBonewalker"},  // 108
  {"Summon Greater Bonewalker", 0x19, "sEffectSummonGreaterBonewalker"},  // 109
  {"Summon Bonelord", 0x19, "sEffectSummonBonelord"},  // 110
  {"Summon Winged Twilight", 0x19, "sEffectSummonWingedTwilight"},  // 111
  {"Summon Hunger", 0x19, "sEffectSummonHunger"},  // 112
  {"Summon Golden Saint", 0x19, "sEffectSummonGoldensaint"},  // 113
  {"Summon Flame Atronach", 0x19, "sEffectSummonFlameAtronach"},  // 114
  {"Summon Frost Atronach", 0x19, "sEffectSummonFrostAtronach"},  // 115
  {"Summon Storm Atronach", 0x19, "sEffectSummonStormAtronach"},  // 116
  {"Fortify Attack", 0x0B, "sEffectFortifyAttackBonus"},  // 117
  {"Command Creature", 0x23, "sEffectCommandCreatures"},  // 118
  {"Command Humanoid", 0x23, "sEffectCommandHumanoids"},  // 119
  {"Bound Dagger", 0x19, "sEffectBoundDagger"},  // 120
  {"Bound Longsword", 0x19, "sEffectBoundLongsword"},  // 121
  {"Bound Mace", 0x19, "sEffectBoundMace"},  // 122
  {"Bound Battle Axe", 0x19, "sEffectBoundBattleAxe"},  // 123
  {"Bound Spear", 0x19, "sEffectBoundSpear"},  // 124
  {"Bound Longbow", 0x19, "sEffectBoundLongbow"},  // 125
  {"EXTRA SPELL", 0x00, "sEffectExtraSpell"},  // 126
  {"Bound Cuirass", 0x19, "sEffectBoundCuirass"},  // 127
  {"Bound Helm", 0x19, "sEffectBoundHelm"},  // 128
  {"Bound Boots", 0x19, "sEffectBoundBoots"},  // 129
  {"Bound Shield", 0x19, "sEffectBoundShield"},  // 130
  {"Bound Gloves", 0x19, "sEffectBoundGloves"},  // 131
  {"Corprus", 0x19, "sEffectCorpus"},  // 132
  {"Vampirism", 0x18, "sEffectVampirism"},  // 133
  {"Summon Centurion Sphere", 0x19, "sEffectSummonCenturionSphere"},  // 134
  {"Sun Damage", 0x1B, "sEffectSunDamage"},  // 135
  {"Stunted Magicka", 0x19, "sEffectStuntedMagicka"},  // 136
  {"sEffectSummonFabricant", 0x1D, "sEffectStuntedFabricant"},  // 137
};
// clang-format on

// clang-format off
const CEsmSkillData g_EsmSkills[ESM_SKILL_COUNT] = {
  {"Block", {"Successful Block"}},
  {"Armorer", {"Successful Repair"}},
  {"Medium Armor", {"Hit by Opponent"}},
  {"Heavy Armor", {"Hit by Opponent"}},
  {"Blunt Weapon", {"Hit by Opponent"}},
  {"Long Blade", {"Successful Attack"}},
  {"Axe", {"Successful Attack"}},
  {"Spear", {"Successful Attack"}},
  {"Athletics", {"Second of Running", "Second of Swimming"}},
  {"Enchant", {"Recharge Item", "Use Magic Item", "Create Magic Item", "Cast When Strikes"}},
  {"Destruction", {"Successful Cast"}},
  {"Alteration", {"Successful Cast"}},
  {"Illusion", {"Successful Cast"}},
  {"Conjuration", {"Successful Cast"}},
  {"Mysticism", {"Successful Cast"}},
  {"Restoration", {"Successful Cast"}},
  {"Alchemy", {"Potion Use", "Ingrediant Use"}},
  {"Unarmored", {"Hit by Opponent"}},
  {"Security", {"Defeat Trap", "Pick Lock"}},
  {"Sneak", {"Avoid Notice", "Successful Pick Pocket"}},
  {"Acrobatics", {"Jump", "Fall"}},
  {"Light Armor", {"Hit by Opponent"}},
  {"Short Blade", {"Hit by Opponent"}},
  {"Marksman", {"Hit by Opponent"}},
  {"Mercantile", {"Successful Bargain", "Successful Bribe"}},
  {"Speechcraft", {"Successful Persuasion", "Failed Persuasion"}},
  {"Hand-to-hand", {"Hit by Opponent"}},
};
// clang-format on

// clang-format off
const SValueName g_EsmAttributes[2 * ESM_ATTRIBUTE_COUNT + 1] = {
  {0, "Strength"}, {1, "Intelligence"}, {2, "Willpower"}, {3, "Agility"},
  {4, "Speed"},    {5, "Endurance"},    {6, "Personality"}, {7, "Luck"},
  {0, "Str"}, {1, "Int"}, {2, "Wil"}, {3, "Agi"},
  {4, "Spd"}, {5, "End"}, {6, "Per"}, {7, "Luc"},
  {0, nullptr},
};
// clang-format on

// clang-format off
const char* const g_EsmSkillItems[ESM_SKILL_COUNT] = {
    "Block",       "Armorer",    "MediumArmor", "HeavyArmor", "BluntWeapon", "LongBlade",   "Axe",
    "Spear",       "Athletics",  "Enchant",     "Destruction", "Alteration", "Illusion",    "Conjuration",
    "Mysticism",   "Restoration", "Alchemy",    "Unarmored",  "Security",    "Sneak",       "Acrobatics",
    "LightArmor",  "ShortBlade", "Marksman",    "Mercantile", "Speechcraft", "HandToHand",
};
// The position of a name is its attribute number, the same order as the first eight rows of
// g_EsmAttributes, so the two tables must change together. EsmRace.cpp labels the male and female
// attribute values of its RADT block with these names. Those values are 4 bytes each from offset
// 56, a pair per attribute, so entry 2, "Willpower", belongs to the pair at 56 + 2 * 8 = 72 (male)
// and 76 (female). Reordering the names would put wrong labels on the stored values. No null entry
// ends the list, so a loop over it needs ESM_ATTRIBUTE_COUNT.
const char* const g_EsmAttributeItems[ESM_ATTRIBUTE_COUNT] = {
    "Strength", "Intelligence", "Willpower", "Agility", "Speed", "Endurance", "Personality", "Luck",
};
// clang-format on

const char* const g_EsmSchools[ESM_SCHOOL_COUNT] = {
    "Alteration", "Conjuration", "Destruction", "Illusion", "Mysticism", "Restoration",
};

// Indexed by specialization number: 0 is "Combat", 1 "Magic", 2 "Stealth". The list has no null
// end entry. Raising ESM_SPECIALIZATION_COUNT without adding a name would still compile but leave
// a null pointer, which the range check in GetSpecializationName would let through to its callers.
const char* const g_EsmSpecializations[ESM_SPECIALIZATION_COUNT] = {"Combat", "Magic", "Stealth"};

// Not in number order; the numbers 57, 126, 127 and 128 have no row.
// clang-format off
const SValueName g_EsmAnimGroups[ESM_ANIMGROUP_COUNT + 1] = {
  {131, "BowAndArrow"},
  {130, "Crossbow"},
  {24, "Death1"},
  {25, "Death2"},
  {26, "Death3"},
  {27, "Death4"},
  {28, "Death5"},
  {29, "DeathKnockDown"},
  {30, "DeathKnockOut"},
  {129, "HandToHand"},
  {19, "Hit1"},
  {20, "Hit2"},
  {22, "Hit3"},
  {21, "Hit4"},
  {23, "Hit5"},
  {0, "idle"},
  {10, "idle1h"},
  {1, "idle2"},
  {11, "idle2c"},
  {12, "idle2w"},
  {2, "idle3"},
  {3, "idle4"},
  {4, "idle5"},
  {5, "idle6"},
  {6, "idle7"},
  {7, "idle8"},
  {8, "idle9"},
  {15, "idleCrossBow"},
  {9, "idlehh"},
  {16, "idleSneak"},
  {14, "idleSpell"},
  {17, "idleStorm"},
  {13, "idleSwim"},
  {138, "InventoryHandToHand"},
  {139, "InventoryWeaponOneHand"},
  {140, "InventoryWeaponTwoHand"},
  {141, "InventoryWeaponTwoWide"},
  {62, "Jump"},
  {92, "Jump1h"},
  {107, "Jump2c"},
  {122, "Jump2w"},
  {77, "Jumphh"},
  {31, "KnockDown"},
  {32, "KnockOut"},
  {137, "PickProbe"},
  {55, "RunBack"},
  {85, "RunBack1h"},
  {100, "RunBack2c"},
  {115, "RunBack2w"},
  {70, "RunBackhh"},
  {54, "RunForward"},
  {84, "RunForward1h"},
  {99, "RunForward2c"},
  {114, "RunForward2w"},
  {69, "RunForwardhh"},
  {56, "RunLeft"},
  {86, "RunLeft1h"},
  {101, "RunLeft2c"},
  {116, "RunLeft2w"},
  {71, "RunLefthh"},
  {87, "RunRight1h"},
  {102, "RunRight2c"},
  {117, "RunRight2w"},
  {72, "RunRighthh"},
  {136, "Shield"},
  {59, "SneakBack"},
  {89, "SneakBack1h"},
  {104, "SneakBack2c"},
  {119, "SneakBack2w"},
  {74, "SneakBackhh"},
  {58, "SneakForward"},
  {88, "SneakForward1h"},
  {103, "SneakForward2c"},
  {118, "SneakForward2w"},
  {73, "SneakForwardhh"},
  {60, "SneakLeft"},
  {90, "SneakLeft1h"},
  {105, "SneakLeft2c"},
  {120, "SneakLeft2w"},
  {75, "SneakLefthh"},
  {61, "SneakRight"},
  {91, "SneakRight1h"},
  {106, "SneakRight2c"},
  {121, "SneakRight2w"},
  {76, "SneakRighthh"},
  {123, "SpellCast"},
  {125, "SpellTurnRight"},
  {124, "SpellTurnLeft"},
  {33, "SwimDeath"},
  {34, "SwimDeathKnockDown"},
  {35, "SwimDeathKnockOut"},
  {37, "SwimKnockDown"},
  {36, "SwimKnockOut"},
  {43, "SwimRunBack"},
  {42, "SwimRunForward"},
  {44, "SwimRunLeft"},
  {45, "SwimRunRight"},
  {46, "SwimTurnLeft"},
  {47, "SwimTurnRight"},
  {39, "SwimWalkBack"},
  {38, "SwimWalkForward"},
  {40, "SwimWalkLeft"},
  {41, "SwimWalkRight"},
  {132, "ThrowWeapon"},
  {18, "Torch"},
  {52, "TurnLeft"},
  {82, "TurnLeft1h"},
  {97, "TurnLeft2c"},
  {112, "TurnLeft2w"},
  {67, "TurnLefthh"},
  {53, "TurnRight"},
  {83, "TurnRight1h"},
  {98, "TurnRight2c"},
  {113, "TurnRight2w"},
  {68, "TurnRighthh"},
  {49, "WalkBack"},
  {79, "WalkBack1h"},
  {94, "WalkBack2c"},
  {109, "WalkBack2w"},
  {64, "WalkBackhh"},
  {48, "WalkForward"},
  {78, "WalkForward1h"},
  {93, "WalkForward2c"},
  {108, "WalkForward2w"},
  {63, "WalkForwardhh"},
  {50, "WalkLeft"},
  {80, "WalkLeft1h"},
  {95, "WalkLeft2c"},
  {110, "WalkLeft2w"},
  {65, "WalkLefthh"},
  {51, "WalkRight"},
  {81, "WalkRight1h"},
  {96, "WalkRight2c"},
  {111, "WalkRight2w"},
  {66, "WalkRighthh"},
  {133, "WeaponOneHand"},
  {134, "WeaponTwoHand"},
  {135, "WeaponTwoWide"},
  {0, nullptr},
};
// clang-format on

// clang-format off
const char* const g_EsmBipedParts[ESM_BIPEDPART_COUNT + 1] = {
  "Head", "Hair", "Neck", "Chest", "Groin", "Skirt", "Right Hand", "Left Hand",
  "Right Wrist", "Left Wrist", "Shield", "Right Forearm", "Left Forearm",
  "Right Upper Arm", "Left Upper Arm", "Right Foot", "Left Foot", "Right Ankle",
  "Left Ankle", "Right Knee", "Left Knee", "Right Upper Leg", "Left Upper Leg",
  "Right Pauldron", "Left Pauldron", "Weapon", "Tail", nullptr,
};
// clang-format on

const char* GetSkillName(int32_t skill) {
  // Both bounds are tested before the table is read, because the number can come straight from a
  // record. A skill record without INDX reports -1 and so gets "" here, which is how
  // CEsmSkill::GetName ends up with an empty name rather than a null one. Within range the number
  // is the row: 8 gives "Athletics" and 26 gives "Hand-to-hand".
  return (skill < 0 || skill >= ESM_SKILL_COUNT) ? "" : g_EsmSkills[skill].pName;
}

// The reverse of GetSkillName: it walks g_EsmSkills from row 0 and answers with the row number,
// which is the skill number. It compares with the display names, such as "Medium Armor", and not
// with the joined forms in g_EsmSkillItems, such as "MediumArmor". CEsmSkill has a member of the
// same name that reads INDX instead. Inside that class an unqualified call finds the member, so
// this function needs the :: prefix there.
int32_t GetSkillIndex(const char* pName) {
  // The table has no end row, so the count is what stops the search. The first equal name wins:
  // "Axe" fails on rows 0 to 5 and returns 6.
  for (int32_t i = 0; i < ESM_SKILL_COUNT; ++i)
    if (CompareText(g_EsmSkills[i].pName, pName) == 0) return i;
  // No skill has a negative number, so -1 cannot be mistaken for a match. 0 would not do as the
  // failure value, because it is the number of "Block". Passing -1 on to GetSkillName is harmless
  // and yields "".
  return -1;
}

// The same search as GetSkillIndex, with success and number reported apart. The caller can set
// `skill` to a default beforehand and keep it when the name is unknown, because the variable is
// written after a match and at no other point.
bool FindSkill(const char* pName, int32_t& skill) {
  // Held in a local first: assigning the result directly to `skill` would overwrite the caller's
  // value with -1 for an unknown name.
  const int32_t index = GetSkillIndex(pName);
  // The test is for a negative number and not for zero, since "Block" is found as 0 and must count
  // as a success.
  if (index < 0) return false;
  skill = index;
  return true;
}

// The row position is the effect number; nothing in a row stores it apart from the trailing
// comment. Inserting, removing or sorting rows of g_EsmEffects would therefore rename the effects
// of existing numbers. For example 57 gives "Dispel", while -1, the result of a failed
// GetEffectIndex, gives "".
const char* GetEffectName(int32_t effect) {
  return (effect < 0 || effect >= ESM_EFFECT_COUNT) ? "" : g_EsmEffects[effect].pName;
}

// Accepts either of an effect's two texts, the setting key or the display name, so callers need
// not know which kind they hold. "sEffectDrainSpellpoints" and "Drain Magicka" both lead to 19.
// The key and the name can be worded differently, as in that row, so one cannot be derived from
// the other and both have to be compared.
int32_t GetEffectIndex(const char* pText) {
  for (int32_t i = 0; i < ESM_EFFECT_COUNT; ++i) {
    // Key and name are checked together in one pass over the rows. If a text ever matched the key
    // of one row and the name of another, the lower effect number would win. Within a row the
    // order of the two tests makes no difference, since both return the same i.
    if (CompareText(g_EsmEffects[i].pSettingKey, pText) == 0) return i;
    if (CompareText(g_EsmEffects[i].pName, pText) == 0) return i;
  }
  // As with skills, -1 stands for no match, because 0 is a real effect, "Water Breathing". Callers
  // have to test for it before using the result as an index.
  return -1;
}

// Serves as the name lookup of the attribute field in EsmSkill.cpp, where a value without its
// bytes reads -1 and so comes out here as "".
const char* GetAttributeName(int32_t attribute) {
  // Indexing by attribute number works because the first eight rows of g_EsmAttributes are the
  // full names in number order. The limit is the attribute count and not the table's length: rows
  // 8 to 15 hold the abbreviations and the last row has a null name. So 4 gives "Speed", while 8
  // gives "" and not "Str". Moving the abbreviations to the front would change every name
  // returned.
  return (attribute < 0 || attribute >= ESM_ATTRIBUTE_COUNT) ? "" : g_EsmAttributes[attribute].pName;
}

// Searches the whole table, so the abbreviations are accepted beside the full names. The answer
// has to be the value stored in the row and not the row's position: "Strength" is in row 0 and
// "Str" in row 8, yet both carry attribute 0. This is why the attribute table stores numbers while
// the skill table can do without them.
bool FindAttribute(const char* pName, int32_t& attribute) { return FindNameValue(attribute, g_EsmAttributes, pName); }

// School numbers are separate from the numbers of the skills with the same names: "Alteration" is
// school 0 but skill 11, and "Restoration" is school 5 but skill 15. A school passed to
// GetSkillName would give the name of an unrelated skill.
const char* GetMagicSchoolName(int32_t school) {
  // A number outside the table gives "", so the result can be used as text without a null check.
  return (school < 0 || school >= ESM_SCHOOL_COUNT) ? "" : g_EsmSchools[school];
}

// Unlike the other name lookups here, a number outside the table gives the visible text "Unknown",
// so a caller cannot detect failure by testing for an empty string. CEsmSkill::GetFieldString
// handles a missing value before this lookup matters and returns "" for it.
const char* GetSpecializationName(int32_t specialization) {
  // Catches the -1 that a skill reports when its block lacks the specialization, as well as stored
  // numbers past the last name, such as 3.
  if (specialization < 0 || specialization >= ESM_SPECIALIZATION_COUNT) return "Unknown";
  // Here the number is known to be 0, 1 or 2. The pointer refers to a string literal, so it stays
  // valid for the whole run and must not be freed.
  return g_EsmSpecializations[specialization];
}
