/*
 * Gives a new item its model and name blocks, and sends script edits through SetScript while other
 * fields go to the table.
 */
#include "esm/core/EsmItem1.h"

using namespace EsmTypes;

void CEsmItem1::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  AddNewSubRecord(FNAM, 0);
  AddNewSubRecord(MODL, 0);
}

// The unnamed argument is there for its type alone.
CEsmItem1* CEsmItem1::SameKind(const CEsmItem1&, CEsmRecord* pOther) {
  return EsmItemOfBase<CEsmItem1>(pOther, ESM_CLASSTYPE_ITEM1);
}

void CEsmItem1::SetScript(const char* pScript) { SetOptionalName(m_pScript, SCRI, pScript); }

// The script is set through SetScript, which adds a missing SCRI.
bool CEsmItem1::SetFieldValue(int32_t fieldID, const char* pText) {
  if (fieldID != ESM_FIELD_SCRIPT) return TEsmSubTable::SetFieldValue(fieldID, pText);
  SetScript(pText);
  return true;
}
