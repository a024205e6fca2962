// A fixed number of subrecords of one kind remembered in the order they join a
// record (faction ranks, for example).
#pragma once
#include <cstdint>

#include "esm/core/EsmSubBase.h"

// Up to N subrecords of class T remembered in the order they join a record; later
// ones stay in the record's list but are not remembered.
template <class T, int32_t N>
class TEsmSubSlots {
 public:
  void Clear() { m_Count = 0; }
  void Add(CEsmSubRecord* pSubRecord) {
    if (m_Count >= N) return;
    if (T* pKnown = dynamic_cast<T*>(pSubRecord)) m_pSlots[m_Count++] = pKnown;
  }
  int32_t GetCount() const { return m_Count; }
  // The subrecord of a slot, null outside the slots in use.
  T* GetAt(int32_t index) const { return index >= 0 && index < m_Count ? m_pSlots[index] : nullptr; }

 private:
  T* m_pSlots[N] = {};
  int32_t m_Count = 0;
};
