#include "esm/actors/EsmClass.h"

#include "esm/core/EsmBase.h"
#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmShape.h"

namespace {
constexpr EsmType CLDT = MakeEsmType("CLDT");

// A new class favours Strength and Intelligence, specializes in Combat and has
// skills 0 to 9, stored in the order 0, 5, 1, 6 ... as the game lays them out in
// pairs, the minor skill of each pair first.
constexpr auto s_ClassFields = EsmJoinRows(
    EsmArrayRows<ESM_CLASS_ATTRIBUTES>({0, 0, 4, EsmFieldKind::Int, 0, 0, nullptr, "FavoredAttributes"}, 4, {0, 1}),
    EsmRow({0, 8, 4, EsmFieldKind::Int, 0, 0, nullptr, "Specialization"}),
    EsmInterleavedRows(EsmArrayRows<ESM_CLASS_SKILLS>({0, 12, 4, EsmFieldKind::Int}, 4, {0, 5, 1, 6, 2, 7, 3, 8, 4, 9}),
                       "MinorSkills", "MajorSkills"),
    EsmRow({ESM_FIELD_PLAYABLE, 52, 4, EsmFieldKind::Bit, 0, 0x1}),  // other bits are kept
    EsmRow({0, 56, 4, EsmFieldKind::UInt}),                          // named by the Flags row below
    EsmRow({0, 52, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"}),
    EsmRow({0, 56, 4, EsmFieldKind::Flags, 0, 0, nullptr, "AutoCalcFlags"}), EsmBitRows(56, 4, g_EsmServiceBits));

constexpr int32_t ATTRIBUTE_ROW = 0;
constexpr int32_t SPECIALIZATION_ROW = ATTRIBUTE_ROW + ESM_CLASS_ATTRIBUTES;
constexpr int32_t SKILL_ROW = SPECIALIZATION_ROW + 1;

// clang-format off
const CEsmSubCreate s_ClassSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    ESM_NAME_ROW("FNAM"),
    ESM_NAME_ROW("DESC"),
    {"CLDT", CreateEsmSub<CEsmSubCLDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

// The row of element `index` of an array of `count` rows from `first`; null outside.
const CEsmFieldDef* ArrayRow(int32_t first, int32_t count, int32_t index) {
  return index >= 0 && index < count ? &s_ClassFields.Rows[first + index] : nullptr;
}
}  // namespace

// The subrecords of a class, in file order.
// clang-format off
constexpr CEsmSubShape s_ClassShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "class ID"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0,  "name"},
    {"CLDT", ESM_SHAPE_REQUIRED, 60, "attributes, specialization, skills, flags, services"},
    {"DESC", ESM_SHAPE_OPTIONAL, 0,  "description"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeCLAS("class", s_ClassShape);

constexpr CEsmDataLayout g_EsmClassData(60, s_ClassFields.Rows);
const CEsmRecordDef g_EsmClassDef = {MakeEsmType("CLAS"), CLDT, "Class", s_ClassSubCreate, &g_EsmClassData};

void CEsmClass::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecords(*this, {EsmTypes::FNAM, MakeEsmType("DESC"), CLDT});
}

int32_t CEsmClass::GetAttribute(int32_t index) const {
  const CEsmFieldDef* pRow = ArrayRow(ATTRIBUTE_ROW, ESM_CLASS_ATTRIBUTES, index);
  return pRow != nullptr ? GetEsmFieldInt(m_pData, *pRow) : 0;
}

void CEsmClass::SetAttribute(int32_t index, int32_t attribute) {
  if (const CEsmFieldDef* pRow = ArrayRow(ATTRIBUTE_ROW, ESM_CLASS_ATTRIBUTES, index)) {
    SetEsmFieldInt(m_pData, *pRow, attribute);
  }
}

int32_t CEsmClass::GetSpecialization() const { return GetEsmFieldInt(m_pData, s_ClassFields.Rows[SPECIALIZATION_ROW]); }

void CEsmClass::SetSpecialization(int32_t specialization) {
  SetEsmFieldInt(m_pData, s_ClassFields.Rows[SPECIALIZATION_ROW], specialization);
}

int32_t CEsmClass::GetSkill(int32_t index) const {
  const CEsmFieldDef* pRow = ArrayRow(SKILL_ROW, ESM_CLASS_SKILLS, index);
  return pRow != nullptr ? GetEsmFieldInt(m_pData, *pRow) : 0;
}

void CEsmClass::SetSkill(int32_t index, int32_t skill) {
  if (const CEsmFieldDef* pRow = ArrayRow(SKILL_ROW, ESM_CLASS_SKILLS, index)) SetEsmFieldInt(m_pData, *pRow, skill);
}
