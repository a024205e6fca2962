// CEsmApparatus: alchemy apparatus (APPA), with their AADT data block.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmApparatusData;
extern const CEsmRecordDef g_EsmApparatusDef;

class CEsmSubAADT : public TEsmSubData<g_EsmApparatusData> {};

enum : int32_t { ESM_APPARATUS_TYPE_COUNT = 4 };
extern const char* const g_EsmApparatusTypes[ESM_APPARATUS_TYPE_COUNT];

class CEsmApparatus : public TEsmItemRecord<CEsmItem2, g_EsmApparatusDef> {
 public:
  // "Unknown" without a data block or outside the table.
  const char* GetApparatusType() const;
  int32_t GetTypeIndex() const { return GetDataInt(ESM_FIELD_TYPE); }
  void SetTypeIndex(int32_t type) { SetDataInt(ESM_FIELD_TYPE, type); }
  float GetQuality() const { return GetDataFloat(ESM_FIELD_QUALITY); }
  void SetQuality(float quality) { SetDataFloat(ESM_FIELD_QUALITY, quality); }
};

// The index of an apparatus type name (ignoring case), -1 when it names none.
int32_t FindApparatusType(const char* pName);
