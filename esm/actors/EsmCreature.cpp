#include "esm/actors/EsmCreature.h"

#include "esm/core/EsmBase.h"
#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmShape.h"
#include "esm/entries/EsmSubAI.h"
#include "esm/entries/EsmSubDODT.h"
#include "esm/entries/EsmSubRawValues.h"

using namespace EsmTypes;

const char* const g_EsmCreatureTypes[ESM_CREATURE_TYPE_COUNT] = {"Creature", "Daedra", "Undead", "Humanoid"};

namespace {
constexpr EsmType AIDT = MakeEsmType("AIDT");

// A missing block reads "Unknown"; a name that is not a type changes nothing.
const CEsmEnumDef s_CreatureTypes = {g_EsmCreatureTypes, ESM_CREATURE_TYPE_COUNT, "Unknown", nullptr, nullptr, -1, -1};

// Only the type and the level are fields; the rest of the block is named for its
// values and kept as read: the attributes in attribute order, the derived values,
// the three skill groups, three attacks (minimum and maximum damage) and gold.
constexpr int32_t ATTACK_STRIDE = 8;
constexpr auto s_CreatureFields =
    EsmJoinRows(EsmRow({ESM_FIELD_TYPE, 0, 4, EsmFieldKind::Enum, 0, 0, &s_CreatureTypes}),
                EsmRow({ESM_FIELD_LEVEL, 4, 4, EsmFieldKind::Int}),
                EsmArrayRows<ESM_ATTRIBUTE_COUNT>(
                    {0, 8, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Attributes", -1, g_EsmAttributeItems}, 4),
                EsmRow({0, 40, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Health"}),
                EsmRow({0, 44, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Magicka"}),
                EsmRow({0, 48, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Fatigue"}),
                EsmRow({0, 52, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Soul"}),
                EsmRow({0, 56, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Combat"}),
                EsmRow({0, 60, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Magic"}),
                EsmRow({0, 64, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Stealth"}),
                EsmArrayRows<3>({0, 68, 4, EsmFieldKind::UInt, 0, 0, nullptr, "AttackMin"}, ATTACK_STRIDE),
                EsmArrayRows<3>({0, 72, 4, EsmFieldKind::UInt, 0, 0, nullptr, "AttackMax"}, ATTACK_STRIDE),
                EsmRow({0, 92, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Gold"}));

// The scale, absent for 1.
// clang-format off
constexpr CEsmFieldDef s_ScaleFields[] = {
    {0, 0, 4, EsmFieldKind::Float, 0x3F800000, 0, nullptr, "Scale"},
};
// clang-format on
constexpr CEsmDataLayout s_ScaleData(4, s_ScaleFields);

// The AI packages, travel destinations and scale have the NPC's layouts but stay raw
// blocks (TEsmSubRawValues), as a creature always kept them: as the NPC's classes
// they would stop answering a search (DODT), start naming an ID a creature uses
// (AI_A) and change their form in an export (every one of them, XSCL as a number).
// The follow package has the layout of the escort package. The cell names after
// AI_E/AI_F (CNDT) and DODT (DNAM) are texts, kept raw for the same reasons.
// clang-format off
const CEsmSubCreate s_CreatureSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("SCRI"),
    {"NPDT", CreateEsmSub<CEsmSubCreaNPDT>},
    {"NPCO", CreateEsmSub<CEsmSubNPCO>},
    {"FLAG", CreateEsmSub<CEsmSubLong>},
    {"AIDT", CreateEsmSub<CEsmSubAIDT>},
    {"NPCS", CreateEsmSub<CEsmSubNPCS>},
    ESM_NAME_ROW("CNAM"),
    {"AI_A", CreateEsmSub<TEsmSubRawValues<g_EsmAIActivateData>>},
    {"AI_E", CreateEsmSub<TEsmSubRawValues<g_EsmAIEscortData>>},
    {"AI_F", CreateEsmSub<TEsmSubRawValues<g_EsmAIEscortData>>},
    {"AI_T", CreateEsmSub<TEsmSubRawValues<g_EsmAITravelData>>},
    {"AI_W", CreateEsmSub<TEsmSubRawValues<g_EsmAIWanderData>>},
    {"DODT", CreateEsmSub<TEsmSubRawValues<g_EsmDODTData>>},
    {"XSCL", CreateEsmSub<TEsmSubRawValues<s_ScaleData>>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

// clang-format off
const CEsmFlagDef s_CreatureFlags[] = {
    {ESM_FIELD_BIPED, ESM_CREATURE_FLAG_BIPED},
    {ESM_FIELD_RESPAWN, ESM_CREATURE_FLAG_RESPAWN},
    {ESM_FIELD_WEAPSHIELD, ESM_CREATURE_FLAG_WEAPSHIELD},
    {ESM_FIELD_ESSENTIAL, ESM_CREATURE_FLAG_ESSENTIAL},
};
// clang-format on

// In the order they are read; "None" is read only when none of the others is set.
const struct {
  const char* pName;
  int32_t Mask;
  // clang-format off
} s_Movements[] = {
    {"Walks", ESM_CREATURE_FLAG_WALKS}, {"Swims", ESM_CREATURE_FLAG_SWIMS}, {"Flies", ESM_CREATURE_FLAG_FLIES},
    {"Biped", ESM_CREATURE_FLAG_BIPED}, {"None", ESM_CREATURE_FLAG_NONE},
};
// clang-format on
constexpr int32_t MOVEMENT_NONE = 4;
}  // namespace

// The subrecords of a creature, in file order; its scale stands before what it
// carries.
// clang-format off
constexpr CEsmSubShape s_CreatureShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "creature ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"CNAM", ESM_SHAPE_OPTIONAL, 0,  "creature whose sounds this one uses"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"NPDT", ESM_SHAPE_REQUIRED, 96, "type, level, attributes, health, skills, attacks, gold"},
    {"FLAG", ESM_SHAPE_REQUIRED, 4,  "creature flags"},
    {"XSCL", ESM_SHAPE_OPTIONAL, 4,  "scale, when not 1"},
    ESM_ACTOR_SHAPE_ROWS,
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeCREA("creature", s_CreatureShape);

constexpr CEsmDataLayout g_EsmCreatureData(96, s_CreatureFields.Rows);
const CEsmRecordDef g_EsmCreatureDef = {CREA, MakeEsmType("NPDT"), "Creature", s_CreatureSubCreate, &g_EsmCreatureData};

int32_t FindCreatureType(const char* pName) { return FindEsmEnumValue(s_CreatureTypes, pName); }

// A new creature walks: NAME, FNAM, MODL, NPDT, FLAG (0x48) and AIDT.
void CEsmCreature::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  if (CEsmSubRecord* pFlags = AddNewSubRecord(FLAG, 0)) pFlags->CreateNew();
  if (CEsmSubRecord* pAIData = AddNewSubRecord(AIDT, 0)) pAIData->CreateNew();
  SetEsmFlagBits(m_pFlags, ESM_CREATURE_FLAG_NONE | ESM_CREATURE_FLAG_WALKS, true);
}

const char* CEsmCreature::GetCreatureType() const {
  return GetEsmFieldText(m_pData, *g_EsmCreatureData.Find(ESM_FIELD_TYPE), s_Text);
}

const char* CEsmCreature::GetMovement() const {
  const int32_t flags = GetFlags();
  for (int32_t i = 0; i < MOVEMENT_NONE; ++i) {
    if ((flags & s_Movements[i].Mask) != 0) return s_Movements[i].pName;
  }
  return s_Movements[MOVEMENT_NONE].pName;
}

void CEsmCreature::SetMovement(const char* pText) {
  for (int32_t i = 0; i <= MOVEMENT_NONE; ++i) {
    if (CompareText(s_Movements[i].pName, pText) == 0) SetEsmFlagBits(m_pFlags, s_Movements[i].Mask, true);
  }
}

void CEsmCreature::SetSound(const char* pText) {
  if (pText == nullptr || *pText == '\0') {
    DeleteSubRecords(CNAM);
    m_pSound = nullptr;
    return;
  }
  SetOptionalName(m_pSound, CNAM, pText);
}

EsmFieldType CEsmCreature::GetFieldType(int32_t fieldID) const {
  return FindEsmFlag(s_CreatureFlags, fieldID) != 0 ? EsmFieldType::YesNo : Super::GetFieldType(fieldID);
}

const char* CEsmCreature::GetFieldString(int32_t fieldID) {
  if (const int32_t mask = FindEsmFlag(s_CreatureFlags, fieldID)) return EsmYesNo((GetFlags() & mask) != 0);
  if (fieldID == ESM_FIELD_MOVEMENT) return GetMovement();
  return Super::GetFieldString(fieldID);
}

bool CEsmCreature::SetFieldValue(int32_t fieldID, const char* pText) {
  if (const int32_t mask = FindEsmFlag(s_CreatureFlags, fieldID)) {
    SetEsmFlagBits(m_pFlags, mask, ParseBoolean(pText));
    return true;
  }
  switch (fieldID) {
    case ESM_FIELD_MOVEMENT: SetMovement(pText); return true;
    case ESM_FIELD_SOUND: SetSound(pText); return true;
    default: return Super::SetFieldValue(fieldID, pText);
  }
}

int32_t CEsmCreature::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pCreature = dynamic_cast<CEsmCreature*>(pOther);
  if (pCreature == nullptr || !pOther->IsType(CREA)) return Super::CompareFields(fieldID, pOther);
  if (const int32_t mask = FindEsmFlag(s_CreatureFlags, fieldID)) {
    return CompareEsmFlags(GetFlags(), pCreature->GetFlags(), mask);
  }
  if (fieldID == ESM_FIELD_MOVEMENT) return CompareText(GetMovement(), pCreature->GetMovement());
  return Super::CompareFields(fieldID, pOther);
}
