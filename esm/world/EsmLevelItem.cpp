#include "esm/world/EsmLevelItem.h"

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

// clang-format off
const CEsmLevelListDef g_EsmLevelItemDef = {
    MakeEsmType("LEVI"), MakeEsmType("INAM"), "Level Item", s_LevelItemSubCreate,
    ESM_LEVELLIST_FLAG_ALLPC | ESM_LEVELLIST_FLAG_CALCEACH, " (%d),   ", ListText,
};
// clang-format on
