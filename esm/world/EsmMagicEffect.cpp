#include "esm/world/EsmMagicEffect.h"

#include "esm/core/EsmBase.h"
#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmShape.h"
#include "esm/core/EsmSubEntries.h"

using namespace EsmTypes;

namespace {
constexpr EsmType MEDT = MakeEsmType("MEDT");
constexpr int32_t FLOAT_ONE = 0x3F800000;  // the bits of 1.0f

// A missing block (and a number outside the table) has the school text "".
const CEsmEnumDef s_Schools = {g_EsmSchools, ESM_SCHOOL_COUNT, "", GetMagicSchoolName, nullptr, -1, -1};

// The bits of the effect flags, from bit 0 on.
constexpr const char* s_MagicEffectBits[] = {
    "TargetSkill", "TargetAttribute", "NoDuration",    "NoMagnitude",   "Harmful",       "ContinuousVfx",
    "CastSelf",    "CastTouch",       "CastTarget",    "Spellmaking",   "Enchanting",    "NegativeLight",
    "AppliedOnce", "Stealth",         "NonRecastable", "IllegalDaedra", "Unreflectable", "CasterLinked"};

// The flag word at 8 is a plain number in the third row, which a new block fills; the
// Flags row and the bit rows after it name its bits.
// clang-format off
constexpr TEsmFieldRows<10> s_MagicEffectRows = {{
    {ESM_FIELD_SCHOOL, 0, 4, EsmFieldKind::Enum, 0, 0, &s_Schools},
    {ESM_FIELD_COST, 4, 4, EsmFieldKind::Float, FLOAT_ONE},
    // The rest is kept as read; a new block has these values.
    {0, 8, 4, EsmFieldKind::Int},
    {0, 12, 4, EsmFieldKind::Int, 128, 0, nullptr, "Color", 0, g_EsmColorItems},
    {0, 16, 4, EsmFieldKind::Int, 128, 0, nullptr, "Color", 1, g_EsmColorItems},
    {0, 20, 4, EsmFieldKind::Int, 128, 0, nullptr, "Color", 2, g_EsmColorItems},
    {0, 24, 4, EsmFieldKind::Float, FLOAT_ONE, 0, nullptr, "SpeedX"},
    {0, 28, 4, EsmFieldKind::Float, FLOAT_ONE, 0, nullptr, "SizeX"},
    {0, 32, 4, EsmFieldKind::Float, FLOAT_ONE, 0, nullptr, "SizeCap"},
    {0, 8, 4, EsmFieldKind::Flags, 0, 0,       nullptr, "Flags"},
}};
constexpr auto s_MagicEffectFields = EsmJoinRows(s_MagicEffectRows, EsmBitRows(8, 4, s_MagicEffectBits));
// clang-format on

// clang-format off
const CEsmSubCreate s_MagicEffectSubCreate[] = {
    {"INDX", CreateEsmSub<CEsmSubLong>},
    {"MEDT", CreateEsmSub<CEsmSubMEDT>},
    ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("PTEX"), ESM_NAME_ROW("CVFX"), ESM_NAME_ROW("BVFX"),
    ESM_NAME_ROW("HVFX"), ESM_NAME_ROW("AVFX"), ESM_NAME_ROW("CSND"), ESM_NAME_ROW("BSND"),
    ESM_NAME_ROW("HSND"), ESM_NAME_ROW("ASND"), ESM_NAME_ROW("DESC"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

// The empty name subrecords of a new effect, in the order they are added; it has no
// sounds.
// clang-format off
constexpr EsmEffectText s_NewTexts[] = {
    ESM_EFFECT_TEXT_ICON,       ESM_EFFECT_TEXT_PARTICLE,   ESM_EFFECT_TEXT_CASTVISUAL, ESM_EFFECT_TEXT_AREAVISUAL,
    ESM_EFFECT_TEXT_BOLTVISUAL, ESM_EFFECT_TEXT_HITVISUAL,  ESM_EFFECT_TEXT_DESCRIPTION,
};
// clang-format on
}  // namespace

// The subrecords of a magic effect, in file order. An effect is known by its number, not by a NAME.
// clang-format off
constexpr CEsmSubShape s_MagicEffectShape[] = {
    {"INDX", ESM_SHAPE_REQUIRED, 4,  "effect number: the identity of the record"},
    {"MEDT", ESM_SHAPE_REQUIRED, 36, "school, cost, flags, colour, speed, size"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "effect icon"},
    {"PTEX", ESM_SHAPE_OPTIONAL, 0,  "particle texture"},
    {"BSND", ESM_SHAPE_OPTIONAL, 0,  "bolt sound"},
    {"CSND", ESM_SHAPE_OPTIONAL, 0,  "casting sound"},
    {"HSND", ESM_SHAPE_OPTIONAL, 0,  "hit sound"},
    {"ASND", ESM_SHAPE_OPTIONAL, 0,  "area sound"},
    {"CVFX", ESM_SHAPE_OPTIONAL, 0,  "casting visual"},
    {"BVFX", ESM_SHAPE_OPTIONAL, 0,  "bolt visual"},
    {"HVFX", ESM_SHAPE_OPTIONAL, 0,  "hit visual"},
    {"AVFX", ESM_SHAPE_OPTIONAL, 0,  "area visual"},
    {"DESC", ESM_SHAPE_OPTIONAL, 0,  "description"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeMGEF("magic effect", s_MagicEffectShape);

constexpr CEsmDataLayout g_EsmMagicEffectData(36, s_MagicEffectFields.Rows);
const CEsmRecordDef g_EsmMagicEffectDef = {MGEF, MEDT, "Magic Effect", s_MagicEffectSubCreate, &g_EsmMagicEffectData};

// The record base adds no NAME for a magic effect.
void CEsmMagicEffect::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  CEsmSubRecord* pIndex = AddNewSubRecord(INDX, 0);
  CEsmSubRecord* pData = AddNewSubRecord(MEDT, 0);
  for (EsmEffectText which : s_NewTexts) AddNewSubRecord(s_SubRows[which].Type, 0);
  if (pData != nullptr) pData->CreateNew();
  if (pIndex != nullptr) pIndex->CreateNew();
}

const char* CEsmMagicEffect::GetEffectName() const {
  return m_pIndex != nullptr ? ::GetEffectName(m_pIndex->GetValue()) : "";
}

void CEsmMagicEffect::SetEffectNumber(int32_t effect) {
  if (HoldsEsmNumber(m_pIndex)) m_pIndex->SetValue(effect);
}

const char* CEsmMagicEffect::GetText(EsmEffectText which) const {
  return (which >= 0 && which < ESM_EFFECT_TEXT_COUNT) ? EsmSubText(m_pTexts[which]) : "";
}

void CEsmMagicEffect::SetText(EsmEffectText which, const char* pText) {
  if (which >= 0 && which < ESM_EFFECT_TEXT_COUNT) SetOptionalName(m_pTexts[which], s_SubRows[which].Type, pText);
}

const char* CEsmMagicEffect::GetFieldString(int32_t fieldID) {
  if (fieldID == ESM_FIELD_ID) return GetEffectName();
  return Super::GetFieldString(fieldID);
}

int32_t CEsmMagicEffect::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pEffect = dynamic_cast<CEsmMagicEffect*>(pOther);
  if (fieldID == ESM_FIELD_ID && pEffect != nullptr && pOther->IsType(MGEF)) {
    return CompareText(GetEffectName(), pEffect->GetEffectName());
  }
  return Super::CompareFields(fieldID, pOther);
}

// Two effects are the same when they carry the same effect number.
bool CEsmMagicEffect::IsSame(CEsmRecord* pOther) {
  auto* pEffect = dynamic_cast<CEsmMagicEffect*>(pOther);
  if (pEffect == nullptr || !pOther->IsType(MGEF)) return false;
  return m_pIndex != nullptr && pEffect->m_pIndex != nullptr && m_pIndex->GetValue() == pEffect->m_pIndex->GetValue();
}
