#include "esm/items/EsmActivator.h"

namespace {
// clang-format off
const CEsmSubCreate s_ActivatorSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("SCRI"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

const CEsmRecordDef g_EsmActivatorDef = {EsmTypes::ACTI, 0, "Activator", s_ActivatorSubCreate, nullptr};
