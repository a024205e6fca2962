#include "esm/world/EsmSound.h"

#include <cmath>

#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {

// clang-format off
constexpr CEsmFieldDef s_SoundFields[] = {
    {ESM_FIELD_VOLUME, 0, 1, EsmFieldKind::UInt},
    {ESM_FIELD_MINRANGE, 1, 1, EsmFieldKind::UInt},
    {ESM_FIELD_MAXRANGE, 2, 1, EsmFieldKind::UInt},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_SoundSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    ESM_NAME_ROW("FNAM"),
    {"DATA", CreateEsmSub<CEsmSubSoundDATA>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

// The float nearest 1/255: a volume byte of 255 is 1.0.
constexpr float VOLUME_STEP = 0.003921569f;
}  // namespace

// The subrecords of a sound, in file order.
// clang-format off
constexpr CEsmSubShape s_SoundShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0, "sound ID"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0, "sound file"},
    {"DATA", ESM_SHAPE_REQUIRED, 3, "volume, minimum and maximum range"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeSOUN("sound", s_SoundShape);

constexpr CEsmDataLayout g_EsmSoundData(3, s_SoundFields);
const CEsmRecordDef g_EsmSoundDef = {SOUN, DATA, "Sound", s_SoundSubCreate, &g_EsmSoundData};

// A new sound has the subrecords of a sound in a file: its NAME, an empty FNAM that
// takes the file name, and a zero DATA.
void CEsmSound::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  for (EsmType type : {FNAM, DATA}) {
    if (CEsmSubRecord* pSubRecord = AddNewSubRecord(type, 0)) pSubRecord->CreateNew();
  }
}

float CEsmSound::GetVolume() const { return static_cast<float>(GetDataInt(ESM_FIELD_VOLUME)) * VOLUME_STEP; }

void CEsmSound::SetVolume(float volume) {
  int32_t value = 0;
  if (volume > 1.0f) {
    value = 255;
  } else if (volume > 0.0f) {
    value = static_cast<int32_t>(volume * 255.0f);
  }
  SetDataInt(ESM_FIELD_VOLUME, value);
}

const char* CEsmSound::GetFieldString(int32_t fieldID) {
  if (fieldID == ESM_FIELD_VOLUME) return s_Text.FormatFloat(GetVolume());
  return Super::GetFieldString(fieldID);
}

bool CEsmSound::SetFieldValue(int32_t fieldID, const char* pText) {
  switch (fieldID) {
    case ESM_FIELD_VOLUME: SetVolume(ParseFloat(pText)); return true;
    case ESM_FIELD_MINRANGE: SetMinRange(ParseLong(pText)); return true;
    case ESM_FIELD_MAXRANGE: SetMaxRange(ParseLong(pText)); return true;
    default: return Super::SetFieldValue(fieldID, pText);
  }
}

int32_t CEsmSound::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pSound = dynamic_cast<CEsmSound*>(pOther);
  if (pSound == nullptr || !pOther->IsType(SOUN)) return Super::CompareFields(fieldID, pOther);
  if (fieldID == ESM_FIELD_VOLUME) return CompareEsmFloats(GetVolume(), pSound->GetVolume());
  return Super::CompareFields(fieldID, pOther);
}
