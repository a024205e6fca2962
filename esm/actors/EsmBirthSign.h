// CEsmBirthSign: a birth sign (BSGN): its name, its icon (TNAM), its description and
// the spells it gives (NPCS, one subrecord per spell, which the sign uses).
#pragma once
#include "esm/core/EsmDataRecord.h"
#include "esm/core/EsmSubTable.h"

extern const CEsmRecordDef g_EsmBirthSignDef;

class CEsmBirthSign : public TEsmRecordClass<TEsmSubTable<CEsmRecord, CEsmBirthSign>, g_EsmBirthSignDef> {
 public:
  void CreateNew(CEsmFile* pFile) override;

  // The setters change an existing subrecord only.
  const char* GetName() const { return EsmSubText(m_pSignName); }
  void SetName(const char* pText) { SetEsmSubText(m_pSignName, pText); }
  const char* GetIcon() const { return EsmSubText(m_pIcon); }
  void SetIcon(const char* pText) { SetEsmSubText(m_pIcon, pText); }
  const char* GetDescription() const { return EsmSubText(m_pDescription); }
  void SetDescription(const char* pText) { SetEsmSubText(m_pDescription, pText); }

 private:
  CEsmSubName* m_pSignName = nullptr;
  CEsmSubName* m_pIcon = nullptr;
  CEsmSubName* m_pDescription = nullptr;

 public:
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Text<&CEsmBirthSign::m_pSignName>   (EsmTypes::FNAM,     ESM_FIELD_NAME, ESM_SUB_ALL),
      Row::Text<&CEsmBirthSign::m_pIcon>       (MakeEsmType("TNAM"), ESM_FIELD_ICON, ESM_SUB_ALL),
      Row::Text<&CEsmBirthSign::m_pDescription>(MakeEsmType("DESC"), ESM_FIELD_DESC, ESM_SUB_SET),
  };
  // clang-format on
};
