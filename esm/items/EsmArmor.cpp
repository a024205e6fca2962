#include "esm/items/EsmArmor.h"

#include "esm/core/EsmShape.h"

// clang-format off
const char* const g_EsmArmorTypes[ESM_ARMOR_TYPE_COUNT] = {
    "Helmet",        "Cuirass",        "Left Pauldron", "Right Pauldron", "Greaves",      "Boots",
    "Left Gauntlet", "Right Gauntlet", "Shield",        "Left Bracer",    "Right Bracer",
};
// clang-format on

namespace {
// A name not in the table stores the last type, "Right Bracer".
const CEsmEnumDef s_ArmorTypes = {g_EsmArmorTypes, ESM_ARMOR_TYPE_COUNT, "Unknown", nullptr, nullptr, -1, 10};

// clang-format off
constexpr CEsmFieldDef s_ArmorFields[] = {
    {ESM_FIELD_TYPE, 0, 4, EsmFieldKind::Enum, 0, 0, &s_ArmorTypes},
    {ESM_FIELD_WEIGHT, 4, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 8, 4, EsmFieldKind::Int},
    {ESM_FIELD_HEALTH, 12, 4, EsmFieldKind::Int},
    {ESM_FIELD_ENCHANTPTS, 16, 4, EsmFieldKind::Int},
    {ESM_FIELD_RATING, 20, 4, EsmFieldKind::Int},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_ArmorSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"), ESM_NAME_ROW("ITEX"),
    ESM_NAME_ROW("SCRI"), ESM_NAME_ROW("ENAM"), ESM_NAME_ROW("BNAM"), ESM_NAME_ROW("CNAM"),
    {"AODT", CreateEsmSub<CEsmSubAODT>},
    {"INDX", CreateEsmSub<CEsmSubByte>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of an armour, in file order. The body parts worn come as groups of a slot and its male and female
// part.
// clang-format off
constexpr CEsmSubShape s_ArmorShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "armour ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_REQUIRED, 0,  "name"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"AODT", ESM_SHAPE_REQUIRED, 24, "type, weight, value, health, enchantment points, rating"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
    {"INDX", ESM_SHAPE_REQUIRED, 1,  "body slot covered",                                      1},
    {"BNAM", ESM_SHAPE_OPTIONAL, 0,  "male body part ID",                                      1},
    {"CNAM", ESM_SHAPE_OPTIONAL, 0,  "female body part ID",                                    1},
    {"ENAM", ESM_SHAPE_OPTIONAL, 0,  "enchantment ID"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeARMO("armour", s_ArmorShape);

constexpr CEsmDataLayout g_EsmArmorData(24, s_ArmorFields);
const CEsmRecordDef g_EsmArmorDef = {EsmTypes::ARMO, MakeEsmType("AODT"), "Armor", s_ArmorSubCreate, &g_EsmArmorData};

const char* CEsmArmor::GetArmorType() const { return GetEsmFieldText(m_pData, s_ArmorFields[0], s_Text); }

const char* CEsmArmor::GetFieldString(int32_t fieldID) {
  if (fieldID == ESM_FIELD_CLASS) return "?";
  return Super::GetFieldString(fieldID);
}

bool FindArmorType(const char* pName, int32_t& type) {
  const int32_t found = FindEsmEnumValue(s_ArmorTypes, pName);
  if (found < 0) return false;
  type = found;
  return true;
}
