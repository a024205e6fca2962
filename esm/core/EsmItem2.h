// CEsmItem2: items that can be carried, with an inventory icon (ITEX), a weight and
// a value.
#pragma once
#include "esm/core/EsmItem1.h"

class CEsmItem2 : public CEsmItem1 {
 public:
  void Destroy() override;
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  int32_t GetClassType() const override { return CEsmItem1::GetClassType() | ESM_CLASSTYPE_ITEM2; }
  const char* GetFieldString(int32_t fieldID) override;
  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  virtual float GetWeight() { return 0.0f; }
  virtual int32_t GetValue() { return 0; }
  virtual void SetIcon(const char* pIcon);
  virtual void SetWeight(float) {}
  virtual void SetValue(int32_t) {}

  const char* GetIcon() const { return EsmSubText(m_pIcon); }

 protected:
  CEsmSubName* m_pIcon = nullptr;
};
