// CEsmStartScript: a script the game starts by itself (SSCR). Its ID is the DATA
// text; its NAME names the script started.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmStartScriptDef;

class CEsmStartScript
    : public TEsmSubTable<TEsmRecordClass<CEsmRecord, g_EsmStartScriptDef>, CEsmStartScript, EsmTypes::SSCR> {
  using Super = TEsmRecordClass<CEsmRecord, g_EsmStartScriptDef>;

 public:
  void CreateNew(CEsmFile* pFile) override;

  // The script started, "" without NAME.
  const char* GetScript() const { return EsmSubText(m_pScript); }
  // Changes the NAME text when there is a NAME.
  void SetScript(const char* pID) {
    if (m_pScript != nullptr) m_pScript->SetName(pID);
  }

 private:
  CEsmSubName* m_pScript = nullptr;

 public:
  // DATA holds the ID; NAME is the script, not the ID.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmStartScript::m_pName>(EsmTypes::DATA),
      Row::Text<&CEsmStartScript::m_pScript>(EsmTypes::NAME, ESM_FIELD_NAME, ESM_SUB_ALL),
  };
  // clang-format on
};
