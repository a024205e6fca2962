/*
 * Adds an icon, a weight and a value to the item's field access: text out, text in and comparison.
 * Weight and value pass through virtual getters and setters that return zero and store nothing in
 * this class, so a class that holds them overrides both. Fields not handled here fall to the
 * sub-record table.
 */
#include "esm/core/EsmItem2.h"

using namespace EsmTypes;

namespace {
// Per thread, so formatting on one thread cannot overwrite text another is using.
thread_local CEsmTextBuffer s_Item2Text;
}

void CEsmItem2::CreateNew(CEsmFile* pFile) {
  CEsmItem1::CreateNew(pFile);
  AddNewSubRecord(ITEX, 0);
}

void CEsmItem2::SetIcon(const char* pIcon) { SetOptionalName(m_pIcon, ITEX, pIcon); }

const char* CEsmItem2::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_WEIGHT: return s_Item2Text.FormatFloat(GetWeight());
    // The cast takes the bits as unsigned: -1 becomes 4294967295.
    case ESM_FIELD_VALUE: return s_Item2Text.FormatULong(static_cast<uint32_t>(GetValue()));
    default: return TEsmSubTable::GetFieldString(fieldID);
  }
}

bool CEsmItem2::SetFieldValue(int32_t fieldID, const char* pText) {
  switch (fieldID) {
    case ESM_FIELD_ICON: SetIcon(pText); return true;
    case ESM_FIELD_WEIGHT: SetWeight(ParseFloat(pText)); return true;
    case ESM_FIELD_VALUE: SetValue(ParseLong(pText)); return true;
    default: return TEsmSubTable::SetFieldValue(fieldID, pText);
  }
}

// A record of another base compares by the record base's rules only.
int32_t CEsmItem2::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  CEsmItem2* pItem = SameKind(*this, pOther);
  if (pItem == nullptr) return CEsmRecord::CompareFields(fieldID, pOther);
  switch (fieldID) {
    case ESM_FIELD_WEIGHT: return CompareEsmFloats(GetWeight(), pItem->GetWeight());
    case ESM_FIELD_VALUE: return CompareEsmLongs(GetValue(), pItem->GetValue());
    default: return TEsmSubTable::CompareFields(fieldID, pOther);
  }
}
