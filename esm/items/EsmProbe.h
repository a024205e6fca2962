// CEsmProbe: probes (PROB), with their PBDT data block, laid out as a lock pick's.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmProbeData;
extern const CEsmRecordDef g_EsmProbeDef;

class CEsmSubPBDT : public TEsmSubData<g_EsmProbeData> {};

class CEsmProbe : public TEsmItemRecord<CEsmItem2, g_EsmProbeDef> {
 public:
  float GetQuality() const { return GetDataFloat(ESM_FIELD_QUALITY); }
  void SetQuality(float quality) { SetDataFloat(ESM_FIELD_QUALITY, quality); }
  int32_t GetUses() const { return GetDataInt(ESM_FIELD_USES); }
  void SetUses(int32_t uses) { SetDataInt(ESM_FIELD_USES, uses); }
};
