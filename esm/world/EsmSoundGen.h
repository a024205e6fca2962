// CEsmSoundGen: a sound generator (SNDG): a sound (SNAM) played for one of eight
// events (DATA, from "Left Foot" to "Land"), optionally for one creature (CNAM).
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmSoundGenDef;

enum : int32_t { ESM_SOUNDGEN_TYPE_COUNT = 8 };
extern const char* const g_EsmSoundGenTypes[ESM_SOUNDGEN_TYPE_COUNT];

class CEsmSoundGen : public TEsmRecordClass<CEsmRecord, g_EsmSoundGenDef> {
  using Super = TEsmRecordClass<CEsmRecord, g_EsmSoundGenDef>;

 public:
  void Destroy() override;
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  // The generator type, 0 (Left Foot) without DATA.
  int32_t GetGenType() const { return m_pType != nullptr ? m_pType->GetValue() : 0; }
  void SetGenType(int32_t type) {
    if (m_pType != nullptr) m_pType->SetValue(type);
  }
  // The type's name, "Unknown" outside the table.
  const char* GetGenTypeName() const;
  const char* GetSound() const { return EsmSubText(m_pSound); }
  // Changes the SNAM text when there is an SNAM.
  void SetSound(const char* pID) {
    if (m_pSound != nullptr) m_pSound->SetName(pID);
  }
  const char* GetCreature() const { return EsmSubText(m_pCreature); }
  // A creature ID adds or changes the CNAM; an empty or null one removes every CNAM.
  void SetCreature(const char* pID);

 private:
  CEsmSubLong* m_pType = nullptr;
  CEsmSubName* m_pSound = nullptr;
  CEsmSubName* m_pCreature = nullptr;
};

// The index of a generator type name (ignoring case), -1 when it names none.
int32_t FindSoundGenType(const char* pName);
