#include "esm/world/EsmLevelItem.h"

#include "esm/core/EsmShape.h"

namespace {
// clang-format off
const CEsmSubCreate s_LevelItemSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    {"DATA", CreateEsmSub<CEsmSubLong>},
    {"NNAM", CreateEsmSub<CEsmSubByte>},
    ESM_NAME_ROW("INAM"),
    {"INTV", CreateEsmSub<CEsmSubShort>},
    {"INDX", CreateEsmSub<CEsmSubLong>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

char* ListText() {
  thread_local char s_Text[CEsmLevelList::LIST_TEXT_SIZE];
  return s_Text;
}
}  // namespace

// The subrecords of a levelled item list, in file order.
constexpr CEsmSubShape s_LevelItemShape[] = {ESM_LEVEL_LIST_SHAPE("INAM", "item ID or list ID")};
constexpr CEsmRecordShape g_EsmShapeLEVI("levelled item list", s_LevelItemShape);

// clang-format off
const CEsmLevelListDef g_EsmLevelItemDef = {
    MakeEsmType("LEVI"), MakeEsmType("INAM"), "Level Item", s_LevelItemSubCreate,
    ESM_LEVELLIST_FLAG_ALLPC | ESM_LEVELLIST_FLAG_CALCEACH, " (%d),   ", ListText,
};
// clang-format on
