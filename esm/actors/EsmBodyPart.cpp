/*
 * Defines how a BODY record is stored, created, read and compared. Its BYDT subrecord is four
 * bytes, described by a field table that the generic data accessors use. The overrides at the end
 * handle the values that depend on two fields, race name with part type and the playable bit with
 * the part, and pass other fields to the base class. Display and comparison share the same
 * getters, so records compare by what is shown, not by the raw bytes.
 */
#include "esm/actors/EsmBodyPart.h"

#include "esm/core/EsmShape.h"

using namespace EsmTypes;

// clang-format off
const char* const g_EsmBodyPartNames[ESM_BODYPART_COUNT] = {
    "Head", "Hair",  "Neck",  "Chest",    "Groin",    "Hand",     "Wrist", "Forearm",
    "Upperarm", "Foot", "Ankle", "Knee", "Upperleg", "Clavicle", "Tail",
};
// clang-format on
const char* const g_EsmBodyPartTypes[ESM_BODYPART_TYPE_COUNT] = {"Skin", "Clothing", "Armor"};

namespace {
constexpr EsmType BYDT = MakeEsmType("BYDT");

// Without BYDT both read "Unknown"; a name outside the table changes nothing.
const CEsmEnumDef s_Parts = {g_EsmBodyPartNames, ESM_BODYPART_COUNT, "Unknown", nullptr, nullptr, -1, -1};
const CEsmEnumDef s_PartTypes = {g_EsmBodyPartTypes, ESM_BODYPART_TYPE_COUNT, "Unknown", nullptr, nullptr, -1, -1};

// The other bits of the flag byte keep the values read; byte 1 (1 for the vampire
// variant of a part) has no field of its own.
// clang-format off
constexpr CEsmFieldDef s_BodyPartFields[] = {
    {ESM_FIELD_PART, 0, 1, EsmFieldKind::Enum, 0, 0, &s_Parts},
    {ESM_FIELD_FEMALE, 2, 1, EsmFieldKind::Bit, 0, 0x1},
    {ESM_FIELD_PLAYABLE, 2, 1, EsmFieldKind::Bit, 0, 0x2},
    {ESM_FIELD_TYPE, 3, 1, EsmFieldKind::Enum, 0, 0, &s_PartTypes},
    {0, 2, 1, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"},
    {0, 1, 1, EsmFieldKind::Bool, 0, 0, nullptr, "Vampire"},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_BodyPartSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"),
    {"BYDT", CreateEsmSub<CEsmSubBYDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a body part, in file order.
// clang-format off
constexpr CEsmSubShape s_BodyPartShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0, "body part ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0, "model file"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0, "race ID"},
    {"BYDT", ESM_SHAPE_REQUIRED, 4, "part, vampire, flags, part type"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeBODY("body part", s_BodyPartShape);

// The size must agree with the BYDT row of the shape above: four bytes, offsets 0 to 3.
constexpr CEsmDataLayout g_EsmBodyPartData(4, s_BodyPartFields);
const CEsmRecordDef g_EsmBodyPartDef = {MakeEsmType("BODY"), BYDT, "Body Part", s_BodyPartSubCreate,
                                        &g_EsmBodyPartData};

// An unknown name gives -1, which SetPart ignores through its range check; "hair" gives 1.
int32_t FindPart(const char* pName) { return FindEsmEnumValue(s_Parts, pName); }
int32_t FindPartType(const char* pName) { return FindEsmEnumValue(s_PartTypes, pName); }

// A new part is a male, non-playable skin head.
void CEsmBodyPart::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecords(*this, {FNAM, MODL, BYDT});
}

int32_t CEsmBodyPart::IndexOf(int32_t fieldID) const {
  const CEsmFieldDef& field = Field(fieldID);
  // The mask keeps a stored 255 as 255, distinct from the -1 of a missing byte. That -1 also
  // differs from 0, which would mean a head or skin.
  return HasEsmField(m_pData, field) ? GetDataInt(fieldID) & 0xFF : -1;
}

bool CEsmBodyPart::IsPlayable() const {
  // Parts 0 and 1 are Head and Hair. A Chest (3) with bit 0x2 set gives false, as does a missing
  // BYDT (-1).
  const int32_t part = GetPart();
  return (part == 0 || part == 1) && GetDataInt(ESM_FIELD_PLAYABLE) != 0;
}

const char* CEsmBodyPart::GetRaceName() const {
  // SetName writes FNAM whatever the type, so text set on a clothing part stays hidden until the
  // type is skin.
  return GetPartType() == ESM_BODYPART_SKIN ? EsmSubText(m_pPartName) : "";
}

EsmFieldType CEsmBodyPart::GetFieldType(int32_t fieldID) const {
  // Matches the yes/no text that GetFieldString returns for this field.
  return fieldID == ESM_FIELD_PLAYABLE ? EsmFieldType::YesNo : Super::GetFieldType(fieldID);
}

const char* CEsmBodyPart::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_NAME:
    case ESM_FIELD_RACE: return GetRaceName();
    case ESM_FIELD_PLAYABLE: return EsmYesNo(IsPlayable());
    default: return Super::GetFieldString(fieldID);
  }
}

int32_t CEsmBodyPart::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pPart = dynamic_cast<CEsmBodyPart*>(pOther);
  // Both the class and the record type must match before the other record's getters are used.
  if (pPart == nullptr || !pOther->IsType(g_EsmBodyPartDef.RecordType)) return Super::CompareFields(fieldID, pOther);
  switch (fieldID) {
    case ESM_FIELD_NAME:
    case ESM_FIELD_RACE: return CompareText(GetRaceName(), pPart->GetRaceName());
    // Gives -1, 0 or 1, with non-playable first; two chests differing only in the bit compare
    // equal.
    case ESM_FIELD_PLAYABLE: return static_cast<int32_t>(IsPlayable()) - static_cast<int32_t>(pPart->IsPlayable());
    default: return Super::CompareFields(fieldID, pOther);
  }
}
