// CEsmStatic: fixed scenery (STAT): an ID and a model. It is not an item.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmStaticDef;

class CEsmStatic : public TEsmRecordClass<CEsmRecord, g_EsmStaticDef> {
  using Super = TEsmRecordClass<CEsmRecord, g_EsmStaticDef>;

 public:
  void Destroy() override;
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  const char* GetModel() const { return EsmSubText(m_pModel); }

 private:
  CEsmSubName* m_pModel = nullptr;
};
