#include "esm/world/EsmRegion.h"

#include <cstring>

#include "esm/core/EsmSubEntries.h"

using namespace EsmTypes;

namespace {
constexpr EsmType WEAT = MakeEsmType("WEAT");

constexpr CEsmFieldDef s_SoundFields[] = {
    {0, 32, 1, EsmFieldKind::UInt},  // kept as read; the ID fills the 32 bytes before it
};

// clang-format off
const CEsmSubCreate s_RegionSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    ESM_NAME_ROW("FNAM"),
    ESM_NAME_ROW("BNAM"),
    {"CNAM", CreateEsmSub<CEsmSubLong>},
    {"SNAM", CreateEsmSub<CEsmSubRegionSNAM>},
    {"WEAT", CreateEsmSub<CEsmSubWEAT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

constexpr CEsmDataLayout g_EsmWeatherData(8);
constexpr CEsmDataLayout g_EsmRegionSoundData(33, s_SoundFields);
const CEsmRecordDef g_EsmRegionDef = {REGN, WEAT, "Region", s_RegionSubCreate, &g_EsmWeatherData};

// ---- CEsmSubRegionSNAM ----

// The whole ID must match: a longer one only begins with the sound's.
bool CEsmSubRegionSNAM::IsUsed(const char* pID) {
  return pID != nullptr && std::strlen(pID) <= ID_SIZE && IsEsmFieldID(this, 0, pID);
}

const char* CEsmSubRegionSNAM::GetSoundID(char (&buffer)[ID_SIZE + 1]) const { return GetEsmFieldID(this, 0, buffer); }

void CEsmSubRegionSNAM::SetSoundID(const char* pID) { SetEsmFieldID(this, 0, pID); }

// ---- CEsmRegion ----

// A new region has no creature and no SNAM entries.
void CEsmRegion::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecord(FNAM, 0);
  if (CEsmSubRecord* pWeather = AddNewSubRecord(WEAT, 0)) pWeather->CreateNew();
  if (CEsmSubRecord* pColor = AddNewSubRecord(CNAM, 0)) pColor->CreateNew();
}

void CEsmRegion::SetColor(int32_t color) {
  if (HoldsEsmNumber(m_pColor)) m_pColor->SetValue(color);
}
