#include "esm/actors/EsmNpc.h"

#include <algorithm>
#include <cstring>

#include "esm/core/EsmBase.h"
#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmShape.h"
#include "esm/entries/EsmSubAI.h"
#include "esm/entries/EsmSubDODT.h"
#include "esm/entries/EsmSubRawValues.h"

using namespace EsmTypes;

namespace {
constexpr EsmType NPDT = MakeEsmType("NPDT");
constexpr EsmType RNAM = MakeEsmType("RNAM");
constexpr EsmType KNAM = MakeEsmType("KNAM");
constexpr EsmType AIDT = MakeEsmType("AIDT");
constexpr EsmType NPCS = MakeEsmType("NPCS");

// The reputation byte (sources differ on its meaning; some read a faction number),
// which both forms hold; it goes along when the form changes.
constexpr int32_t CARRIED_BYTE = -1;

// The attributes lie in attribute number order: Strength, Intelligence, Willpower,
// Agility, Speed, Endurance, Personality, Luck.
// clang-format off
const int32_t s_AttributeFields[ESM_ATTRIBUTE_COUNT] = {
    ESM_FIELD_STRENGTH, ESM_FIELD_INTELLIGENCE, ESM_FIELD_WILLPOWER,   ESM_FIELD_AGILITY,
    ESM_FIELD_SPEED,    ESM_FIELD_ENDURANCE,    ESM_FIELD_PERSONALITY, ESM_FIELD_LUCK,
};
// clang-format on
constexpr CEsmFieldDef s_FirstAttribute{0, 2, 1, EsmFieldKind::UInt};
// 27 skill bytes by skill number; no field id reaches them, the layout names them.
constexpr CEsmFieldDef s_FirstSkill{0, 10, 1, EsmFieldKind::UInt};

// Byte 37 (zero in every file seen) and byte 47 are padding the game leaves undefined.
// clang-format off
constexpr TEsmFieldRows<16> s_FullStats = {{
    {ESM_FIELD_LEVEL, 0, 2, EsmFieldKind::Int},
    {ESM_FIELD_STRENGTH, 2, 1, EsmFieldKind::UInt},
    {ESM_FIELD_INTELLIGENCE, 3, 1, EsmFieldKind::UInt},
    {ESM_FIELD_WILLPOWER, 4, 1, EsmFieldKind::UInt},
    {ESM_FIELD_AGILITY, 5, 1, EsmFieldKind::UInt},
    {ESM_FIELD_SPEED, 6, 1, EsmFieldKind::UInt},
    {ESM_FIELD_ENDURANCE, 7, 1, EsmFieldKind::UInt},
    {ESM_FIELD_PERSONALITY, 8, 1, EsmFieldKind::UInt},
    {ESM_FIELD_LUCK, 9, 1, EsmFieldKind::UInt},
    // 10 to 36: the skills, joined below; 37: not interpreted
    {ESM_FIELD_HEALTH, 38, 2, EsmFieldKind::Int},
    {ESM_FIELD_MAGIC, 40, 2, EsmFieldKind::Int},
    {ESM_FIELD_SPELLPTS, 42, 2, EsmFieldKind::Int},
    {ESM_FIELD_DISPOSITION, 44, 1, EsmFieldKind::Int},
    {CARRIED_BYTE, 45, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Reputation"},
    {ESM_FIELD_RANK, 46, 1, EsmFieldKind::Int},
    // 47: not interpreted
    {ESM_FIELD_GOLD, 48, 4, EsmFieldKind::Int},
}};
// clang-format on
constexpr auto s_FullFields = EsmJoinRows(
    s_FullStats,
    EsmArrayRows<ESM_SKILL_COUNT>({0, 10, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Skills", -1, g_EsmSkillItems}, 1));

// clang-format off
constexpr CEsmFieldDef s_AutoCalcFields[] = {
    {ESM_FIELD_LEVEL, 0, 2, EsmFieldKind::Int},
    {ESM_FIELD_DISPOSITION, 2, 1, EsmFieldKind::Int},
    {CARRIED_BYTE, 3, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Reputation"},
    {ESM_FIELD_RANK, 4, 1, EsmFieldKind::Int},
    // 5 to 7: padding, not interpreted
    {ESM_FIELD_GOLD, 8, 4, EsmFieldKind::Int},
};
// clang-format on

// The follow package (AI_F) has the layout of the escort package but stays a raw
// block, as it always was: a data class would change its form in an export.
// clang-format off
const CEsmSubCreate s_NpcSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("SCRI"), ESM_NAME_ROW("ANAM"),
    ESM_NAME_ROW("BNAM"), ESM_NAME_ROW("CNAM"), ESM_NAME_ROW("KNAM"), ESM_NAME_ROW("RNAM"),
    {"NPDT", CreateEsmSub<CEsmSubNpcNPDT>},
    {"FLAG", CreateEsmSub<CEsmSubLong>},
    {"NPCO", CreateEsmSub<CEsmSubNPCO>},
    {"NPCS", CreateEsmSub<CEsmSubNPCS>},
    {"AIDT", CreateEsmSub<CEsmSubAIDT>},
    {"AI_A", CreateEsmSub<CEsmSubAI_A>},
    {"AI_E", CreateEsmSub<CEsmSubAI_E>},
    {"AI_F", CreateEsmSub<TEsmSubRawValues<g_EsmAIEscortData>>},
    {"AI_T", CreateEsmSub<CEsmSubAI_T>},
    {"AI_W", CreateEsmSub<CEsmSubAI_W>},
    ESM_NAME_ROW("CNDT"),
    {"DODT", CreateEsmSub<CEsmSubDODT>},
    ESM_NAME_ROW("DNAM"),
    {"XSCL", CreateEsmSub<CEsmSubFloat>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

// Autocalc is read here but set through SetAutoCalc.
// clang-format off
const CEsmFlagDef s_NpcFlags[] = {
    {ESM_FIELD_FEMALE, ESM_NPC_FLAG_FEMALE},
    {ESM_FIELD_ESSENTIAL, ESM_NPC_FLAG_ESSENTIAL},
    {ESM_FIELD_RESPAWN, ESM_NPC_FLAG_RESPAWN},
    {ESM_FIELD_AUTOCALC, ESM_NPC_FLAG_AUTOCALC},
};
// clang-format on

// A value shows as its first name; every name is accepted when setting.
// clang-format off
const SValueName s_BloodNames[] = {
    {0x000, "Default (Red)"}, {0x400, "Skeleton (White)"}, {0x800, "Metal (Gold)"},
    {0x000, "Default"},       {0x400, "Skeleton"},         {0x800, "Metal"},
    {0x000, "Red"},           {0x400, "White"},            {0x800, "Gold"},
    {-1, nullptr},
};
// clang-format on

thread_local CEsmTextBuffer s_NpcText;

// The attribute number of a field id, -1 for other ids.
int32_t AttributeOfField(int32_t fieldID) {
  for (int32_t i = 0; i < ESM_ATTRIBUTE_COUNT; ++i) {
    if (s_AttributeFields[i] == fieldID) return i;
  }
  return -1;
}

// Splits "name = value": the name trimmed and the text after the first "=". A text
// without "=" is all name, untrimmed, and has no value (null).
const char* SplitAssignment(const char* pText, SString& name) {
  const char* pEquals = pText != nullptr ? std::strchr(pText, '=') : nullptr;
  if (pEquals == nullptr) {
    name.Assign(pText);
    return nullptr;
  }
  name.AssignPart(pText, static_cast<int32_t>(pEquals - pText));
  name.TrimLeft();
  name.TrimRight();
  return pEquals + 1;
}

// A statistic from text: 15 without text, else its number held to 0..255.
int32_t StatisticValue(const char* pText) {
  if (pText == nullptr) return 15;
  const int32_t value = ParseLong(pText);
  return value < 0 ? 0 : (value > 255 ? 255 : value);
}
}  // namespace

// The subrecords of a non-player character, in file order. An NPC holds an ANAM even
// without a faction (then empty). No real file shows where its scale stands; the
// format's descriptions put it last.
// clang-format off
constexpr CEsmSubShape s_NpcShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "NPC ID"},
    {"MODL", ESM_SHAPE_OPTIONAL, 0,  "animation model"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"RNAM", ESM_SHAPE_REQUIRED, 0,  "race ID"},
    {"CNAM", ESM_SHAPE_REQUIRED, 0,  "class ID"},
    {"ANAM", ESM_SHAPE_REQUIRED, 0,  "faction ID, empty for none"},
    {"BNAM", ESM_SHAPE_REQUIRED, 0,  "head body part ID"},
    {"KNAM", ESM_SHAPE_REQUIRED, 0,  "hair body part ID"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"NPDT", ESM_SHAPE_REQUIRED, 52, "NPC data: 52 bytes, or 12 when the rest is auto-calculated"},
    {"FLAG", ESM_SHAPE_REQUIRED, 4,  "NPC flags"},
    ESM_ACTOR_SHAPE_ROWS,
    {"XSCL", ESM_SHAPE_OPTIONAL, 4,  "scale, when not 1"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeNPC_("non-player character", s_NpcShape);

constexpr CEsmDataLayout g_EsmNpcFullData(52, s_FullFields.Rows);
constexpr CEsmDataLayout g_EsmNpcAutoCalcData(12, s_AutoCalcFields);
constexpr CEsmDataForms g_EsmNpcDataForms = {{&g_EsmNpcFullData, &g_EsmNpcAutoCalcData}, 2};
const CEsmRecordDef g_EsmNpcDef = {NPC_, NPDT, "NPC", s_NpcSubCreate, &g_EsmNpcFullData};

// ---- record operations ----

void CEsmNpc::Destroy() {
  m_Stats.Clear();
  Super::Destroy();
}

// The copied statistics joined the list before their data, without a size: they
// are remembered now that their sizes tell their forms.
void CEsmNpc::Copy(const CEsmRecord* pOther) {
  Super::Copy(pOther);
  for (CEsmSubRecord* pSubRecord : m_SubRecords) {
    if (pSubRecord->IsType(NPDT) && dynamic_cast<CEsmSubNpcNPDT*>(pSubRecord) != nullptr) m_Stats.Remember(pSubRecord);
  }
}

// A new NPC has no model and computed statistics: NAME, FNAM, the short NPDT,
// FLAG (Autocalc and bit 3), empty race, faction, head, class and hair, and AIDT.
void CEsmNpc::CreateNew(CEsmFile* pFile) {
  CEsmItem1::CreateNew(pFile);
  DeleteSubRecords(MODL);
  CEsmSubRecord* pStats = AddNewSubRecord(NPDT, g_EsmNpcAutoCalcData.Size);
  CEsmSubRecord* pFlags = AddNewSubRecord(FLAG, 0);
  for (EsmType type : {RNAM, ANAM, BNAM, CNAM, KNAM}) AddNewSubRecord(type, 0);
  CEsmSubRecord* pAIData = AddNewSubRecord(AIDT, 0);
  if (pStats != nullptr) pStats->CreateNew();
  if (pFlags != nullptr) pFlags->CreateNew();
  SetEsmFlagBits(m_pFlags, ESM_NPC_FLAG_AUTOCALC | ESM_NPC_FLAG_DEFAULT, true);
  if (pAIData != nullptr) pAIData->CreateNew();
}

// A statistics block is remembered by the form its size gives.
void CEsmNpc::OnAddSubRecord(CEsmSubRecord* pSubRecord) {
  if (!pSubRecord->IsType(NPDT)) return Super::OnAddSubRecord(pSubRecord);
  if (dynamic_cast<CEsmSubNpcNPDT*>(pSubRecord) != nullptr) m_Stats.Remember(pSubRecord);
}

EsmFieldType CEsmNpc::GetFieldType(int32_t fieldID) const {
  return FindEsmFlag(s_NpcFlags, fieldID) != 0 ? EsmFieldType::YesNo : Super::GetFieldType(fieldID);
}

const char* CEsmNpc::GetFieldString(int32_t fieldID) {
  if (const int32_t mask = FindEsmFlag(s_NpcFlags, fieldID)) return EsmYesNo((GetFlags() & mask) != 0);
  if (fieldID == ESM_FIELD_BLOOD) return GetBlood();
  if (m_Stats.HasField(fieldID)) return m_Stats.GetText(fieldID, s_NpcText);
  return Super::GetFieldString(fieldID);
}

bool CEsmNpc::SetFieldValue(int32_t fieldID, const char* pText) {
  if (fieldID == ESM_FIELD_AUTOCALC) {
    SetAutoCalc(ParseBoolean(pText));
  } else if (const int32_t mask = FindEsmFlag(s_NpcFlags, fieldID)) {
    SetEsmFlagBits(m_pFlags, mask, ParseBoolean(pText));
  } else if (fieldID == ESM_FIELD_ANIMATION) {
    SetAnimation(pText);
  } else if (const int32_t attribute = AttributeOfField(fieldID); attribute >= 0) {
    SetAttribute(pText, attribute);
  } else if (m_Stats.HasField(fieldID)) {
    m_Stats.SetText(fieldID, pText);
  } else {
    switch (fieldID) {
      case ESM_FIELD_SKILL: SetSkillByName(pText); break;
      case ESM_FIELD_ATTRIBUTE: SetAttributeByName(pText); break;
      case ESM_FIELD_ITEM: AddItem(pText); break;
      case ESM_FIELD_ITEMEX: AddItemCount(pText); break;
      case ESM_FIELD_SPELL: AddSpell(pText); break;
      case ESM_FIELD_BLOOD: SetBlood(pText); break;
      default: return Super::SetFieldValue(fieldID, pText);
    }
  }
  return true;
}

int32_t CEsmNpc::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pNpc = dynamic_cast<CEsmNpc*>(pOther);
  if (pNpc == nullptr || !pOther->IsType(NPC_)) return Super::CompareFields(fieldID, pOther);
  if (const int32_t mask = FindEsmFlag(s_NpcFlags, fieldID)) {
    return CompareEsmFlags(GetFlags(), pNpc->GetFlags(), mask);
  }
  switch (fieldID) {
    case ESM_FIELD_LEVEL:
    case ESM_FIELD_RANK: return m_Stats.GetInt(fieldID) - pNpc->m_Stats.GetInt(fieldID);
    default: return Super::CompareFields(fieldID, pOther);
  }
}

// ---- statistics ----

int32_t CEsmNpc::GetStatistic(const CEsmFieldDef& first, int32_t count, int32_t index) const {
  if (index < 0 || index >= count) return 0;
  return GetEsmFieldInt(m_Stats.GetBlock(ESM_NPC_FORM_FULL), EsmArrayField(first, index));
}

void CEsmNpc::SetStatistic(const CEsmFieldDef& first, int32_t count, int32_t index, const char* pText) {
  if (IsAutoCalc() || index < 0 || index >= count) return;
  SetEsmFieldInt(m_Stats.GetBlock(ESM_NPC_FORM_FULL), EsmArrayField(first, index), StatisticValue(pText));
}

int32_t CEsmNpc::GetAttribute(int32_t attribute) const {
  return GetStatistic(s_FirstAttribute, ESM_ATTRIBUTE_COUNT, attribute);
}
int32_t CEsmNpc::GetSkill(int32_t skill) const { return GetStatistic(s_FirstSkill, ESM_SKILL_COUNT, skill); }
void CEsmNpc::SetAttribute(const char* pText, int32_t attribute) {
  SetStatistic(s_FirstAttribute, ESM_ATTRIBUTE_COUNT, attribute, pText);
}
void CEsmNpc::SetSkill(const char* pText, int32_t skill) { SetStatistic(s_FirstSkill, ESM_SKILL_COUNT, skill, pText); }

void CEsmNpc::SetAttributeByName(const char* pText) {
  if (IsAutoCalc() || m_Stats.GetBlock(ESM_NPC_FORM_FULL) == nullptr) return;
  SString name;
  const char* pValue = SplitAssignment(pText, name);
  int32_t attribute = -1;
  if (FindAttribute(name.c_str(), attribute)) SetAttribute(pValue, attribute);
}

void CEsmNpc::SetSkillByName(const char* pText) {
  if (IsAutoCalc() || m_Stats.GetBlock(ESM_NPC_FORM_FULL) == nullptr) return;
  SString name;
  const char* pValue = SplitAssignment(pText, name);
  int32_t skill = -1;
  if (FindSkill(name.c_str(), skill)) SetSkill(pValue, skill);
}

void CEsmNpc::SetAutoCalc(bool autoCalc) {
  SetEsmFlagBits(m_pFlags, ESM_NPC_FLAG_AUTOCALC, autoCalc);
  const int32_t form = autoCalc ? ESM_NPC_FORM_AUTOCALC : ESM_NPC_FORM_FULL;
  const int32_t otherForm = autoCalc ? ESM_NPC_FORM_FULL : ESM_NPC_FORM_AUTOCALC;
  if (m_Stats.GetBlock(form) != nullptr) return;
  // Joins the list with the size of its form, which makes it that form's block.
  CEsmSubRecord* pStats = AddNewSubRecord(NPDT, g_EsmNpcDataForms.pForms[form]->Size);
  if (pStats == nullptr) return;
  pStats->CreateNew();
  CEsmSubRecord* pOld = m_Stats.GetBlock(otherForm);
  if (pOld == nullptr) return;
  CopyEsmSharedFields(pOld, *g_EsmNpcDataForms.pForms[otherForm], pStats, *g_EsmNpcDataForms.pForms[form]);
  // The new form takes the old one's place: the game's files hold NPDT before the
  // flags, inventory, spells and AI entries, and a written file keeps that order.
  CEsmSubRecord** ppFirst = m_SubRecords.begin();
  CEsmSubRecord** ppEnd = ppFirst + m_SubRecords.GetSize();
  CEsmSubRecord** ppOld = std::find(ppFirst, ppEnd, pOld);
  if (ppOld != ppEnd) std::rotate(ppOld, ppEnd - 1, ppEnd);
  DeleteSubRecord(pOld);
}

const char* CEsmNpc::GetBlood() const { return FindValueName(s_BloodNames, GetFlags() & ESM_NPC_FLAG_BLOOD); }

bool CEsmNpc::SetBlood(const char* pName) {
  int32_t blood = 0;
  if (!FindNameValue(blood, s_BloodNames, pName)) return false;
  if (m_pFlags == nullptr) return false;
  m_pFlags->SetValue((m_pFlags->GetValue() & ~ESM_NPC_FLAG_BLOOD) | blood);
  return true;
}

void CEsmNpc::SetAnimation(const char* pText) {
  if (pText == nullptr || *pText == '\0') {
    DeleteSubRecords(MODL);
    m_pAnimation = nullptr;
    return;
  }
  if (m_pAnimation == nullptr) {
    if (CEsmSubRecord* pModel = AddNewSubRecord(MODL, 0)) pModel->CreateNew();
  }
  SetText(m_pAnimation, pText);
}

// ---- inventory and spells ----

bool CEsmNpc::AddItem(const char* pID, int32_t count) {
  auto* pEntry = dynamic_cast<CEsmSubNPCO*>(AddNewSubRecord(NPCO, 0));
  if (pEntry == nullptr) return false;
  pEntry->CreateNew();
  pEntry->SetItemID(pID);
  pEntry->SetCount(count);
  return true;
}

bool CEsmNpc::AddItemCount(const char* pText) {
  SString id;
  const char* pCount = SplitAssignment(pText, id);
  const int32_t count = pCount != nullptr ? ParseLong(pCount) : 1;
  return AddItem(id.c_str(), count < 1 ? 1 : count);
}

bool CEsmNpc::AddSpell(const char* pID) {
  auto* pSpell = dynamic_cast<CEsmSubNPCS*>(AddNewSubRecord(NPCS, 0));
  if (pSpell == nullptr) return false;
  pSpell->CreateNew();
  pSpell->SetSpellID(pID);
  return true;
}
