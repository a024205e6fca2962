#include "esm/actors/EsmFaction.h"

#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmShape.h"

namespace {
constexpr EsmType RNAM = MakeEsmType("RNAM");
constexpr EsmType FADT = MakeEsmType("FADT");

// Two favoured attributes, the requirements of ten ranks (20 bytes each: both
// attributes, one favoured skill, two favoured skills, reputation), six skills, a
// seventh kept on its own (-1 in a new faction, as an unused skill slot) and a flag
// word. A new faction favours Strength and Intelligence and skills 0 to 5.
constexpr int32_t RANK_STRIDE = 20;
constexpr auto s_FactionFields =
    EsmJoinRows(EsmArrayRows<2>({0, 0, 4, EsmFieldKind::Int, 0, 0, nullptr, "FavoredAttributes"}, 4, {0, 1}),
                EsmArrayRows<6>({0, 208, 4, EsmFieldKind::Int, 0, 0, nullptr, "FavoredSkills"}, 4, {0, 1, 2, 3, 4, 5}),
                EsmRow({0, 232, 4, EsmFieldKind::Int, -1, 0, nullptr, "FavoredSkills", 6}),
                EsmRow({0, 236, 4, EsmFieldKind::UInt}),  // named by the Flags row below
                EsmArrayRows<10>({0, 8, 4, EsmFieldKind::Int, 0, 0, nullptr, "RankAttribute1"}, RANK_STRIDE),
                EsmArrayRows<10>({0, 12, 4, EsmFieldKind::Int, 0, 0, nullptr, "RankAttribute2"}, RANK_STRIDE),
                EsmArrayRows<10>({0, 16, 4, EsmFieldKind::Int, 0, 0, nullptr, "RankPrimarySkill"}, RANK_STRIDE),
                EsmArrayRows<10>({0, 20, 4, EsmFieldKind::Int, 0, 0, nullptr, "RankFavoredSkill"}, RANK_STRIDE),
                EsmArrayRows<10>({0, 24, 4, EsmFieldKind::Int, 0, 0, nullptr, "RankReputation"}, RANK_STRIDE),
                EsmRow({0, 236, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"}),
                EsmRow({0, 236, 4, EsmFieldKind::Bit, 0, 0x1, nullptr, "Hidden"}));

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

// The subrecords of a faction, in file order. Reactions are ANAM/INTV pairs.
// clang-format off
constexpr CEsmSubShape s_FactionShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,   "faction ID"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0,   "name"},
    {"RNAM", ESM_SHAPE_MANY,     32,  "rank name, in rank order"},
    {"FADT", ESM_SHAPE_REQUIRED, 240, "attributes, rank requirements, skills, flags"},
    {"ANAM", ESM_SHAPE_REQUIRED, 0,   "ID of another faction",                       1},
    {"INTV", ESM_SHAPE_REQUIRED, 4,   "reaction toward that faction",                1},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeFACT("faction", s_FactionShape);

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
