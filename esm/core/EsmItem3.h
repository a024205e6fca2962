// CEsmItem3: items that can be enchanted (ENAM holds the enchantment's ID).
#pragma once
#include "esm/core/EsmItem2.h"

class CEsmItem3 : public TEsmSubTable<CEsmItem2, CEsmItem3> {
 public:
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  // Keeps the base's bits, so that EsmItemOfBase also accepts an enchantable item as a CEsmItem2
  // or CEsmItem1.
  int32_t GetClassType() const override { return CEsmItem2::GetClassType() | ESM_CLASSTYPE_ITEM3; }
  const char* GetFieldString(int32_t fieldID) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  // Without an override the points read as 0, and setting them does nothing.
  virtual int32_t GetEnchantPts() { return 0; }
  virtual void SetEnchantPts(int32_t) {}

  const char* GetEnchant() const { return EsmSubText(m_pEnchant); }
  void SetEnchant(const char* pEnchant);

  static CEsmItem3* SameKind(const CEsmItem3&, CEsmRecord* pOther) {
    return EsmItemOfBase<CEsmItem3>(pOther, ESM_CLASSTYPE_ITEM3);
  }

 protected:
  CEsmSubName* m_pEnchant = nullptr;

 public:
  // The row grants reading and comparing; setting the ID is caught earlier, in SetFieldValue, and
  // goes through SetEnchant.
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmItem3::m_pEnchant>(EsmTypes::ENAM, ESM_FIELD_ENCHANT, ESM_SUB_GET | ESM_SUB_COMPARE),
  };
};
