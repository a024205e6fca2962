#include "esm/world/EsmRegion.h"

#include <cstring>

#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmShape.h"
#include "esm/core/EsmSubEntries.h"

using namespace EsmTypes;

namespace {
constexpr EsmType WEAT = MakeEsmType("WEAT");

// clang-format off
constexpr CEsmFieldDef s_SoundFields[] = {
    {0, 32, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Chance"},
    {0, 0, 32, EsmFieldKind::Text, 0, 0, nullptr, "Sound"},
};
// clang-format on

// The chances of each weather in percent. Files of format 1.2 have the first eight;
// 1.3 adds snow and blizzard, a form only its values know: a new block has eight.
const char* const s_Weathers[] = {"Clear",   "Cloudy", "Foggy",  "Overcast", "Rain",
                                  "Thunder", "Ash",    "Blight", "Snow",     "Blizzard"};
constexpr auto s_WeatherFields =
    EsmArrayRows<8>({0, 0, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Chances", -1, s_Weathers}, 1);
constexpr auto s_WeatherFields10 =
    EsmArrayRows<10>({0, 0, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Chances", -1, s_Weathers}, 1);
constexpr CEsmDataLayout s_Weather10Data(10, s_WeatherFields10.Rows);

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

// The subrecords of a region, in file order.
// clang-format off
constexpr CEsmSubShape s_RegionShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "region ID"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0,  "name"},
    {"WEAT", ESM_SHAPE_REQUIRED, 10, "weather chances in percent (8 bytes in older files)"},
    {"BNAM", ESM_SHAPE_OPTIONAL, 0,  "sleep creature: levelled list ID"},
    {"CNAM", ESM_SHAPE_REQUIRED, 4,  "colour on the map"},
    {"SNAM", ESM_SHAPE_MANY,     33, "ambient sound and chance, in priority order"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeREGN("region", s_RegionShape);

constexpr CEsmDataLayout g_EsmWeatherData(8, s_WeatherFields.Rows);
constexpr CEsmDataLayout g_EsmRegionSoundData(33, s_SoundFields);
const CEsmRecordDef g_EsmRegionDef = {REGN, WEAT, "Region", s_RegionSubCreate, &g_EsmWeatherData};

const CEsmDataLayout* CEsmSubWEAT::GetValueLayout() const {
  return GetDataSize() == s_Weather10Data.Size ? &s_Weather10Data : &g_EsmWeatherData;
}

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
