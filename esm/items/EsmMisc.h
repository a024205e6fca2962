// CEsmMisc: miscellaneous inventory items (MISC), with their MCDT data block.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmMiscData;
extern const CEsmRecordDef g_EsmMiscDef;

class CEsmSubMCDT : public TEsmSubData<g_EsmMiscData> {};

class CEsmMisc : public TEsmItemRecord<CEsmItem2, g_EsmMiscDef> {
 public:
  // The block's third number, of unnamed meaning.
  int32_t GetUnknown() const { return GetDataInt(ESM_FIELD_UNKNOWN); }
  void SetUnknown(int32_t value) { SetDataInt(ESM_FIELD_UNKNOWN, value); }
};
