// CEsmLevelCrea: a levelled creature list (LEVC). Its entries are CNAM creature IDs,
// each followed by its INTV level; of the list flags it shows AllPC only.
#pragma once
#include "esm/world/EsmLevelList.h"

extern const CEsmLevelListDef g_EsmLevelCreaDef;

class CEsmLevelCrea : public CEsmLevelList {
 public:
  CEsmLevelCrea() : CEsmLevelList(g_EsmLevelCreaDef) {}
};
