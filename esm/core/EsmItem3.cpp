/*
 * Adds an enchantment ID and enchantment points to carried items. The ID is held in an ENAM block,
 * while the points go through virtuals that a class storing them overrides. Other fields pass on
 * to the sub-record table.
 */
#include "esm/core/EsmItem3.h"

using namespace EsmTypes;

namespace {
thread_local CEsmTextBuffer s_Item3Text;
}

void CEsmItem3::SetEnchant(const char* pEnchant) { SetOptionalName(m_pEnchant, ENAM, pEnchant); }

const char* CEsmItem3::GetFieldString(int32_t fieldID) {
  if (fieldID == ESM_FIELD_ENCHANTPTS) return s_Item3Text.FormatLong(GetEnchantPts());
  return TEsmSubTable::GetFieldString(fieldID);
}

bool CEsmItem3::SetFieldValue(int32_t fieldID, const char* pText) {
  switch (fieldID) {
    case ESM_FIELD_ENCHANT: SetEnchant(pText); return true;
    case ESM_FIELD_ENCHANTPTS: SetEnchantPts(ParseLong(pText)); return true;
    default: return TEsmSubTable::SetFieldValue(fieldID, pText);
  }
}

// A record of another base compares by the record base's rules only.
int32_t CEsmItem3::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  CEsmItem3* pItem = SameKind(*this, pOther);
  if (pItem == nullptr) return CEsmRecord::CompareFields(fieldID, pOther);
  // The points have no row in s_SubRows, so they are compared before the table is asked.
  if (fieldID == ESM_FIELD_ENCHANTPTS) return CompareEsmLongs(GetEnchantPts(), pItem->GetEnchantPts());
  return TEsmSubTable::CompareFields(fieldID, pOther);
}
