// CEsmSoundGen: a sound generator (SNDG): a sound (SNAM) played for one of eight
// events (DATA, from "Left Foot" to "Land"), optionally for one creature (CNAM).
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmSoundGenDef;

enum : int32_t { ESM_SOUNDGEN_TYPE_COUNT = 8 };
extern const char* const g_EsmSoundGenTypes[ESM_SOUNDGEN_TYPE_COUNT];

class CEsmSoundGen
    : public TEsmSubTable<TEsmRecordClass<CEsmRecord, g_EsmSoundGenDef>, CEsmSoundGen, MakeEsmType("SNDG")> {
  using Super = TEsmSubTable<TEsmRecordClass<CEsmRecord, g_EsmSoundGenDef>, CEsmSoundGen, MakeEsmType("SNDG")>;

 public:
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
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

 public:
  // The creature is set through SetCreature, which adds a missing CNAM.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmSoundGen::m_pType>    (EsmTypes::DATA),
      Row::Text<&CEsmSoundGen::m_pSound>   (EsmTypes::SNAM, ESM_FIELD_SOUND,    ESM_SUB_ALL),
      Row::Text<&CEsmSoundGen::m_pCreature>(EsmTypes::CNAM, ESM_FIELD_CREATURE, ESM_SUB_GET | ESM_SUB_COMPARE),
  };
  // clang-format on
};

// The index of a generator type name (ignoring case), -1 when it names none.
int32_t FindSoundGenType(const char* pName);
