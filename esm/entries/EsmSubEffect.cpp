#include "esm/entries/EsmSubEffect.h"

#include "esm/core/EsmBase.h"
#include "support/SString.h"

namespace {
// Numbers outside a table, -1 for "none" among them, show as numbers.
const CEsmEnumDef s_Effects = {nullptr, 0, "", GetEffectName, GetEffectIndex, -1, -1};
const CEsmEnumDef s_Skills = {nullptr, 0, "", GetSkillName, GetSkillIndex, -1, -1};
const CEsmEnumDef s_Attributes = {g_EsmAttributeItems, ESM_ATTRIBUTE_COUNT, "", nullptr, nullptr, -1, -1};
const char* const s_RangeNames[] = {"Self", "Touch", "Target"};
const CEsmEnumDef s_Ranges = {s_RangeNames, 3, "", nullptr, nullptr, 0, -1};

// The first four rows store the effect, skill, attribute and range as plain numbers
// (a new entry names no effect, skill or attribute: -1, 255, 255); the rows at the end
// name those same bytes by their tables, the skill and attribute as signed bytes.
// clang-format off
constexpr CEsmFieldDef s_EffectFields[] = {
    {0,  0, 2, EsmFieldKind::Int, -1},
    {0,  2, 1, EsmFieldKind::UInt, 255},
    {0,  3, 1, EsmFieldKind::UInt, 255},
    {0,  4, 4, EsmFieldKind::Int},
    {0,  8, 4, EsmFieldKind::Int, 0, 0, nullptr, "Area"},
    {0, 12, 4, EsmFieldKind::Int, 0, 0, nullptr, "Duration"},
    {0, 16, 4, EsmFieldKind::Int, 0, 0, nullptr, "MagnitudeMin"},
    {0, 20, 4, EsmFieldKind::Int, 0, 0, nullptr, "MagnitudeMax"},
    {0,  0, 2, EsmFieldKind::Enum, 0, 0, &s_Effects,    "Effect"},
    {0,  2, 1, EsmFieldKind::Enum, 0, 0, &s_Skills,     "Skill"},
    {0,  3, 1, EsmFieldKind::Enum, 0, 0, &s_Attributes, "Attribute"},
    {0,  4, 4, EsmFieldKind::Enum, 0, 0, &s_Ranges,     "Range"},
};
// clang-format on
}  // namespace

constexpr CEsmDataLayout g_EsmEffectData(24, s_EffectFields);

int32_t CEsmSubENAM::GetEffect() const {
  return HasEsmField(this, s_EffectFields[0]) ? GetEsmFieldInt(this, s_EffectFields[0]) : -1;
}

// An index outside the effect table names no effect, so it uses nothing.
bool CEsmSubENAM::IsUsed(const char* pID) {
  const int32_t effect = GetEffect();
  return effect >= 0 && effect < ESM_EFFECT_COUNT && CompareText(GetEffectName(effect), pID) == 0;
}
