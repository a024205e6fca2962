// CEsmClothing: clothing, rings and amulets (CLOT), with their CTDT data block and a
// body-part list (INDX, BNAM, CNAM) kept as read.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmClothingData;
extern const CEsmRecordDef g_EsmClothingDef;

class CEsmSubCTDT : public TEsmSubData<g_EsmClothingData> {};

enum : int32_t { ESM_CLOTHING_TYPE_COUNT = 10 };
extern const char* const g_EsmClothingTypes[ESM_CLOTHING_TYPE_COUNT];

class CEsmClothing : public TEsmEnchantRecord<CEsmItem3, g_EsmClothingDef> {
 public:
  // "Unknown" without a data block or outside the table.
  const char* GetClothingType() const;
  int32_t GetTypeIndex() const { return GetDataInt(ESM_FIELD_TYPE); }
  void SetTypeIndex(int32_t type) { SetDataInt(ESM_FIELD_TYPE, type); }
};

// True and the index of a clothing type name (ignoring case).
bool FindClothingType(const char* pName, int32_t& type);
