#include "esm/core/EsmItem1.h"

using namespace EsmTypes;

void CEsmItem1::Destroy() {
  m_pModel = m_pItemName = m_pScript = nullptr;
  CEsmRecord::Destroy();
}

void CEsmItem1::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecord(FNAM, 0);
  AddNewSubRecord(MODL, 0);
}

void CEsmItem1::OnAddSubRecord(CEsmSubRecord* pSubRecord) {
  if (pSubRecord->IsType(MODL)) {
    RememberSubRecord(m_pModel, pSubRecord);
  } else if (pSubRecord->IsType(FNAM)) {
    RememberSubRecord(m_pItemName, pSubRecord);
  } else if (pSubRecord->IsType(SCRI)) {
    RememberSubRecord(m_pScript, pSubRecord);
  } else {
    CEsmRecord::OnAddSubRecord(pSubRecord);
  }
}

void CEsmItem1::SetScript(const char* pScript) { SetOptionalName(m_pScript, SCRI, pScript); }

const char* CEsmItem1::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_NAME: return GetName();
    case ESM_FIELD_SCRIPT: return GetScript();
    case ESM_FIELD_MODEL: return GetModel();
    default: return CEsmRecord::GetFieldString(fieldID);
  }
}

bool CEsmItem1::SetFieldValue(int32_t fieldID, const char* pText) {
  switch (fieldID) {
    case ESM_FIELD_NAME:
      if (m_pItemName != nullptr) m_pItemName->SetName(pText);
      return true;
    case ESM_FIELD_SCRIPT:
      SetScript(pText);
      return true;
    case ESM_FIELD_MODEL:
      if (m_pModel != nullptr) m_pModel->SetName(pText);
      return true;
    default:
      return CEsmRecord::SetFieldValue(fieldID, pText);
  }
}

int32_t CEsmItem1::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pItem = dynamic_cast<CEsmItem1*>(pOther);
  if (pItem == nullptr || (pOther->GetClassType() & ESM_CLASSTYPE_ITEM1) == 0) {
    return CEsmRecord::CompareFields(fieldID, pOther);
  }
  switch (fieldID) {
    case ESM_FIELD_NAME: return CompareText(GetName(), pItem->GetName());
    case ESM_FIELD_SCRIPT: return CompareText(GetScript(), pItem->GetScript());
    case ESM_FIELD_MODEL: return CompareText(GetModel(), pItem->GetModel());
    default: return CEsmRecord::CompareFields(fieldID, pOther);
  }
}
