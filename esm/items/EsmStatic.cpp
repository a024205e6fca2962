#include "esm/items/EsmStatic.h"

using namespace EsmTypes;

namespace {
const CEsmSubCreate s_StaticSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    ESM_NAME_ROW("MODL"),
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
}  // namespace

const CEsmRecordDef g_EsmStaticDef = {EsmTypes::STAT, 0, "Static", s_StaticSubCreate, nullptr};

void CEsmStatic::Destroy() {
  m_pModel = nullptr;
  Super::Destroy();
}

void CEsmStatic::CreateNew(CEsmFile* pFile) {
  Super::CreateNew(pFile);
  AddNewSubRecord(MODL, 0);
}

void CEsmStatic::OnAddSubRecord(CEsmSubRecord* pSubRecord) {
  if (pSubRecord->IsType(MODL)) {
    RememberSubRecord(m_pModel, pSubRecord);
  } else {
    Super::OnAddSubRecord(pSubRecord);
  }
}

const char* CEsmStatic::GetFieldString(int32_t fieldID) {
  if (fieldID == ESM_FIELD_MODEL) return GetModel();
  return Super::GetFieldString(fieldID);
}

bool CEsmStatic::SetFieldValue(int32_t fieldID, const char* pText) {
  if (fieldID != ESM_FIELD_MODEL) return Super::SetFieldValue(fieldID, pText);
  if (m_pModel != nullptr) m_pModel->SetName(pText);
  return true;
}

int32_t CEsmStatic::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pStatic = dynamic_cast<CEsmStatic*>(pOther);
  if (fieldID == ESM_FIELD_MODEL && pStatic != nullptr && pOther->IsType(STAT)) {
    return CompareText(GetModel(), pStatic->GetModel());
  }
  return Super::CompareFields(fieldID, pOther);
}
