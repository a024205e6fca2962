#include "esm/core/EsmItem2.h"

using namespace EsmTypes;

namespace {
thread_local CEsmTextBuffer s_Item2Text;
}

void CEsmItem2::Destroy() {
  m_pIcon = nullptr;
  CEsmItem1::Destroy();
}

void CEsmItem2::CreateNew(CEsmFile* pFile) {
  CEsmItem1::CreateNew(pFile);
  AddNewSubRecord(ITEX, 0);
}

void CEsmItem2::OnAddSubRecord(CEsmSubRecord* pSubRecord) {
  if (pSubRecord->IsType(ITEX)) {
    RememberSubRecord(m_pIcon, pSubRecord);
  } else {
    CEsmItem1::OnAddSubRecord(pSubRecord);
  }
}

void CEsmItem2::SetIcon(const char* pIcon) { SetOptionalName(m_pIcon, ITEX, pIcon); }

const char* CEsmItem2::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_ICON: return GetIcon();
    case ESM_FIELD_WEIGHT: return s_Item2Text.FormatFloat(GetWeight());
    case ESM_FIELD_VALUE: return s_Item2Text.FormatULong(static_cast<uint32_t>(GetValue()));
    default: return CEsmItem1::GetFieldString(fieldID);
  }
}

bool CEsmItem2::SetFieldValue(int32_t fieldID, const char* pText) {
  switch (fieldID) {
    case ESM_FIELD_ICON:
      SetIcon(pText);
      return true;
    case ESM_FIELD_WEIGHT:
      SetWeight(ParseFloat(pText));
      return true;
    case ESM_FIELD_VALUE:
      SetValue(ParseLong(pText));
      return true;
    default:
      return CEsmItem1::SetFieldValue(fieldID, pText);
  }
}

int32_t CEsmItem2::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pItem = dynamic_cast<CEsmItem2*>(pOther);
  if (pItem == nullptr || (pOther->GetClassType() & ESM_CLASSTYPE_ITEM2) == 0) {
    return CEsmRecord::CompareFields(fieldID, pOther);
  }
  switch (fieldID) {
    case ESM_FIELD_ICON: return CompareText(GetIcon(), pItem->GetIcon());
    case ESM_FIELD_WEIGHT: return CompareEsmFloats(GetWeight(), pItem->GetWeight());
    case ESM_FIELD_VALUE: return CompareEsmLongs(GetValue(), pItem->GetValue());
    default: return CEsmItem1::CompareFields(fieldID, pOther);
  }
}
