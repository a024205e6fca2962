// CEsmLevelItem: a levelled item list (LEVI). Its entries are INAM item IDs, each
// followed by its INTV level; it shows both list flags, AllPC and CalcEach.
#pragma once
#include "esm/world/EsmLevelList.h"

extern const CEsmLevelListDef g_EsmLevelItemDef;

class CEsmLevelItem : public CEsmLevelList {
 public:
  CEsmLevelItem() : CEsmLevelList(g_EsmLevelItemDef) {}

  bool IsCalcEach() const { return (GetListFlags() & ESM_LEVELLIST_FLAG_CALCEACH) != 0; }
  void SetCalcEach(bool calcEach) { SetListFlag(ESM_LEVELLIST_FLAG_CALCEACH, calcEach); }
};
