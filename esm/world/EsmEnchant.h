// CEsmEnchant: an enchantment (ENCH): an ENDT block saying how it is cast, its cost,
// charge and auto-calculate flag, and the magic effect entries (ENAM, CEsmSubENAM from
// esm/entries) it casts, kept and written back as read.
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/entries/EsmSubEffect.h"

extern const CEsmDataLayout g_EsmEnchantData;
extern const CEsmRecordDef g_EsmEnchantDef;

class CEsmSubENDT : public TEsmSubData<g_EsmEnchantData> {};

enum : int32_t { ESM_ENCHANT_TYPE_COUNT = 4 };
extern const char* const g_EsmEnchantTypes[ESM_ENCHANT_TYPE_COUNT];

class CEsmEnchant : public TEsmDataRecord<CEsmRecord, g_EsmEnchantDef> {
 public:
  int32_t GetEnchantType() const { return GetDataInt(ESM_FIELD_TYPE); }
  // Accepts only the table's types.
  void SetEnchantType(int32_t type) {
    if (type >= 0 && type < ESM_ENCHANT_TYPE_COUNT) SetDataInt(ESM_FIELD_TYPE, type);
  }
  int32_t GetCost() const { return GetDataInt(ESM_FIELD_COST); }
  void SetCost(int32_t cost) { SetDataInt(ESM_FIELD_COST, cost); }
  int32_t GetCharge() const { return GetDataInt(ESM_FIELD_CHARGE); }
  void SetCharge(int32_t charge) { SetDataInt(ESM_FIELD_CHARGE, charge); }
  bool IsAutoCalc() const { return GetDataInt(ESM_FIELD_AUTOCALC) != 0; }
  void SetAutoCalc(bool autoCalc) { SetDataInt(ESM_FIELD_AUTOCALC, autoCalc ? 1 : 0); }
};
