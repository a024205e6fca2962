// CEsmItem2: items that can be carried, with an inventory icon (ITEX), a weight and
// a value.
#pragma once
#include "esm/core/EsmItem1.h"

class CEsmItem2 : public TEsmSubTable<CEsmItem1, CEsmItem2> {
 public:
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  int32_t GetClassType() const override { return CEsmItem1::GetClassType() | ESM_CLASSTYPE_ITEM2; }
  const char* GetFieldString(int32_t fieldID) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  virtual float GetWeight() { return 0.0f; }
  virtual int32_t GetValue() { return 0; }
  virtual void SetIcon(const char* pIcon);
  virtual void SetWeight(float) {}
  virtual void SetValue(int32_t) {}

  const char* GetIcon() const { return EsmSubText(m_pIcon); }

  static CEsmItem2* SameKind(const CEsmItem2&, CEsmRecord* pOther) {
    return EsmItemOfBase<CEsmItem2>(pOther, ESM_CLASSTYPE_ITEM2);
  }

 protected:
  CEsmSubName* m_pIcon = nullptr;

 public:
  // The icon is set through the virtual SetIcon: a class may keep an empty one.
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmItem2::m_pIcon>(EsmTypes::ITEX, ESM_FIELD_ICON, ESM_SUB_GET | ESM_SUB_COMPARE),
  };
};
