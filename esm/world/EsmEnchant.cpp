#include "esm/world/EsmEnchant.h"

#include "esm/core/EsmShape.h"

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

// The subrecords of an enchantment, in file order.
// clang-format off
constexpr CEsmSubShape s_EnchantShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "enchantment ID"},
    {"ENDT", ESM_SHAPE_REQUIRED, 16, "type, cost, charge, auto-calculated"},
    {"ENAM", ESM_SHAPE_MANY,     24, "magic effect entry"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeENCH("enchantment", s_EnchantShape);

constexpr CEsmDataLayout g_EsmEnchantData(16, s_EnchantFields);
const CEsmRecordDef g_EsmEnchantDef = {MakeEsmType("ENCH"), MakeEsmType("ENDT"), "Enchant", s_EnchantSubCreate,
                                       &g_EsmEnchantData};
