#include "esm/items/EsmLight.h"

using namespace EsmTypes;

namespace {
// The colour is four bytes: red, green, blue and a fourth that the game leaves 0.
const char* const s_ColorItems[] = {"Red", "Green", "Blue", "Pad"};

// clang-format off
constexpr CEsmFieldDef s_LightFields[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_TIME, 8, 4, EsmFieldKind::Int},
    {ESM_FIELD_RADIUS, 12, 4, EsmFieldKind::Int},
    // Colour red, green, blue and a fourth byte, then the light flags; kept as read.
    {0, 16, 1, EsmFieldKind::UInt, 192, 0, nullptr, "Color", 0, s_ColorItems},
    {0, 17, 1, EsmFieldKind::UInt, 128, 0, nullptr, "Color", 1, s_ColorItems},
    {0, 18, 1, EsmFieldKind::UInt, 64,  0, nullptr, "Color", 2, s_ColorItems},
    {0, 19, 1, EsmFieldKind::UInt, 0,   0, nullptr, "Color", 3, s_ColorItems},
    {0, 20, 4, EsmFieldKind::UInt},
    {0, 20, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"},
    {0, 20, 4, EsmFieldKind::Bit, 0, 0x001, nullptr, "Dynamic"},
    {0, 20, 4, EsmFieldKind::Bit, 0, 0x002, nullptr, "CanCarry"},
    {0, 20, 4, EsmFieldKind::Bit, 0, 0x004, nullptr, "Negative"},
    {0, 20, 4, EsmFieldKind::Bit, 0, 0x008, nullptr, "Flicker"},
    {0, 20, 4, EsmFieldKind::Bit, 0, 0x010, nullptr, "Fire"},
    {0, 20, 4, EsmFieldKind::Bit, 0, 0x020, nullptr, "OffByDefault"},
    {0, 20, 4, EsmFieldKind::Bit, 0, 0x040, nullptr, "FlickerSlow"},
    {0, 20, 4, EsmFieldKind::Bit, 0, 0x080, nullptr, "Pulse"},
    {0, 20, 4, EsmFieldKind::Bit, 0, 0x100, nullptr, "PulseSlow"},
};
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

constexpr CEsmDataLayout g_EsmLightData(24, s_LightFields);
const CEsmRecordDef g_EsmLightDef = {EsmTypes::LIGH, MakeEsmType("LHDT"), "Light", s_LightSubCreate, &g_EsmLightData};

void CEsmLight::SetSound(const char* pSound) { SetOptionalName(m_pSound, SNAM, pSound, true); }

void CEsmLight::SetIcon(const char* pIcon) { SetOptionalName(m_pIcon, ITEX, pIcon, true); }

bool CEsmLight::SetFieldValue(int32_t fieldID, const char* pText) {
  if (fieldID != ESM_FIELD_SOUND) return TEsmSubTable::SetFieldValue(fieldID, pText);
  SetSound(pText != nullptr ? pText : "");
  return true;
}
