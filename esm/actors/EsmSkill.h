// CEsmSkill: the game's description of one of its skills (SKIL). A skill record has
// no ID: it is known by its skill number (INDX), and its name is that number's name
// in the skill table. Its SKDT block gives the governing attribute and the
// specialization.
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/core/EsmSubTable.h"

extern const CEsmDataLayout g_EsmSkillData;
extern const CEsmRecordDef g_EsmSkillDef;

class CEsmSubSKDT : public TEsmSubData<g_EsmSkillData> {};

class CEsmSkill : public TEsmDataRecord<TEsmSubTable<CEsmRecord, CEsmSkill>, g_EsmSkillDef> {
  using Super = TEsmDataRecord<TEsmSubTable<CEsmRecord, CEsmSkill>, g_EsmSkillDef>;

 public:
  static constexpr int32_t USE_VALUE_COUNT = 4;

  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  bool IsSame(CEsmRecord* pOther) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  // The skill number, -1 without INDX.
  int32_t GetSkillIndex() const { return m_pIndex != nullptr ? m_pIndex->GetValue() : -1; }
  void SetSkillIndex(int32_t skill) {
    if (m_pIndex != nullptr) m_pIndex->SetValue(skill);
  }
  // The skill table's name of the number, "" outside it.
  const char* GetName() const;
  const char* GetDescription() const { return EsmSubText(m_pDescription); }
  // Changes an existing DESC only.
  void SetDescription(const char* pText) { SetEsmSubText(m_pDescription, pText); }
  // Attribute and specialization numbers; -1 without the bytes that hold them.
  int32_t GetAttribute() const { return GetDataInt(ESM_FIELD_ATTRIBUTE); }
  void SetAttribute(int32_t attribute) { SetDataInt(ESM_FIELD_ATTRIBUTE, attribute); }
  int32_t GetSpecialization() const { return GetDataInt(ESM_FIELD_TYPE); }
  void SetSpecialization(int32_t specialization) { SetDataInt(ESM_FIELD_TYPE, specialization); }
  // The four values after the specialization, which the game gives the actions that
  // train the skill; 0.0 for an index outside 0 to 3 or past the block.
  float GetUseValue(int32_t index) const;
  void SetUseValue(int32_t index, float value);

 private:
  CEsmSubLong* m_pIndex = nullptr;
  CEsmSubName* m_pDescription = nullptr;

 public:
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmSkill::m_pIndex>(EsmTypes::INDX),
      Row::Text<&CEsmSkill::m_pDescription>(MakeEsmType("DESC"), ESM_FIELD_DESC, ESM_SUB_SET),
  };
  // clang-format on
};
