#include "esm/actors/EsmSkill.h"

#include "esm/core/EsmBase.h"
#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {
constexpr EsmType DESC = MakeEsmType("DESC");
constexpr EsmType SKDT = MakeEsmType("SKDT");
constexpr int32_t FLOAT_ONE = 0x3F800000;  // the bits of 1.0f

// Both read -1 without their bytes; skill fields are never set from text.
const CEsmEnumDef s_Attributes = {nullptr, 0, "", GetAttributeName, nullptr, -1, -1};
const CEsmEnumDef s_Specializations = {nullptr, 0, "Unknown", GetSpecializationName, nullptr, -1, -1};

// clang-format off
constexpr CEsmFieldDef s_SkillFields[] = {
    {ESM_FIELD_ATTRIBUTE, 0, 4, EsmFieldKind::Enum, 0, 0, &s_Attributes},
    {ESM_FIELD_TYPE, 4, 4, EsmFieldKind::Enum, 0, 0, &s_Specializations},
    // Experience per use, by use action: which action a slot stands for is the game's.
    {0, 8, 4, EsmFieldKind::Float, FLOAT_ONE, 0, nullptr, "UseValues", 0},
    {0, 12, 4, EsmFieldKind::Float, FLOAT_ONE, 0, nullptr, "UseValues", 1},
    {0, 16, 4, EsmFieldKind::Float, FLOAT_ONE, 0, nullptr, "UseValues", 2},
    {0, 20, 4, EsmFieldKind::Float, FLOAT_ONE, 0, nullptr, "UseValues", 3},
};
// clang-format on
constexpr int32_t FIRST_USE_VALUE = 2;

// clang-format off
const CEsmSubCreate s_SkillSubCreate[] = {
    {"INDX", CreateEsmSub<CEsmSubLong>},
    ESM_NAME_ROW("DESC"),
    {"SKDT", CreateEsmSub<CEsmSubSKDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

bool IsShownByName(int32_t fieldID) {
  return fieldID == ESM_FIELD_NAME || fieldID == ESM_FIELD_TYPE || fieldID == ESM_FIELD_ATTRIBUTE;
}

const CEsmFieldDef* UseValueField(int32_t index) {
  return index >= 0 && index < CEsmSkill::USE_VALUE_COUNT ? &s_SkillFields[FIRST_USE_VALUE + index] : nullptr;
}
}  // namespace

// The subrecords of a skill, in file order. A skill is known by its number, not by a NAME.
// clang-format off
constexpr CEsmSubShape s_SkillShape[] = {
    {"INDX", ESM_SHAPE_REQUIRED, 4,  "skill number: the identity of the record"},
    {"SKDT", ESM_SHAPE_REQUIRED, 24, "governing attribute, specialization, use values"},
    {"DESC", ESM_SHAPE_OPTIONAL, 0,  "description"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeSKIL("skill", s_SkillShape);

constexpr CEsmDataLayout g_EsmSkillData(24, s_SkillFields);
const CEsmRecordDef g_EsmSkillDef = {SKIL, SKDT, "Skill", s_SkillSubCreate, &g_EsmSkillData};

// The base makes no NAME for a skill: a new skill is skill 0 with the block's defaults.
void CEsmSkill::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecords(*this, {INDX, DESC, SKDT});
}

const char* CEsmSkill::GetName() const { return GetSkillName(GetSkillIndex()); }

float CEsmSkill::GetUseValue(int32_t index) const {
  const CEsmFieldDef* pField = UseValueField(index);
  return pField != nullptr ? GetEsmFieldFloat(m_pData, *pField) : 0.0f;
}

void CEsmSkill::SetUseValue(int32_t index, float value) {
  if (const CEsmFieldDef* pField = UseValueField(index)) SetEsmFieldFloat(m_pData, *pField, value);
}

// Name, specialization and attribute are shown as names and can only be read; a
// missing INDX or SKDT (or one too short to hold the number) reads "".
const char* CEsmSkill::GetFieldString(int32_t fieldID) {
  if (fieldID == ESM_FIELD_NAME) return GetName();
  if (IsShownByName(fieldID) && !HasEsmField(m_pData, Field(fieldID))) return "";
  return Super::GetFieldString(fieldID);
}

bool CEsmSkill::SetFieldValue(int32_t fieldID, const char* pText) {
  if (IsShownByName(fieldID)) return CEsmRecord::SetFieldValue(fieldID, pText);
  return Super::SetFieldValue(fieldID, pText);
}

// The names compare as texts, so skills sort alphabetically, not by number.
int32_t CEsmSkill::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  if (IsShownByName(fieldID) && pOther->IsType(SKIL)) return CompareFieldTexts(fieldID, pOther);
  return Super::CompareFields(fieldID, pOther);
}

// Skills are the same by number alone; two without INDX both count as -1.
bool CEsmSkill::IsSame(CEsmRecord* pOther) {
  if (pOther == nullptr || !pOther->IsType(SKIL)) return false;
  auto* pSkill = dynamic_cast<CEsmSkill*>(pOther);
  return GetSkillIndex() == (pSkill != nullptr ? pSkill->GetSkillIndex() : -1);
}
