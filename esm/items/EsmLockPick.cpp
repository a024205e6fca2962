#include "esm/items/EsmLockPick.h"

#include "esm/items/EsmToolFields.h"

namespace {
// clang-format off
const CEsmSubCreate s_LockPickSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"),
    {"LKDT", CreateEsmSub<CEsmSubLKDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

constexpr CEsmDataLayout g_EsmLockPickData(16, g_EsmToolFields);
const CEsmRecordDef g_EsmLockPickDef = {EsmTypes::LOCK, MakeEsmType("LKDT"), "Lock Pick", s_LockPickSubCreate,
                                        &g_EsmLockPickData};
