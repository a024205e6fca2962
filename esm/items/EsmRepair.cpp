#include "esm/items/EsmRepair.h"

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

constexpr CEsmDataLayout g_EsmRepairData(16, s_RepairFields);
const CEsmRecordDef g_EsmRepairDef = {EsmTypes::REPA, MakeEsmType("RIDT"), "Repair", s_RepairSubCreate,
                                      &g_EsmRepairData};
