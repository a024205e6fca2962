// CEsmArmor: armour pieces and shields (ARMO), with their AODT data block and a
// body-part list (INDX, BNAM, CNAM) kept as read.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmArmorData;
extern const CEsmRecordDef g_EsmArmorDef;

class CEsmSubAODT : public TEsmSubData<g_EsmArmorData> {};

enum : int32_t { ESM_ARMOR_TYPE_COUNT = 11 };
extern const char* const g_EsmArmorTypes[ESM_ARMOR_TYPE_COUNT];

class CEsmArmor : public TEsmEnchantRecord<CEsmItem3, g_EsmArmorDef> {
  using Super = TEsmEnchantRecord<CEsmItem3, g_EsmArmorDef>;

 public:
  const char* GetFieldString(int32_t fieldID) override;

  // "Unknown" without a data block or outside the table.
  const char* GetArmorType() const;
  int32_t GetTypeIndex() const { return GetDataInt(ESM_FIELD_TYPE); }
  void SetTypeIndex(int32_t type) { SetDataInt(ESM_FIELD_TYPE, type); }
  int32_t GetHealth() const { return GetDataInt(ESM_FIELD_HEALTH); }
  void SetHealth(int32_t health) { SetDataInt(ESM_FIELD_HEALTH, health); }
  int32_t GetRating() const { return GetDataInt(ESM_FIELD_RATING); }
  void SetRating(int32_t rating) { SetDataInt(ESM_FIELD_RATING, rating); }
};

// True and the index of an armour type name (ignoring case).
bool FindArmorType(const char* pName, int32_t& type);
