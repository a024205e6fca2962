#include "esm/items/EsmDoor.h"

using namespace EsmTypes;

namespace {
// clang-format off
const CEsmSubCreate s_DoorSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"),
    ESM_NAME_ROW("SCRI"), ESM_NAME_ROW("ANAM"), ESM_NAME_ROW("SNAM"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

const CEsmRecordDef g_EsmDoorDef = {EsmTypes::DOOR, 0, "Door", s_DoorSubCreate, nullptr};

void CEsmDoor::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  AddNewSubRecord(SNAM, 0);
  AddNewSubRecord(ANAM, 0);
}
