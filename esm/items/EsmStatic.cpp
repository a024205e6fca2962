#include "esm/items/EsmStatic.h"

#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {
// clang-format off
const CEsmSubCreate s_StaticSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    ESM_NAME_ROW("MODL"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a static object, in file order.
// clang-format off
constexpr CEsmSubShape s_StaticShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0, "object ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0, "model file"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeSTAT("static object", s_StaticShape);

const CEsmRecordDef g_EsmStaticDef = {EsmTypes::STAT, 0, "Static", s_StaticSubCreate, nullptr};

void CEsmStatic::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  AddNewSubRecord(MODL, 0);
}
