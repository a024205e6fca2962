#include "esm/world/EsmStartScript.h"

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

const CEsmRecordDef g_EsmStartScriptDef = {SSCR, DATA, "Start Script", s_StartScriptSubCreate, nullptr};

void CEsmStartScript::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);  // no NAME for a start script
  AddNewSubRecord(DATA, 0);
  AddNewSubRecord(NAME, 0);
}
