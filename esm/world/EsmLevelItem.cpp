#include "esm/world/EsmLevelItem.h"

namespace {
const CEsmSubCreate s_LevelItemSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    {"DATA", CreateEsmSub<CEsmSubLong>},
    {"NNAM", CreateEsmSub<CEsmSubByte>},
    ESM_NAME_ROW("INAM"),
    {"INTV", CreateEsmSub<CEsmSubShort>},
    {"INDX", CreateEsmSub<CEsmSubLong>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};

thread_local char s_ListText[CEsmLevelList::LIST_TEXT_SIZE];
}  // namespace

const CEsmLevelListDef g_EsmLevelItemDef = {
    MakeEsmType("LEVI"), MakeEsmType("INAM"), "Level Item", s_LevelItemSubCreate,
    ESM_LEVELLIST_FLAG_ALLPC | ESM_LEVELLIST_FLAG_CALCEACH, " (%d),   ", s_ListText,
};
