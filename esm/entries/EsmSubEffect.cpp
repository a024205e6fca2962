#include "esm/entries/EsmSubEffect.h"

#include "esm/core/EsmBase.h"
#include "support/SString.h"

namespace {
// clang-format off
constexpr CEsmFieldDef s_EffectFields[] = {
    {0, 0, 2, EsmFieldKind::Int, -1},    // magic effect index
    {0, 2, 1, EsmFieldKind::UInt, 255},  // skill
    {0, 3, 1, EsmFieldKind::UInt, 255},  // attribute
    {0, 4, 4, EsmFieldKind::Int},        // range: self, touch, target
    {0, 8, 4, EsmFieldKind::Int},        // area
    {0, 12, 4, EsmFieldKind::Int},       // duration
    {0, 16, 4, EsmFieldKind::Int},       // magnitude, minimum
    {0, 20, 4, EsmFieldKind::Int},       // magnitude, maximum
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
