#include "esm/world/EsmEnchant.h"

const char* const g_EsmEnchantTypes[ESM_ENCHANT_TYPE_COUNT] = {"Cast Once", "Cast Strikes", "Cast When Used",
                                                               "Constant Effect"};

namespace {
// A missing block reads as cast once; a name not in the table changes nothing.
const CEsmEnumDef s_EnchantTypes = {g_EsmEnchantTypes, ESM_ENCHANT_TYPE_COUNT, "Unknown", nullptr, nullptr, 0, -1};

// A new enchantment is auto-calculated.
// clang-format off
constexpr CEsmFieldDef s_EnchantFields[] = {
    {ESM_FIELD_TYPE, 0, 4, EsmFieldKind::Enum, 0, 0, &s_EnchantTypes},
    {ESM_FIELD_COST, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_CHARGE, 8, 4, EsmFieldKind::Int},
    {ESM_FIELD_AUTOCALC, 12, 4, EsmFieldKind::Bool, 1},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_EnchantSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    {"ENDT", CreateEsmSub<CEsmSubENDT>},
    {"ENAM", CreateEsmSub<CEsmSubENAM>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

constexpr CEsmDataLayout g_EsmEnchantData(16, s_EnchantFields);
const CEsmRecordDef g_EsmEnchantDef = {MakeEsmType("ENCH"), MakeEsmType("ENDT"), "Enchant", s_EnchantSubCreate,
                                       &g_EsmEnchantData};
