#include "esm/core/EsmItem3.h"

using namespace EsmTypes;

namespace {
thread_local CEsmTextBuffer s_Item3Text;
}

void CEsmItem3::Destroy() {
  m_pEnchant = nullptr;
  CEsmItem2::Destroy();
}

void CEsmItem3::OnAddSubRecord(CEsmSubRecord* pSubRecord) {
  if (pSubRecord->IsType(ENAM)) {
    RememberSubRecord(m_pEnchant, pSubRecord);
  } else {
    CEsmItem2::OnAddSubRecord(pSubRecord);
  }
}

void CEsmItem3::SetEnchant(const char* pEnchant) { SetOptionalName(m_pEnchant, ENAM, pEnchant); }

const char* CEsmItem3::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_ENCHANT: return GetEnchant();
    case ESM_FIELD_ENCHANTPTS: return s_Item3Text.FormatLong(GetEnchantPts());
    default: return CEsmItem2::GetFieldString(fieldID);
  }
}

bool CEsmItem3::SetFieldValue(int32_t fieldID, const char* pText) {
  switch (fieldID) {
    case ESM_FIELD_ENCHANT:
      SetEnchant(pText);
      return true;
    case ESM_FIELD_ENCHANTPTS:
      SetEnchantPts(ParseLong(pText));
      return true;
    default:
      return CEsmItem2::SetFieldValue(fieldID, pText);
  }
}

int32_t CEsmItem3::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pItem = dynamic_cast<CEsmItem3*>(pOther);
  if (pItem == nullptr || (pOther->GetClassType() & ESM_CLASSTYPE_ITEM3) == 0) {
    return CEsmRecord::CompareFields(fieldID, pOther);
  }
  switch (fieldID) {
    case ESM_FIELD_ENCHANT: return CompareText(GetEnchant(), pItem->GetEnchant());
    case ESM_FIELD_ENCHANTPTS: return CompareEsmLongs(GetEnchantPts(), pItem->GetEnchantPts());
    default: return CEsmItem2::CompareFields(fieldID, pOther);
  }
}
