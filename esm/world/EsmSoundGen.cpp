/*
 * Creates sound generator records and reads, changes and compares their fields, translating the
 * type between its stored number and its name. The type field is handled here in both directions
 * through one name table, while other fields fall through to the subrecord table of the base
 * class. Setting the creature is the other exception, since it may have to add or remove a
 * subrecord.
 */
#include "esm/world/EsmSoundGen.h"

#include "esm/core/EsmShape.h"

using namespace EsmTypes;

// The position is the number stored in DATA, so 0 is "Left Foot" and 7 is "Land"; reordering the
// names would change what existing records mean.
const char* const g_EsmSoundGenTypes[ESM_SOUNDGEN_TYPE_COUNT] = {
    "Left Foot", "Right Foot", "Swim Left", "Swim Right", "Moan", "Roar", "Scream", "Land",
};

namespace {

// clang-format off
const CEsmSubCreate s_SoundGenSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    ESM_NAME_ROW("SNAM"),
    ESM_NAME_ROW("CNAM"),
    {"DATA", CreateEsmSub<CEsmSubLong>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

const CEsmEnumDef s_SoundGenTypes = {g_EsmSoundGenTypes, ESM_SOUNDGEN_TYPE_COUNT, "Unknown", nullptr, nullptr, 0, -1};
}  // namespace

// The subrecords of a sound generator, in file order.
// clang-format off
constexpr CEsmSubShape s_SoundGenShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0, "generator ID"},
    {"DATA", ESM_SHAPE_REQUIRED, 4, "sound type"},
    {"CNAM", ESM_SHAPE_OPTIONAL, 0, "creature ID"},
    {"SNAM", ESM_SHAPE_OPTIONAL, 0, "sound ID"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeSNDG("sound generator", s_SoundGenShape);

const CEsmRecordDef g_EsmSoundGenDef = {SNDG, DATA, "Sound Gen", s_SoundGenSubCreate, nullptr};

int32_t FindSoundGenType(const char* pName) { return FindEsmEnumValue(s_SoundGenTypes, pName); }

// A new generator gets no CNAM; SetCreature adds one once a creature is given.
void CEsmSoundGen::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  AddNewSubRecord(SNAM, 0);
  if (CEsmSubRecord* pType = AddNewSubRecord(DATA, 0)) pType->CreateNew();
}

const char* CEsmSoundGen::GetGenTypeName() const { return GetEsmEnumName(s_SoundGenTypes, GetGenType()); }

void CEsmSoundGen::SetCreature(const char* pID) {
  if (pID == nullptr || *pID == '\0') {
    DeleteSubRecords(CNAM);  // forgets the remembered one as well
    m_pCreature = nullptr;
    return;
  }
  SetOptionalName(m_pCreature, CNAM, pID);
}

const char* CEsmSoundGen::GetFieldString(int32_t fieldID) {
  if (fieldID == ESM_FIELD_TYPE) return GetGenTypeName();
  return Super::GetFieldString(fieldID);
}

bool CEsmSoundGen::SetFieldValue(int32_t fieldID, const char* pText) {
  switch (fieldID) {
    case ESM_FIELD_TYPE: {
      const int32_t type = FindSoundGenType(pText);
      // An unknown name gives -1 and leaves the type alone. The result is still true: the field
      // was handled here, even if nothing changed.
      if (type >= 0) SetGenType(type);
      return true;
    }
    // The CNAM row has no ESM_SUB_SET, so the text must go through SetCreature; empty text removes
    // the creature.
    case ESM_FIELD_CREATURE: SetCreature(pText); return true;
    default: return Super::SetFieldValue(fieldID, pText);
  }
}

int32_t CEsmSoundGen::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pGen = dynamic_cast<CEsmSoundGen*>(pOther);
  if (pGen == nullptr || !pOther->IsType(SNDG)) return Super::CompareFields(fieldID, pOther);
  // By number: "Land" (7) sorts after "Moan" (4).
  if (fieldID == ESM_FIELD_TYPE) return CompareEsmLongs(GetGenType(), pGen->GetGenType());
  return Super::CompareFields(fieldID, pOther);
}
