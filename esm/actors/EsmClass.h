// CEsmClass: character classes (CLAS): a name, a description, whether the player
// may choose the class, and the CLDT block of its attributes, specialization and
// skills.
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/core/EsmSubTable.h"

extern const CEsmDataLayout g_EsmClassData;
extern const CEsmRecordDef g_EsmClassDef;

class CEsmSubCLDT : public TEsmSubData<g_EsmClassData> {};

enum : int32_t {
  ESM_CLASS_ATTRIBUTES = 2,
  ESM_CLASS_SKILLS = 10,
};

class CEsmClass : public TEsmDataRecord<TEsmSubTable<CEsmRecord, CEsmClass>, g_EsmClassDef> {
 public:
  void CreateNew(CEsmFile* pFile) override;

  // The setters change an existing subrecord only.
  const char* GetName() const { return EsmSubText(m_pFullName); }
  void SetName(const char* pName) { SetEsmSubText(m_pFullName, pName); }
  const char* GetDescription() const { return EsmSubText(m_pDescription); }
  void SetDescription(const char* pText) { SetEsmSubText(m_pDescription, pText); }

  bool IsPlayable() const { return GetDataInt(ESM_FIELD_PLAYABLE) != 0; }
  void SetPlayable(bool playable) { SetDataInt(ESM_FIELD_PLAYABLE, playable ? 1 : 0); }
  // The numbers of the block (attribute, specialization and skill numbers of the
  // game's tables); 0 without a block, for an index outside the array, or past the
  // end of a short block. Setters do nothing in those cases.
  int32_t GetAttribute(int32_t index) const;
  void SetAttribute(int32_t index, int32_t attribute);
  int32_t GetSpecialization() const;
  void SetSpecialization(int32_t specialization);
  int32_t GetSkill(int32_t index) const;
  void SetSkill(int32_t index, int32_t skill);

 private:
  CEsmSubName* m_pFullName = nullptr;
  CEsmSubName* m_pDescription = nullptr;

 public:
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmClass::m_pFullName>   (EsmTypes::FNAM,     ESM_FIELD_NAME, ESM_SUB_ALL),
      Row::Text<&CEsmClass::m_pDescription>(MakeEsmType("DESC"), ESM_FIELD_DESC, ESM_SUB_SET),
  };
  // clang-format on
};
