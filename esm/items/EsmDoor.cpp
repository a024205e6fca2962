/*
 * Describes a door record, which has no data block: its values sit in separate subrecords. The row
 * table in the header ties SNAM and ANAM to the opening and closing sound, and CreateNew adds both
 * to a new door.
 */
#include "esm/items/EsmDoor.h"

#include "esm/core/EsmShape.h"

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

// The subrecords of a door, in file order.
// clang-format off
constexpr CEsmSubShape s_DoorShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0, "door ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0, "model file"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0, "name"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0, "script ID"},
    {"SNAM", ESM_SHAPE_OPTIONAL, 0, "opening sound"},
    {"ANAM", ESM_SHAPE_OPTIONAL, 0, "closing sound"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeDOOR("door", s_DoorShape);

const CEsmRecordDef g_EsmDoorDef = {EsmTypes::DOOR, 0, "Door", s_DoorSubCreate, nullptr};

void CEsmDoor::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  // Added after the base class's subrecords, SNAM before ANAM, to match the order in s_DoorShape.
  AddNewSubRecord(SNAM, 0);
  AddNewSubRecord(ANAM, 0);
}
