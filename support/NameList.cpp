/*
 * Looks names up as values and values as names by walking the list from its first row; a null list
 * counts as empty.
 */
#include "support/NameList.h"

#include "support/ErrorHandler.h"
#include "support/SString.h"

bool FindNameValue(int32_t& value, const SValueName* pList, const char* pName) {
  if (pName == nullptr) {
    SystemErrorHandler.AddError(ERR_BADINPUT, 0, "Value name string was not specified!");
    return false;
  }
  for (const SValueName* pRow = pList; pRow != nullptr && pRow->pName != nullptr && *pRow->pName != '\0'; ++pRow) {
    if (CompareText(pRow->pName, pName) == 0) {
      value = pRow->Value;
      return true;
    }
  }
  SystemErrorHandler.AddError(ERR_BADINPUT, 0, "Value for the string '%s' was not found!", pName);
  return false;
}

const char* FindValueName(const SValueName* pList, int32_t value) {
  for (const SValueName* pRow = pList; pRow != nullptr && pRow->pName != nullptr && *pRow->pName != '\0'; ++pRow) {
    // With rows (1, "a") and (1, "b"), both names give 1, but 1 gives back "a".
    if (pRow->Value == value) return pRow->pName;
  }
  return "";
}
