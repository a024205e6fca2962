// The item bases. CEsmItem1 gives every placeable object its model (MODL), display
// name (FNAM) and script (SCRI).
#pragma once
#include "esm/core/EsmRecord.h"

class CEsmItem1 : public CEsmRecord {
 public:
  void Destroy() override;
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  int32_t GetClassType() const override { return ESM_CLASSTYPE_RECORD | ESM_CLASSTYPE_ITEM1; }
  const char* GetFieldString(int32_t fieldID) override;
  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  const char* GetModel() const { return EsmSubText(m_pModel); }
  const char* GetName() const { return EsmSubText(m_pItemName); }
  const char* GetScript() const { return EsmSubText(m_pScript); }
  void SetScript(const char* pScript);

 protected:
  CEsmSubName* m_pModel = nullptr;
  CEsmSubName* m_pItemName = nullptr;
  CEsmSubName* m_pScript = nullptr;
};
