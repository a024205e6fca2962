#include "esm/world/EsmStartScript.h"

using namespace EsmTypes;

namespace {
const CEsmSubCreate s_StartScriptSubCreate[] = {
    ESM_NAME_ROW("DATA"),
    ESM_NAME_ROW("NAME"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
}  // namespace

const CEsmRecordDef g_EsmStartScriptDef = {SSCR, DATA, "Start Script", s_StartScriptSubCreate, nullptr};

void CEsmStartScript::Destroy() {
  m_pScript = nullptr;
  Super::Destroy();
}

void CEsmStartScript::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);  // no NAME for a start script
  AddNewSubRecord(DATA, 0);
  AddNewSubRecord(NAME, 0);
}

void CEsmStartScript::OnAddSubRecord(CEsmSubRecord* pSubRecord) {
  // DATA holds the ID; NAME is the script, not the ID.
  if (pSubRecord->IsType(DATA)) {
    RememberSubRecord(m_pName, pSubRecord);
  } else if (pSubRecord->IsType(NAME)) {
    RememberSubRecord(m_pScript, pSubRecord);
  } else {
    Super::OnAddSubRecord(pSubRecord);
  }
}

const char* CEsmStartScript::GetFieldString(int32_t fieldID) {
  if (fieldID == ESM_FIELD_NAME) return GetScript();
  return Super::GetFieldString(fieldID);
}

bool CEsmStartScript::SetFieldValue(int32_t fieldID, const char* pText) {
  if (fieldID != ESM_FIELD_NAME) return Super::SetFieldValue(fieldID, pText);
  SetScript(pText);
  return true;
}

int32_t CEsmStartScript::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pStart = dynamic_cast<CEsmStartScript*>(pOther);
  if (fieldID != ESM_FIELD_NAME || pStart == nullptr || !pOther->IsType(SSCR)) {
    return Super::CompareFields(fieldID, pOther);
  }
  return CompareText(GetScript(), pStart->GetScript());
}
