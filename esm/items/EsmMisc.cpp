#include "esm/items/EsmMisc.h"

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

constexpr CEsmDataLayout g_EsmMiscData(12, s_MiscFields);
const CEsmRecordDef g_EsmMiscDef = {EsmTypes::MISC, MakeEsmType("MCDT"), "Misc", s_MiscSubCreate, &g_EsmMiscData};
