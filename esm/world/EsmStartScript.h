// CEsmStartScript: a script the game starts by itself (SSCR). Its ID is the DATA
// text; its NAME names the script started.
#pragma once
#include "esm/core/EsmDataRecord.h"

extern const CEsmRecordDef g_EsmStartScriptDef;

class CEsmStartScript : public TEsmRecordClass<CEsmRecord, g_EsmStartScriptDef> {
  using Super = TEsmRecordClass<CEsmRecord, g_EsmStartScriptDef>;

 public:
  void Destroy() override;
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetFieldString(int32_t fieldID) override;
  void OnAddSubRecord(CEsmSubRecord* pSubRecord) override;
  bool SetFieldValue(int32_t fieldID, const char* pText) override;

  // The script started, "" without NAME.
  const char* GetScript() const { return EsmSubText(m_pScript); }
  // Changes the NAME text when there is a NAME.
  void SetScript(const char* pID) {
    if (m_pScript != nullptr) m_pScript->SetName(pID);
  }

 private:
  CEsmSubName* m_pScript = nullptr;
};
