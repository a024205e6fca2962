#include "esm/items/EsmActivator.h"

#include "esm/core/EsmShape.h"

namespace {
// clang-format off
const CEsmSubCreate s_ActivatorSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("SCRI"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of an activator, in file order.
// clang-format off
constexpr CEsmSubShape s_ActivatorShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0, "activator ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0, "model file"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0, "name"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0, "script ID"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeACTI("activator", s_ActivatorShape);

const CEsmRecordDef g_EsmActivatorDef = {EsmTypes::ACTI, 0, "Activator", s_ActivatorSubCreate, nullptr};
