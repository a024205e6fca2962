#include "esm/world/EsmLevelCrea.h"

#include "esm/core/EsmShape.h"

namespace {
// clang-format off
const CEsmSubCreate s_LevelCreaSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    {"DATA", CreateEsmSub<CEsmSubLong>},
    {"NNAM", CreateEsmSub<CEsmSubByte>},
    {"INDX", CreateEsmSub<CEsmSubLong>},
    ESM_NAME_ROW("CNAM"),
    {"INTV", CreateEsmSub<CEsmSubShort>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

char* ListText() {
  thread_local char s_Text[CEsmLevelList::LIST_TEXT_SIZE];
  return s_Text;
}
}  // namespace

// The subrecords of a levelled creature list, in file order.
constexpr CEsmSubShape s_LevelCreaShape[] = {ESM_LEVEL_LIST_SHAPE("CNAM", "creature ID or list ID")};
constexpr CEsmRecordShape g_EsmShapeLEVC("levelled creature list", s_LevelCreaShape);

// clang-format off
const CEsmLevelListDef g_EsmLevelCreaDef = {
    MakeEsmType("LEVC"), MakeEsmType("CNAM"), "Level Creature", s_LevelCreaSubCreate,
    ESM_LEVELLIST_FLAG_ALLPC, " (%d), ", ListText,
};
// clang-format on
