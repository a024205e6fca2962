#include "esm/items/EsmMisc.h"

#include "esm/core/EsmShape.h"

namespace {
// clang-format off
constexpr CEsmFieldDef s_MiscFields[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_UNKNOWN, 8, 4, EsmFieldKind::Int},
    // The same word as flags: 0x1 is set on keys (one item in the original data).
    {0, 8, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"},
    {0, 8, 4, EsmFieldKind::Bit, 0, 0x1, nullptr, "Key"},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_MiscSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"),
    {"MCDT", CreateEsmSub<CEsmSubMCDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a miscellaneous item, in file order.
// clang-format off
constexpr CEsmSubShape s_MiscShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "item ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"MCDT", ESM_SHAPE_REQUIRED, 12, "weight, value, flags"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeMISC("miscellaneous item", s_MiscShape);

constexpr CEsmDataLayout g_EsmMiscData(12, s_MiscFields);
const CEsmRecordDef g_EsmMiscDef = {EsmTypes::MISC, MakeEsmType("MCDT"), "Misc", s_MiscSubCreate, &g_EsmMiscData};
