#include "esm/world/EsmSpell.h"

#include "esm/core/EsmShape.h"

using namespace EsmTypes;

const char* const g_EsmSpellTypes[ESM_SPELL_TYPE_COUNT] = {"Spell", "Ability", "Blight", "Disease", "Curse", "Power"};

namespace {
// A missing block reads as a plain spell; a name not in the table changes nothing.
const CEsmEnumDef s_SpellTypes = {g_EsmSpellTypes, ESM_SPELL_TYPE_COUNT, "Unknown", nullptr, nullptr, 0, -1};

// clang-format off
constexpr CEsmFieldDef s_SpellFields[] = {
    {ESM_FIELD_TYPE, 0, 4, EsmFieldKind::Enum, 0, 0, &s_SpellTypes},
    {ESM_FIELD_COST, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_AUTOCALC, 8, 4, EsmFieldKind::Bit, 0, ESM_SPELL_FLAG_AUTOCALC},
    {ESM_FIELD_PCSTART, 8, 4, EsmFieldKind::Bit, 0, ESM_SPELL_FLAG_PCSTART},
    {0, 8, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x4, nullptr, "AlwaysSucceeds"},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_SpellSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    ESM_NAME_ROW("FNAM"),
    {"SPDT", CreateEsmSub<CEsmSubSPDT>},
    {"ENAM", CreateEsmSub<CEsmSubENAM>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a spell, in file order.
// clang-format off
constexpr CEsmSubShape s_SpellShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "spell ID"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"SPDT", ESM_SHAPE_REQUIRED, 12, "type, cost, flags"},
    {"ENAM", ESM_SHAPE_MANY,     24, "magic effect entry"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeSPEL("spell", s_SpellShape);

constexpr CEsmDataLayout g_EsmSpellData(12, s_SpellFields);
const CEsmRecordDef g_EsmSpellDef = {MakeEsmType("SPEL"), MakeEsmType("SPDT"), "Spell", s_SpellSubCreate,
                                     &g_EsmSpellData};

// The display name comes before the data block.
void CEsmSpell::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecord(FNAM, 0);
  if (CEsmSubRecord* pData = AddNewSubRecord(g_EsmSpellDef.DataType, 0)) pData->CreateNew();
}
