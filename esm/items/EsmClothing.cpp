#include "esm/items/EsmClothing.h"

#include "esm/core/EsmShape.h"

const char* const g_EsmClothingTypes[ESM_CLOTHING_TYPE_COUNT] = {
    "Pants", "Shoes", "Shirt", "Belt", "Robe", "R. Glove", "L. Glove", "Skirt", "Ring", "Amulet",
};

namespace {
// A name not in the table stores the first type, "Pants".
const CEsmEnumDef s_ClothingTypes = {g_EsmClothingTypes, ESM_CLOTHING_TYPE_COUNT, "Unknown", nullptr, nullptr, -1, 0};

// Value and enchantment points are 16-bit here: the value unsigned, the points signed.
// clang-format off
constexpr CEsmFieldDef s_ClothingFields[] = {
    {ESM_FIELD_TYPE, 0, 4, EsmFieldKind::Enum, 0, 0, &s_ClothingTypes},
    {ESM_FIELD_WEIGHT, 4, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 8, 2, EsmFieldKind::UInt},
    {ESM_FIELD_ENCHANTPTS, 10, 2, EsmFieldKind::Int},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_ClothingSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"),
    ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"), ESM_NAME_ROW("ENAM"),
    {"CTDT", CreateEsmSub<CEsmSubCTDT>},
    {"INDX", CreateEsmSub<CEsmSubByte>},
    ESM_NAME_ROW("BNAM"), ESM_NAME_ROW("CNAM"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a clothing, in file order. The body parts worn come as groups of a slot and its male and female
// part; unlike armour, the script follows the data block.
// clang-format off
constexpr CEsmSubShape s_ClothingShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "clothing ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"CTDT", ESM_SHAPE_REQUIRED, 12, "type, weight, value, enchantment points"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
    {"INDX", ESM_SHAPE_REQUIRED, 1,  "body slot covered",                      1},
    {"BNAM", ESM_SHAPE_OPTIONAL, 0,  "male body part ID",                      1},
    {"CNAM", ESM_SHAPE_OPTIONAL, 0,  "female body part ID",                    1},
    {"ENAM", ESM_SHAPE_OPTIONAL, 0,  "enchantment ID"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeCLOT("clothing", s_ClothingShape);

constexpr CEsmDataLayout g_EsmClothingData(12, s_ClothingFields);
const CEsmRecordDef g_EsmClothingDef = {EsmTypes::CLOT, MakeEsmType("CTDT"), "Clothing", s_ClothingSubCreate,
                                        &g_EsmClothingData};

const char* CEsmClothing::GetClothingType() const { return GetEsmFieldText(m_pData, s_ClothingFields[0], s_Text); }

bool FindClothingType(const char* pName, int32_t& type) {
  const int32_t found = FindEsmEnumValue(s_ClothingTypes, pName);
  if (found < 0) return false;
  type = found;
  return true;
}
