#include "esm/items/EsmStatic.h"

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

const CEsmRecordDef g_EsmStaticDef = {EsmTypes::STAT, 0, "Static", s_StaticSubCreate, nullptr};

void CEsmStatic::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  AddNewSubRecord(MODL, 0);
}
