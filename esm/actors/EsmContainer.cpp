/*
 * Builds new container records and exposes two bits of the FLAG word as yes/no fields that can be
 * read, set and compared as text or order. The field methods look up the bit with FlagOfField and
 * leave ids they don't handle to Super. Flag changes go through SetFlag, which works on the
 * subrecord held in m_pFlags.
 */
#include "esm/actors/EsmContainer.h"

#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {
constexpr CEsmFieldDef s_ContainerFields[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
};

// clang-format off
const CEsmSubCreate s_ContainerSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"),
    ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"), ESM_NAME_ROW("ENAM"),
    {"CNDT", CreateEsmSub<CEsmSubCNDT>},
    {"FLAG", CreateEsmSub<CEsmSubLong>},
    {"NPCO", CreateEsmSub<CEsmSubNPCO>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a container, in file order. The script comes before the contents.
// clang-format off
constexpr CEsmSubShape s_ContainerShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "container ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"CNDT", ESM_SHAPE_REQUIRED, 4,  "capacity: the weight it holds"},
    {"FLAG", ESM_SHAPE_REQUIRED, 4,  "flags: organic, respawns"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"NPCO", ESM_SHAPE_MANY,     36, "content: count and item ID"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeCONT("container", s_ContainerShape);

constexpr CEsmDataLayout g_EsmContainerData(4, s_ContainerFields);
const CEsmRecordDef g_EsmContainerDef = {EsmTypes::CONT, CNDT, "Container", s_ContainerSubCreate, &g_EsmContainerData};

// FLAG has to be added before SetFlag runs: without m_pFlags the default bit would be dropped
// silently.
void CEsmContainer::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  if (CEsmSubRecord* pFlags = AddNewSubRecord(FLAG, 0)) pFlags->CreateNew();
  SetFlag(ESM_CONTAINER_FLAG_DEFAULT, true);
}

// Other bits survive: setting 0x02 in 0x08 gives 0x0A, and clearing it gives 0x08 again.
void CEsmContainer::SetFlag(int32_t flag, bool set) {
  if (m_pFlags == nullptr) return;
  const int32_t flags = m_pFlags->GetValue();
  m_pFlags->SetValue(set ? (flags | flag) : (flags & ~flag));
}

// The 0 doubles as "not a flag field" for the callers, so a bit added here becomes a yes/no field
// in all four field methods.
int32_t CEsmContainer::FlagOfField(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_ORGANIC: return ESM_CONTAINER_FLAG_ORGANIC;
    case ESM_FIELD_RESPAWN: return ESM_CONTAINER_FLAG_RESPAWN;
    default: return 0;
  }
}

EsmFieldType CEsmContainer::GetFieldType(int32_t fieldID) const {
  return FlagOfField(fieldID) != 0 ? EsmFieldType::YesNo : Super::GetFieldType(fieldID);
}

const char* CEsmContainer::GetFieldString(int32_t fieldID) {
  if (const int32_t flag = FlagOfField(fieldID)) return EsmYesNo((GetFlags() & flag) != 0);
  // The inventory has no single text, so the list field reads as empty.
  if (fieldID == ESM_FIELD_ITEMLIST) return "";
  return Super::GetFieldString(fieldID);
}

bool CEsmContainer::SetFieldValue(int32_t fieldID, const char* pText) {
  if (const int32_t flag = FlagOfField(fieldID)) {
    SetFlag(flag, ParseBoolean(pText));
    return true;
  }
  return Super::SetFieldValue(fieldID, pText);
}

int32_t CEsmContainer::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pContainer = dynamic_cast<CEsmContainer*>(pOther);
  // The null test comes first because the cast also yields null for a null pOther, which IsType
  // must not be called on.
  if (pContainer == nullptr || !pOther->IsType(CONT)) return Super::CompareFields(fieldID, pOther);
  if (const int32_t flag = FlagOfField(fieldID)) {
    // Yes sorts after no: 1 when only this container has the bit, -1 when only the other has it, 0
    // when they agree.
    return static_cast<int32_t>((GetFlags() & flag) != 0) - static_cast<int32_t>((pContainer->GetFlags() & flag) != 0);
  }
  if (fieldID == ESM_FIELD_ITEMLIST) return 0;
  return Super::CompareFields(fieldID, pOther);
}
