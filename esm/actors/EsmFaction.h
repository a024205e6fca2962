// CEsmFaction: factions (FACT): a name, up to ten rank names (RNAM), the FADT block
// of attributes, rank requirements and skills, and ANAM/INTV pairs kept in file
// order without interpretation.
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/core/EsmSubSlots.h"
#include "esm/core/EsmSubTable.h"

extern const CEsmDataLayout g_EsmFactionData;
extern const CEsmRecordDef g_EsmFactionDef;

class CEsmSubFADT : public TEsmSubData<g_EsmFactionData> {};

enum : int32_t { ESM_FACTION_RANKS = 10 };

class CEsmFaction : public TEsmDataRecord<TEsmSubTable<CEsmRecord, CEsmFaction>, g_EsmFactionDef> {
  using Super = TEsmDataRecord<TEsmSubTable<CEsmRecord, CEsmFaction>, g_EsmFactionDef>;

 public:
  void Destroy() override;
  void CreateNew(CEsmFile* pFile) override;

  const char* GetName() const { return EsmSubText(m_pFullName); }
  // Changes an existing FNAM only.
  void SetName(const char* pName) { SetEsmSubText(m_pFullName, pName); }

  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override;

  // The rank names remembered: the first ten RNAM subrecords in file order.
  int32_t GetNumRanks() const { return m_Ranks.GetCount(); }
  // The name of a rank, "" outside the ranks remembered.
  const char* GetRankName(int32_t rank) const;
  // Renames a remembered rank (at most 32 characters are kept); nothing otherwise.
  void SetRankName(int32_t rank, const char* pName);

 private:
  TEsmSubSlots<CEsmSubName32, ESM_FACTION_RANKS> m_Ranks;
  CEsmSubName* m_pFullName = nullptr;

 public:
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmFaction::m_pFullName>(EsmTypes::FNAM, ESM_FIELD_NAME, ESM_SUB_ALL),
  };
};
