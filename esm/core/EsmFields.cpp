#include "esm/core/EsmFields.h"

const SValueName g_EsmFieldNames[] = {
    {200, "ID"}, {1, "Count"}, {2, "Name"}, {3, "Script"}, {4, "Model"}, {5, "Inventory"}, {5, "Icon"},
    {6, "Persist"}, {7, "Blocked"}, {8, "Weight"}, {9, "Cost"}, {10, "Value"}, {11, "Autocalc"}, {12, "Type"},
    {13, "Quality"}, {14, "Class"}, {15, "Health"}, {16, "Enchant"}, {16, "Enchantment"}, {17, "EnchantPts"},
    {18, "Rating"}, {19, "Race"}, {20, "Part"}, {21, "Female"}, {22, "Playable"}, {23, "Changed"}, {24, "Scroll"},
    {25, "Teaches"}, {26, "Organic"}, {27, "Respawn"}, {28, "Itemlist"}, {29, "Sound"}, {30, "Level"},
    {31, "Essential"}, {32, "Movement"}, {33, "Weapshld"}, {33, "WeapShield"}, {34, "Biped"}, {34, "Bipedal"},
    {35, "Charge"}, {36, "Effect1"}, {37, "Effect2"}, {38, "Effect3"}, {39, "Effect4"}, {40, "AllPC"}, {41, "List"},
    {42, "Time"}, {43, "Radius"}, {44, "Uses"}, {45, "Faction"}, {46, "Rank"}, {47, "Animation"}, {48, "PCStart"},
    {49, "Speed"}, {50, "Reach"}, {51, "ChopMin"}, {52, "ChopMax"}, {53, "ThrustMin"}, {54, "ThrustMax"},
    {55, "SlashMin"}, {56, "SlashMax"}, {57, "IgnoreResist"}, {58, "Skill"}, {59, "Text"}, {60, "ChanceNone"},
    {61, "CalcEach"}, {62, "Unknown"}, {63, "ItemType"}, {64, "Custom"}, {65, "Volume"}, {66, "MinRange"},
    {67, "MaxRange"}, {69, "School"}, {70, "NpcID"}, {71, "Disposition"}, {72, "NpcFaction"}, {73, "NpcCell"},
    {74, "InfoFunc1"}, {75, "InfoFunc2"}, {76, "InfoFunc3"}, {77, "InfoFunc4"}, {78, "InfoFunc5"},
    {79, "InfoFunc6"}, {80, "Attribute"}, {81, "Creature"}, {82, "Region"}, {83, "Grid"}, {84, "RefCount"},
    {85, "UserData"}, {86, "Topic"}, {87, "Prev"}, {88, "Next"}, {89, "CellX"}, {90, "CellY"}, {91, "Cell"},
    {92, "Data"}, {93, "Delete"}, {94, "Desc"}, {94, "Descript"}, {94, "Description"}, {95, "Effect"}, {96, "Item"},
    {97, "ItemEx"}, {98, "Spell"}, {99, "Head"}, {100, "Hair"}, {101, "Blood"}, {102, "Strength"}, {103, "Agility"},
    {104, "Endurance"}, {107, "Willpower"}, {108, "Intelligence"}, {105, "Luck"}, {106, "Personality"},
    {102, "Str"}, {103, "Agi"}, {104, "End"}, {107, "Wil"}, {108, "Int"}, {105, "Luc"}, {106, "Per"}, {49, "Spd"},
    {109, "Gold"}, {110, "SpellPts"}, {111, "Magic"}, {-1, nullptr},
};

bool FindEsmFieldID(const char* pName, int32_t& id) { return FindNameValue(id, g_EsmFieldNames, pName); }

const char* GetEsmFieldName(int32_t id) { return FindValueName(g_EsmFieldNames, id); }

#include <cmath>
#include <cstdarg>
#include <cstdio>

const char* CEsmTextBuffer::Format(const char* pFormat, ...) {
  va_list args;
  va_start(args, pFormat);
  std::vsnprintf(Text, sizeof(Text), pFormat, args);
  va_end(args);
  return Text;
}

int32_t CompareEsmFloats(float a, float b) {
  const float scaled = a * 100.0f;
  const double difference = std::trunc(static_cast<double>(scaled) - static_cast<double>(b) * 100.0);
  if (std::isnan(difference)) return 0;
  if (difference >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (difference <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(difference);
}
