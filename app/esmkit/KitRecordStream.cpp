/*
 * Sorts a subrecord object into a form by its C++ class: the tests run in order, the first match
 * decides, and Block takes whatever matched none.
 */
#include "app/esmkit/KitRecordStream.h"

#include <typeinfo>

#include "esm/core/EsmSubData.h"

ESubForm FormOfClass(const CEsmSubRecord* pSub) {
  if (dynamic_cast<const CEsmSubName*>(pSub) != nullptr || dynamic_cast<const CEsmSubName32*>(pSub) != nullptr) {
    return ESubForm::Name;
  }
  // Exactly the base class: a dynamic_cast to it would succeed for derived classes too, and the
  // tests below would never run.
  if (typeid(*pSub) == typeid(CEsmSubRecord)) return ESubForm::Raw;
  if (dynamic_cast<const TEsmSubNumber<int32_t>*>(pSub) != nullptr) return ESubForm::Long;
  if (dynamic_cast<const TEsmSubNumber<int16_t>*>(pSub) != nullptr) return ESubForm::Short;
  if (dynamic_cast<const TEsmSubNumber<uint8_t>*>(pSub) != nullptr) return ESubForm::Byte;
  if (dynamic_cast<const TEsmSubNumber<float>*>(pSub) != nullptr) return ESubForm::Float;
  if (dynamic_cast<const TEsmSubNumber<CEsmLongPair, 8>*>(pSub) != nullptr) return ESubForm::Pair;
  if (dynamic_cast<const CEsmSubData*>(pSub) != nullptr) return ESubForm::Data;
  return ESubForm::Block;
}
