// CEsmSpell: a spell, ability, blight, disease, curse or power (SPEL): a display name
// (FNAM), an SPDT block with type, cost and flags, and the magic effect entries
// (ENAM, CEsmSubENAM from esm/entries) it casts, kept and written back as read.
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/entries/EsmSubEffect.h"

extern const CEsmDataLayout g_EsmSpellData;
extern const CEsmRecordDef g_EsmSpellDef;

class CEsmSubSPDT : public TEsmSubData<g_EsmSpellData> {};

enum : int32_t { ESM_SPELL_TYPE_COUNT = 6 };
extern const char* const g_EsmSpellTypes[ESM_SPELL_TYPE_COUNT];

enum : int32_t {
  ESM_SPELL_FLAG_AUTOCALC = 0x01,
  ESM_SPELL_FLAG_PCSTART = 0x02,
};

class CEsmSpell : public TEsmSubTable<TEsmDataRecord<CEsmRecord, g_EsmSpellDef>, CEsmSpell> {
 public:
  void CreateNew(CEsmFile* pFile) override;

  const char* GetName() const { return EsmSubText(m_pSpellName); }
  // Changes an existing FNAM only.
  void SetName(const char* pName) {
    if (m_pSpellName != nullptr) m_pSpellName->SetName(pName);
  }
  int32_t GetSpellType() const { return GetDataInt(ESM_FIELD_TYPE); }
  // Accepts only the table's types.
  void SetSpellType(int32_t type) {
    if (type >= 0 && type < ESM_SPELL_TYPE_COUNT) SetDataInt(ESM_FIELD_TYPE, type);
  }
  int32_t GetCost() const { return GetDataInt(ESM_FIELD_COST); }
  void SetCost(int32_t cost) { SetDataInt(ESM_FIELD_COST, cost); }
  bool IsAutoCalc() const { return GetDataInt(ESM_FIELD_AUTOCALC) != 0; }
  void SetAutoCalc(bool autoCalc) { SetDataInt(ESM_FIELD_AUTOCALC, autoCalc ? 1 : 0); }
  bool IsPCStart() const { return GetDataInt(ESM_FIELD_PCSTART) != 0; }
  void SetPCStart(bool pcStart) { SetDataInt(ESM_FIELD_PCSTART, pcStart ? 1 : 0); }

 private:
  CEsmSubName* m_pSpellName = nullptr;

 public:
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmSpell::m_pSpellName>(EsmTypes::FNAM, ESM_FIELD_NAME, ESM_SUB_GET | ESM_SUB_SET),
  };
};
