// CEsmRepair: repair items (REPA), with their RIDT data block (uses before quality).
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmRepairData;
extern const CEsmRecordDef g_EsmRepairDef;

class CEsmSubRIDT : public TEsmSubData<g_EsmRepairData> {};

class CEsmRepair : public TEsmItemRecord<CEsmItem2, g_EsmRepairDef> {
 public:
  float GetQuality() const { return GetDataFloat(ESM_FIELD_QUALITY); }
  void SetQuality(float quality) { SetDataFloat(ESM_FIELD_QUALITY, quality); }
  int32_t GetUses() const { return GetDataInt(ESM_FIELD_USES); }
  void SetUses(int32_t uses) { SetDataInt(ESM_FIELD_USES, uses); }
};
