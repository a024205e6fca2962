#include "esm/world/EsmLevelCrea.h"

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

// clang-format off
const CEsmLevelListDef g_EsmLevelCreaDef = {
    MakeEsmType("LEVC"), MakeEsmType("CNAM"), "Level Creature", s_LevelCreaSubCreate,
    ESM_LEVELLIST_FLAG_ALLPC, " (%d), ", ListText,
};
// clang-format on
