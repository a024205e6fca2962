// CEsmClass: character classes (CLAS): a name, a description, whether the player
// may choose the class, and the CLDT block of its attributes, specialization and
// skills.
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/core/EsmTextRecord.h"

extern const CEsmDataLayout g_EsmClassData;
extern const CEsmRecordDef g_EsmClassDef;

inline constexpr CEsmTextFieldDef g_EsmClassTexts[] = {
    {ESM_FIELD_NAME, EsmTypes::FNAM, ESM_TEXT_ALL},
    {ESM_FIELD_DESC, MakeEsmType("DESC"), ESM_TEXT_SET},
};

class CEsmSubCLDT : public TEsmSubData<g_EsmClassData> {};

enum : int32_t {
  ESM_CLASS_ATTRIBUTES = 2,
  ESM_CLASS_SKILLS = 10,
};

class CEsmClass : public TEsmDataRecord<TEsmTextRecord<CEsmRecord, g_EsmClassTexts>, g_EsmClassDef> {
 public:
  void CreateNew(CEsmFile* pFile) override;

  const char* GetName() const { return GetSubText(EsmTypes::FNAM); }
  void SetName(const char* pName) { SetSubText(EsmTypes::FNAM, pName); }
  const char* GetDescription() const { return GetSubText(MakeEsmType("DESC")); }
  void SetDescription(const char* pText) { SetSubText(MakeEsmType("DESC"), pText); }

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
};
