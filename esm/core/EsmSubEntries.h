// Entries that a record spreads over subrecords following each other in its list
// (an ID subrecord directly followed by its value), and number subrecords whose
// size may not hold their value.
#pragma once
#include "esm/core/EsmRecord.h"

// Calls visit(first, second) in list order for each subrecord of `firstType` whose
// next subrecord is of `secondType`; one without it is no entry and is passed over.
// The walk stops when visit returns false. The subrecords are given as the list
// holds them: a caller that needs their kinds checks them.
template <class Visit>
void ForEachEsmSubPair(const CEsmRecord& record, EsmType firstType, EsmType secondType, Visit visit) {
  int32_t position;
  for (CEsmSubRecord* pFirst = record.FindFirstSubRecord(firstType, position); pFirst != nullptr;
       pFirst = record.FindNextSubRecord(firstType, position)) {
    CEsmSubRecord* pSecond = record.GetSubRecord(position + 1);
    if (pSecond == nullptr || !pSecond->IsType(secondType)) continue;
    if (!visit(pFirst, pSecond)) return;
  }
}

// True when a number subrecord's declared size holds its whole value. One that is
// shorter shows the bytes it has and is never set, so that what it shows is what it
// writes back.
template <class T, int32_t N>
bool HoldsEsmNumber(const TEsmSubNumber<T, N>* pNumber) {
  return pNumber != nullptr && pNumber->GetSize() >= N;
}
