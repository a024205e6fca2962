// CEsmLockPick: lock picks (LOCK), with their LKDT data block.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmLockPickData;
extern const CEsmRecordDef g_EsmLockPickDef;

// The LKDT row of the create table makes this class; its fields come from the layout named here.
class CEsmSubLKDT : public TEsmSubData<g_EsmLockPickData> {};

class CEsmLockPick : public TEsmItemRecord<CEsmItem2, g_EsmLockPickDef> {
 public:
  // Quality is the float at offset 8 and uses the integer at offset 12. A repair item stores the
  // two the other way round, so field IDs are used here, not offsets.
  float GetQuality() const { return GetDataFloat(ESM_FIELD_QUALITY); }
  void SetQuality(float quality) { SetDataFloat(ESM_FIELD_QUALITY, quality); }
  int32_t GetUses() const { return GetDataInt(ESM_FIELD_USES); }
  void SetUses(int32_t uses) { SetDataInt(ESM_FIELD_USES, uses); }
};
