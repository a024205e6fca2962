#include "esm/items/EsmBook.h"

#include "esm/core/EsmBase.h"
#include "esm/core/EsmShape.h"

namespace {
// The taught skill reads as none (-1, an empty name) without a block; a text that is
// no skill name leaves it unchanged.
const CEsmEnumDef s_Skills = {nullptr, 0, "", GetSkillName, GetSkillIndex, -1, -1};

// clang-format off
constexpr CEsmFieldDef s_BookFields[] = {
    {ESM_FIELD_WEIGHT, 0, 4, EsmFieldKind::Float},
    {ESM_FIELD_VALUE, 4, 4, EsmFieldKind::Int},
    {ESM_FIELD_SCROLL, 8, 4, EsmFieldKind::Bool},
    {ESM_FIELD_TEACHES, 12, 4, EsmFieldKind::Enum, -1, 0, &s_Skills},
    {ESM_FIELD_SKILL, 12, 4, EsmFieldKind::Enum, -1, 0, &s_Skills},
    {ESM_FIELD_ENCHANTPTS, 16, 4, EsmFieldKind::Int},
};
// clang-format on

// clang-format off
const CEsmSubCreate s_BookSubCreate[] = {
    ESM_NAME_ROW("NAME"), ESM_NAME_ROW("FNAM"), ESM_NAME_ROW("MODL"),
    ESM_NAME_ROW("ITEX"), ESM_NAME_ROW("SCRI"), ESM_NAME_ROW("ENAM"),
    {"BKDT", CreateEsmSub<CEsmSubBKDT>},
    ESM_NAME_ROW("TEXT"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on
}  // namespace

// The subrecords of a book, in file order.
// clang-format off
constexpr CEsmSubShape s_BookShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "book ID"},
    {"MODL", ESM_SHAPE_REQUIRED, 0,  "model file"},
    {"FNAM", ESM_SHAPE_OPTIONAL, 0,  "name"},
    {"BKDT", ESM_SHAPE_REQUIRED, 20, "weight, value, scroll, skill taught, enchantment points"},
    {"SCRI", ESM_SHAPE_OPTIONAL, 0,  "script ID"},
    {"ITEX", ESM_SHAPE_OPTIONAL, 0,  "inventory icon"},
    {"TEXT", ESM_SHAPE_OPTIONAL, 0,  "book text"},
    {"ENAM", ESM_SHAPE_OPTIONAL, 0,  "enchantment ID"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeBOOK("book", s_BookShape);

constexpr CEsmDataLayout g_EsmBookData(20, s_BookFields);
const CEsmRecordDef g_EsmBookDef = {EsmTypes::BOOK, MakeEsmType("BKDT"), "Book", s_BookSubCreate, &g_EsmBookData};

void CEsmBook::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  if (CEsmSubRecord* pText = AddNewSubRecord(EsmTypes::TEXT, 0)) pText->CreateNew();
}
