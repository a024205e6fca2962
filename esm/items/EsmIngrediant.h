// CEsmIngrediant: alchemy ingredients (INGR), each with up to four magic effects in
// its IRDT data block.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmIngrediantData;
extern const CEsmRecordDef g_EsmIngrediantDef;

// The ingredient data uses the magic effect of every filled effect slot.
class CEsmSubIRDT : public TEsmSubData<g_EsmIngrediantData> {
 public:
  bool IsUsed(const char* pID) override;
};

class CEsmIngrediant : public TEsmItemRecord<CEsmItem2, g_EsmIngrediantDef> {
 public:
  // The magic effect index of slot 0 to 3, -1 for an empty slot.
  int32_t GetEffect(int32_t slot) const;
  void SetEffect(int32_t slot, int32_t effect);
};
