// TSmallPtrList: a list of pointers that keeps its first N in the object itself and
// moves to a heap block only beyond them. For the many short lists a file holds,
// where a heap block per list would cost more than the list. It does not own what
// it points to.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/MemAlloc.h"

template <class T, int32_t N>
class TSmallPtrList {
 public:
  TSmallPtrList() = default;
  TSmallPtrList(const TSmallPtrList&) = delete;
  TSmallPtrList& operator=(const TSmallPtrList&) = delete;
  ~TSmallPtrList() { FreeHeap(); }

  int32_t GetSize() const { return m_Count; }
  T* GetAt(int32_t index) const { return index >= 0 && index < m_Count ? m_ppElements[index] : nullptr; }
  T** begin() const { return m_ppElements; }
  T** end() const { return m_ppElements + m_Count; }

  // Appends and returns the new element's index.
  int32_t Add(T* pElement) {
    if (m_Count == m_Capacity) Reserve(m_Capacity * 2);
    m_ppElements[m_Count] = pElement;
    return m_Count++;
  }

  // Removes the element at `index`, keeping the order of the others.
  void RemoveAt(int32_t index) {
    if (index < 0 || index >= m_Count) return;
    std::memmove(m_ppElements + index, m_ppElements + index + 1, sizeof(T*) * static_cast<size_t>(m_Count - index - 1));
    --m_Count;
  }

  void Clear() {
    FreeHeap();
    m_ppElements = m_Inline;
    m_Capacity = N;
    m_Count = 0;
  }

  void Reserve(int32_t capacity) {
    if (capacity <= m_Capacity) return;
    const size_t bytes = sizeof(T*) * static_cast<size_t>(capacity);
    T** ppNew = static_cast<T**>(std::malloc(bytes));
    if (ppNew == nullptr) OutOfMemory(bytes);
    std::memcpy(ppNew, m_ppElements, sizeof(T*) * static_cast<size_t>(m_Count));
    FreeHeap();
    m_ppElements = ppNew;
    m_Capacity = capacity;
  }

 private:
  void FreeHeap() {
    if (m_ppElements != m_Inline) std::free(m_ppElements);
  }

  T** m_ppElements = m_Inline;
  int32_t m_Count = 0;
  int32_t m_Capacity = N;
  T* m_Inline[N];
};
