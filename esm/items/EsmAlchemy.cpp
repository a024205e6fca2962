#include "esm/items/EsmAlchemy.h"

#include "esm/core/EsmBase.h"

using namespace EsmTypes;

namespace {
constexpr CEsmFieldDef s_AlchemyFields[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_AUTOCALC, 8, 4, EsmFieldKind::Flag},
};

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

const CEsmSubCreate s_AlchemySubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("TEXT"), ESM_NAME_ROW("SCRI"),
    {"ENAM", CreateEsmSub<CEsmSubENAM>},
    {"ALDT", CreateEsmSub<CEsmSubALDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
}  // namespace

constexpr CEsmDataLayout g_EsmAlchemyData(12, s_AlchemyFields);
constexpr CEsmDataLayout g_EsmEffectData(24, s_EffectFields);
const CEsmRecordDef g_EsmAlchemyDef = {EsmTypes::ALCH, MakeEsmType("ALDT"), "Alchemy", s_AlchemySubCreate,
                                       &g_EsmAlchemyData};

int32_t CEsmSubENAM::GetEffect() const {
  return HasEsmField(this, s_EffectFields[0]) ? GetEsmFieldInt(this, s_EffectFields[0]) : -1;
}

// An index outside the effect table names no effect, so it uses nothing.
bool CEsmSubENAM::IsUsed(const char* pID) {
  const int32_t effect = GetEffect();
  return effect >= 0 && effect < ESM_EFFECT_COUNT && CompareText(GetEffectName(effect), pID) == 0;
}

// A new potion has no inventory icon of its own kind: NAME, FNAM, MODL, then TEXT
// for the icon and the data block.
void CEsmAlchemy::CreateNew(CEsmFile* pFile) {
  CEsmItem1::CreateNew(pFile);
  AddNewSubRecord(TEXT, 0);
  if (CEsmSubRecord* pData = AddNewSubRecord(g_EsmAlchemyDef.DataType, 0)) pData->CreateNew();
}

void CEsmAlchemy::SetIcon(const char* pIcon) { SetOptionalName(m_pIcon, TEXT, pIcon); }
