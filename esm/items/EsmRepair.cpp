/*
 * Describes repair item records through a create table, a shape and a definition that binds the
 * RIDT block to its layout. The field rows are local to this code because their order differs from
 * that of the other tools.
 */
#include "esm/items/EsmRepair.h"

#include "esm/core/EsmShape.h"

namespace {
// clang-format off
constexpr CEsmFieldDef s_RepairFields[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_USES, 8, 4, EsmFieldKind::Int},
    {ESM_FIELD_QUALITY, 12, 4, EsmFieldKind::Float},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_RepairSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"),
    {"RIDT", CreateEsmSub<CEsmSubRIDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a repair item, in file order.
// clang-format off
constexpr CEsmSubShape s_RepairShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "item ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0,  "name"},
    {"RIDT", ESM_SHAPE_REQUIRED, 16, "weight, value, uses, quality"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeREPA("repair item", s_RepairShape);

// Uses lies at offset 8 and quality at 12, the reverse of the shared tool rows. With those rows a
// uses count of 10 would be read as a float of about 1.4e-44, so the two tables can't be swapped
// even though both blocks take 16 bytes.
constexpr CEsmDataLayout g_EsmRepairData(16, s_RepairFields);
// RIDT is named here, in the create table and in the shape; the three must stay the same.
const CEsmRecordDef g_EsmRepairDef = {EsmTypes::REPA, MakeEsmType("RIDT"), "Repair", s_RepairSubCreate,
                                      &g_EsmRepairData};
