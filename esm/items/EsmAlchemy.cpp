#include "esm/items/EsmAlchemy.h"

#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {
// clang-format off
constexpr CEsmFieldDef s_AlchemyFields[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_AUTOCALC, 8, 4, EsmFieldKind::Flag},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_AlchemySubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("TEXT"), ESM_NAME_ROW("SCRI"),
    {"ENAM", CreateEsmSub<CEsmSubENAM>},
    {"ALDT", CreateEsmSub<CEsmSubALDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a potion, in file order. A potion names its icon TEXT, and its name follows the icon and the
// script.
// clang-format off
constexpr CEsmSubShape s_AlchemyShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "potion ID"},
    {"MODL", ESM_SHAPE_OPTIONAL, 0,  "model file"},
    {"TEXT", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"ALDT", ESM_SHAPE_OPTIONAL, 12, "weight, value, auto-calculated"},
    {"ENAM", ESM_SHAPE_MANY,     24, "magic effect entry"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeALCH("potion", s_AlchemyShape);

constexpr CEsmDataLayout g_EsmAlchemyData(12, s_AlchemyFields);
const CEsmRecordDef g_EsmAlchemyDef = {EsmTypes::ALCH, MakeEsmType("ALDT"), "Alchemy", s_AlchemySubCreate,
                                       &g_EsmAlchemyData};

// A new potion has no inventory icon of its own kind: NAME, FNAM, MODL, then TEXT
// for the icon and the data block.
void CEsmAlchemy::CreateNew(CEsmFile* pFile) {
  CEsmItem1::CreateNew(pFile);
  AddNewSubRecord(TEXT, 0);
  if (CEsmSubRecord* pData = AddNewSubRecord(g_EsmAlchemyDef.DataType, 0)) pData->CreateNew();
}

void CEsmAlchemy::SetIcon(const char* pIcon) { SetOptionalName(m_pIcon, TEXT, pIcon); }
