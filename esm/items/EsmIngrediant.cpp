#include "esm/items/EsmIngrediant.h"

#include "esm/core/EsmBase.h"
#include "esm/core/EsmShape.h"

namespace {
// Effects read as none (-1, an empty name) without a block; a text that names no
// effect leaves the slot unchanged.
const CEsmEnumDef s_Effects = {nullptr, 0, "", GetEffectName, GetEffectIndex, -1, -1};

// clang-format off
constexpr CEsmFieldDef s_IngrediantFields[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_EFFECT1, 8, 4, EsmFieldKind::Enum, -1, 0, &s_Effects},
    {ESM_FIELD_EFFECT2, 12, 4, EsmFieldKind::Enum, -1, 0, &s_Effects},
    {ESM_FIELD_EFFECT3, 16, 4, EsmFieldKind::Enum, -1, 0, &s_Effects},
    {ESM_FIELD_EFFECT4, 20, 4, EsmFieldKind::Enum, -1, 0, &s_Effects},
    // The skill and the attribute of each effect slot (-1, sometimes 0, for an effect
    // that takes none), kept as read.
    {0, 24, 4, EsmFieldKind::Int, -1, 0, nullptr, "EffectSkills", 0},
    {0, 28, 4, EsmFieldKind::Int, -1, 0, nullptr, "EffectSkills", 1},
    {0, 32, 4, EsmFieldKind::Int, -1, 0, nullptr, "EffectSkills", 2},
    {0, 36, 4, EsmFieldKind::Int, -1, 0, nullptr, "EffectSkills", 3},
    {0, 40, 4, EsmFieldKind::Int, -1, 0, nullptr, "EffectAttributes", 0},
    {0, 44, 4, EsmFieldKind::Int, -1, 0, nullptr, "EffectAttributes", 1},
    {0, 48, 4, EsmFieldKind::Int, -1, 0, nullptr, "EffectAttributes", 2},
    {0, 52, 4, EsmFieldKind::Int, -1, 0, nullptr, "EffectAttributes", 3},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_IngrediantSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"),
    {"IRDT", CreateEsmSub<CEsmSubIRDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

const CEsmFieldDef& EffectSlot(int32_t slot) { return s_IngrediantFields[2 + slot]; }
}  // namespace

// The subrecords of an ingredient, in file order.
// clang-format off
constexpr CEsmSubShape s_IngrediantShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "ingredient ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0,  "name"},
    {"IRDT", ESM_SHAPE_REQUIRED, 56, "weight, value, effects, skills, attributes"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeINGR("ingredient", s_IngrediantShape);

constexpr CEsmDataLayout g_EsmIngrediantData(56, s_IngrediantFields);
const CEsmRecordDef g_EsmIngrediantDef = {EsmTypes::INGR, MakeEsmType("IRDT"), "Ingrediant", s_IngrediantSubCreate,
                                          &g_EsmIngrediantData};

bool CEsmSubIRDT::IsUsed(const char* pID) {
  for (int32_t slot = 0; slot < 4; ++slot) {
    if (!HasEsmField(this, EffectSlot(slot))) break;
    const int32_t effect = GetEsmFieldInt(this, EffectSlot(slot));
    // An index outside the effect table names no effect, not even an empty one.
    if (effect >= 0 && effect < ESM_EFFECT_COUNT && CompareText(GetEffectName(effect), pID) == 0) return true;
  }
  return false;
}

int32_t CEsmIngrediant::GetEffect(int32_t slot) const {
  return (slot >= 0 && slot < 4) ? GetEsmFieldInt(m_pData, EffectSlot(slot)) : -1;
}

void CEsmIngrediant::SetEffect(int32_t slot, int32_t effect) {
  if (slot >= 0 && slot < 4) SetEsmFieldInt(m_pData, EffectSlot(slot), effect);
}
