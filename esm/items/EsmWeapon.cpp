#include "esm/items/EsmWeapon.h"

#include "esm/core/EsmShape.h"

// clang-format off
const char* const g_EsmWeaponTypes[ESM_WEAPON_TYPE_COUNT] = {
    "Short Blade", "Long Blade", "Long Blade, 2-Hand", "Blunt", "Blunt, 2-Close", "Blunt, 2-Wide", "Spear",
    "Axe",         "Axe, 2-Hand", "Bow",                "Crossbow", "Thrown",       "Arrow",        "Bolt",
};
// clang-format on

namespace {
// A missing block reads as the first type; a name not in the table changes nothing.
const CEsmEnumDef s_WeaponTypes = {g_EsmWeaponTypes, ESM_WEAPON_TYPE_COUNT, "Unknown", nullptr, nullptr, 0, -1};

// The damage bytes lie chop, slash, thrust in the block; their ids run chop, thrust,
// slash.
// clang-format off
constexpr CEsmFieldDef s_WeaponFields[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_TYPE, 8, 2, EsmFieldKind::Enum, 0, 0, &s_WeaponTypes},
    {ESM_FIELD_HEALTH, 10, 2, EsmFieldKind::Int},
    {ESM_FIELD_SPEED, 12, 4, EsmFieldKind::Float},
    {ESM_FIELD_REACH, 16, 4, EsmFieldKind::Float},
    {ESM_FIELD_ENCHANTPTS, 20, 2, EsmFieldKind::Int},
    {ESM_FIELD_CHOPMIN, 22, 1, EsmFieldKind::UInt},
    {ESM_FIELD_CHOPMAX, 23, 1, EsmFieldKind::UInt},
    {ESM_FIELD_SLASHMIN, 24, 1, EsmFieldKind::UInt},
    {ESM_FIELD_SLASHMAX, 25, 1, EsmFieldKind::UInt},
    {ESM_FIELD_THRUSTMIN, 26, 1, EsmFieldKind::UInt},
    {ESM_FIELD_THRUSTMAX, 27, 1, EsmFieldKind::UInt},
    {ESM_FIELD_IGNORERESIST, 28, 4, EsmFieldKind::Bit, 0, 0x1},
    {0, 28, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"},
    {0, 28, 4, EsmFieldKind::Bit, 0, 0x2, nullptr, "Silver"},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_WeaponSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"),
    ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"), ESM_NAME_ROW("ENAM"),
    {"WPDT", CreateEsmSub<CEsmSubWPDT>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a weapon, in file order. Real files hold the script between the data block and the icon.
// clang-format off
constexpr CEsmSubShape s_WeaponShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "weapon ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"WPDT", ESM_SHAPE_REQUIRED, 32, "weight, value, type, health, speed, reach, damage, flags"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
    {"ENAM", ESM_SHAPE_OPTIONAL, 0,  "enchantment ID"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeWEAP("weapon", s_WeaponShape);

constexpr CEsmDataLayout g_EsmWeaponData(32, s_WeaponFields);
const CEsmRecordDef g_EsmWeaponDef = {EsmTypes::WEAP, MakeEsmType("WPDT"), "Weapon", s_WeaponSubCreate,
                                      &g_EsmWeaponData};

int32_t FindWeaponType(const char* pName) { return FindEsmEnumValue(s_WeaponTypes, pName); }
