// The item bases. CEsmItem1 gives every placeable object its model (MODL), display
// name (FNAM) and script (SCRI).
#pragma once
#include "esm/core/EsmSubTable.h"

class CEsmItem1 : public TEsmSubTable<CEsmRecord, CEsmItem1> {
 public:
  void CreateNew(CEsmFile* pFile) override;
  int32_t GetClassType() const override { return ESM_CLASSTYPE_RECORD | ESM_CLASSTYPE_ITEM1; }
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  const char* GetModel() const { return EsmSubText(m_pModel); }
  const char* GetName() const { return EsmSubText(m_pItemName); }
  const char* GetScript() const { return EsmSubText(m_pScript); }
  void SetScript(const char* pScript);

  // The item texts compare with those of any item of this base.
  static CEsmItem1* SameKind(const CEsmItem1&, CEsmRecord* pOther);

 protected:
  CEsmSubName* m_pModel = nullptr;
  CEsmSubName* m_pItemName = nullptr;
  CEsmSubName* m_pScript = nullptr;

 public:
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmItem1::m_pModel>   (EsmTypes::MODL, ESM_FIELD_MODEL,  ESM_SUB_ALL),
      Row::Text<&CEsmItem1::m_pItemName>(EsmTypes::FNAM, ESM_FIELD_NAME,   ESM_SUB_ALL),
      Row::Text<&CEsmItem1::m_pScript>  (EsmTypes::SCRI, ESM_FIELD_SCRIPT, ESM_SUB_GET | ESM_SUB_COMPARE),
  };
  // clang-format on
};

// A record of an item base `T` (its GetClassType bit `classBit`), null for any other.
template <class T>
T* EsmItemOfBase(CEsmRecord* pOther, int32_t classBit) {
  auto* pItem = dynamic_cast<T*>(pOther);
  return pItem != nullptr && (pOther->GetClassType() & classBit) != 0 ? pItem : nullptr;
}
