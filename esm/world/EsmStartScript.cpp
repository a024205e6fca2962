#include "esm/world/EsmStartScript.h"

#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {
// clang-format off
const CEsmSubCreate s_StartScriptSubCreate[] = {
    ESM_NAME_ROW("DATA"),
    ESM_NAME_ROW("NAME"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a start script, in file order.
// clang-format off
constexpr CEsmSubShape s_StartScriptShape[] = {
    {"DATA", ESM_SHAPE_REQUIRED, 0, "digits that key the record"},
    {"NAME", ESM_SHAPE_REQUIRED, 0, "script ID"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeSSCR("start script", s_StartScriptShape);

const CEsmRecordDef g_EsmStartScriptDef = {SSCR, DATA, "Start Script", s_StartScriptSubCreate, nullptr};

void CEsmStartScript::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);  // no NAME for a start script
  AddNewSubRecord(DATA, 0);
  AddNewSubRecord(NAME, 0);
}
