// CEsmItem3: items that can be enchanted (ENAM holds the enchantment's ID).
#pragma once
#include "esm/core/EsmItem2.h"

class CEsmItem3 : public CEsmItem2 {
 public:
  void Destroy() override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  int32_t GetClassType() const override { return CEsmItem2::GetClassType() | ESM_CLASSTYPE_ITEM3; }
  const char* GetFieldString(int32_t fieldID) override;
  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  virtual int32_t GetEnchantPts() { return 0; }
  virtual void SetEnchantPts(int32_t) {}

  const char* GetEnchant() const { return EsmSubText(m_pEnchant); }
  void SetEnchant(const char* pEnchant);

 protected:
  CEsmSubName* m_pEnchant = nullptr;
};
