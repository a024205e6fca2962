#include "esm/actors/EsmFaction.h"

#include "esm/core/EsmFieldRows.h"

namespace {
constexpr EsmType RNAM = MakeEsmType("RNAM");
constexpr EsmType FADT = MakeEsmType("FADT");

// Two favoured attributes, 200 bytes of rank requirements, six skills, a value and
// a flag word. A new faction favours Strength and Intelligence and skills 0 to 5.
constexpr auto s_FactionFields =
    EsmJoinRows(EsmArrayRows<2>({0, 0, 4, EsmFieldKind::Int}, 4, {0, 1}),
                EsmArrayRows<6>({0, 208, 4, EsmFieldKind::Int}, 4, {0, 1, 2, 3, 4, 5}),
                EsmRow({0, 232, 4, EsmFieldKind::Int, -1}), EsmRow({0, 236, 4, EsmFieldKind::UInt}));

// clang-format off
const CEsmSubCreate s_FactionSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    ESM_NAME_ROW("FNAM"),
    {"RNAM", CreateEsmSub<CEsmSubName32>},
    ESM_NAME_ROW("ANAM"),
    {"INTV", CreateEsmSub<CEsmSubLong>},
    {"FADT", CreateEsmSub<CEsmSubFADT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

constexpr CEsmDataLayout g_EsmFactionData(240, s_FactionFields.Rows);
const CEsmRecordDef g_EsmFactionDef = {MakeEsmType("FACT"), FADT, "Faction", s_FactionSubCreate, &g_EsmFactionData};

void CEsmFaction::Destroy() {
  m_Ranks.Clear();
  Super::Destroy();
}

void CEsmFaction::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecords(*this, {EsmTypes::FNAM, RNAM, RNAM, RNAM, RNAM, RNAM, RNAM, RNAM, RNAM, RNAM, RNAM, FADT});
}

void CEsmFaction::OnAddSubRecord(CEsmSubRecord* pSubRecord) {
  if (pSubRecord->IsType(RNAM)) {
    m_Ranks.Add(pSubRecord);
  } else {
    Super::OnAddSubRecord(pSubRecord);
  }
}

const char* CEsmFaction::GetRankName(int32_t rank) const {
  const CEsmSubName32* pRank = m_Ranks.GetAt(rank);
  return pRank != nullptr ? pRank->GetName() : "";
}

void CEsmFaction::SetRankName(int32_t rank, const char* pName) {
  if (CEsmSubName32* pRank = m_Ranks.GetAt(rank)) pRank->SetName(pName);
}
