#include "esm/items/EsmLight.h"

#include "esm/core/EsmBase.h"
#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {
// The bits of the light flags, from bit 0 on.
constexpr const char* s_LightBits[] = {"Dynamic",      "CanCarry",    "Negative", "Flicker",  "Fire",
                                       "OffByDefault", "FlickerSlow", "Pulse",    "PulseSlow"};
// clang-format off
constexpr TEsmFieldRows<10> s_LightRows = {{
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_TIME, 8, 4, EsmFieldKind::Int},
    {ESM_FIELD_RADIUS, 12, 4, EsmFieldKind::Int},
    // Colour red, green, blue and a fourth byte, then the light flags; kept as read.
    {0, 16, 1, EsmFieldKind::UInt, 192, 0, nullptr, "Color", 0, g_EsmColorItems},
    {0, 17, 1, EsmFieldKind::UInt, 128, 0, nullptr, "Color", 1, g_EsmColorItems},
    {0, 18, 1, EsmFieldKind::UInt, 64,  0, nullptr, "Color", 2, g_EsmColorItems},
    {0, 19, 1, EsmFieldKind::UInt, 0,   0, nullptr, "Color", 3, g_EsmColorItems},
    {0, 20, 4, EsmFieldKind::UInt},
    {0, 20, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"},
}};
constexpr auto s_LightFields = EsmJoinRows(s_LightRows, EsmBitRows(20, 4, s_LightBits));
// clang-format on

// clang-format off
const CEsmSubCreate s_LightSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"),
    {"LHDT", CreateEsmSub<CEsmSubLHDT>},
    ESM_NAME_ROW("SNAM"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a light, in file order. Real files hold the script before the sound.
// clang-format off
constexpr CEsmSubShape s_LightShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "light ID"},
    {"MODL", ESM_SHAPE_OPTIONAL, 0,  "model file"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
    {"LHDT", ESM_SHAPE_REQUIRED, 24, "weight, value, time, radius, colour, flags"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"SNAM", ESM_SHAPE_OPTIONAL, 0,  "looping sound"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeLIGH("light", s_LightShape);

constexpr CEsmDataLayout g_EsmLightData(24, s_LightFields.Rows);
const CEsmRecordDef g_EsmLightDef = {EsmTypes::LIGH, MakeEsmType("LHDT"), "Light", s_LightSubCreate, &g_EsmLightData};

void CEsmLight::SetSound(const char* pSound) { SetOptionalName(m_pSound, SNAM, pSound, true); }

void CEsmLight::SetIcon(const char* pIcon) { SetOptionalName(m_pIcon, ITEX, pIcon, true); }

bool CEsmLight::SetFieldValue(int32_t fieldID, const char* pText) {
  if (fieldID != ESM_FIELD_SOUND) return TEsmSubTable::SetFieldValue(fieldID, pText);
  SetSound(pText != nullptr ? pText : "");
  return true;
}
