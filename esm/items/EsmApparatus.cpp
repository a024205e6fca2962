/*
 * Describes an alchemy apparatus record: the subrecords it may hold, their file order, and the
 * 16-byte block with type, quality, weight and value. The type is stored as a number and shown
 * through a name table; the same enum definition serves the way back, from a name to its index.
 * The record definition ties the block's tag, layout and subrecord table together for the class
 * template in the header.
 */
#include "esm/items/EsmApparatus.h"

#include "esm/core/EsmShape.h"

// The position in this table is the stored type number, so the order must stay: 2 is "Calcinator".
const char* const g_EsmApparatusTypes[ESM_APPARATUS_TYPE_COUNT] = {"Mortar and Pestle", "Albemic", "Calcinator",
                                                                   "Retort"};

namespace {
const CEsmEnumDef s_ApparatusTypes = {
    g_EsmApparatusTypes, ESM_APPARATUS_TYPE_COUNT, "Unknown", nullptr, nullptr, -1, -1};

// clang-format off
constexpr CEsmFieldDef s_ApparatusFields[] = {
    {ESM_FIELD_TYPE, 0, 4, EsmFieldKind::Enum, 0, 0, &s_ApparatusTypes},
    {ESM_FIELD_QUALITY, 4, 4, EsmFieldKind::Float},
    {ESM_FIELD_WEIGHT, 8, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 12, 4, EsmFieldKind::Int},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_ApparatusSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"),
    {"AADT", CreateEsmSub<CEsmSubAADT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of an alchemy apparatus, in file order.
// clang-format off
constexpr CEsmSubShape s_ApparatusShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "item ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0,  "name"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"AADT", ESM_SHAPE_REQUIRED, 16, "type, quality, weight, value"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeAPPA("alchemy apparatus", s_ApparatusShape);

constexpr CEsmDataLayout g_EsmApparatusData(16, s_ApparatusFields);
const CEsmRecordDef g_EsmApparatusDef = {EsmTypes::APPA, MakeEsmType("AADT"), "Apparatus", s_ApparatusSubCreate,
                                         &g_EsmApparatusData};

// Reads row 0, so the type must stay the first row of s_ApparatusFields.
const char* CEsmApparatus::GetApparatusType() const { return GetEsmFieldText(m_pData, s_ApparatusFields[0], s_Text); }

int32_t FindApparatusType(const char* pName) { return FindEsmEnumValue(s_ApparatusTypes, pName); }
