// CEsmStatic: fixed scenery (STAT): an ID and a model. It is not an item.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmStaticDef;

class CEsmStatic : public TEsmSubTable<TEsmRecordClass<CEsmRecord, g_EsmStaticDef>, CEsmStatic, EsmTypes::STAT> {
  using Super = TEsmRecordClass<CEsmRecord, g_EsmStaticDef>;

 public:
  void CreateNew(CEsmFile* pFile) override;

  const char* GetModel() const { return EsmSubText(m_pModel); }

 private:
  CEsmSubName* m_pModel = nullptr;

 public:
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmStatic::m_pModel>(EsmTypes::MODL, ESM_FIELD_MODEL, ESM_SUB_ALL),
  };
};
