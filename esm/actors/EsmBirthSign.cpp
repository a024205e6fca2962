#include "esm/actors/EsmBirthSign.h"

#include "esm/core/EsmShape.h"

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

// The subrecords of a birthsign, in file order.
// clang-format off
constexpr CEsmSubShape s_BirthSignShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "sign ID"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"TNAM", ESM_SHAPE_OPTIONAL, 0,  "constellation texture"},
    {"DESC", ESM_SHAPE_OPTIONAL, 0,  "description"},
    {"NPCS", ESM_SHAPE_MANY,     32, "spell or ability granted"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeBSGN("birthsign", s_BirthSignShape);

const CEsmRecordDef g_EsmBirthSignDef = {MakeEsmType("BSGN"), 0, "Birth Sign", s_BirthSignSubCreate, nullptr};

// A new sign has empty texts and gives no spells.
void CEsmBirthSign::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecords(*this, {FNAM, MakeEsmType("TNAM"), MakeEsmType("DESC")});
}
