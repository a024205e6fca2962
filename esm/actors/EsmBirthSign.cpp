#include "esm/actors/EsmBirthSign.h"

using namespace EsmTypes;

namespace {
// clang-format off
const CEsmSubCreate s_BirthSignSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("TNAM"), ESM_NAME_ROW("DESC"),
    {"NPCS", CreateEsmSub<CEsmSubName32>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

const CEsmRecordDef g_EsmBirthSignDef = {MakeEsmType("BSGN"), 0, "Birth Sign", s_BirthSignSubCreate, nullptr};

// A new sign has empty texts and gives no spells.
void CEsmBirthSign::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecords(*this, {FNAM, MakeEsmType("TNAM"), MakeEsmType("DESC")});
}
