// TPrtArray: a growable array of pointers. It does not own what it points to.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/ErrorHandler.h"
#include "support/MemAlloc.h"

template <class T>
class TPrtArray {
 public:
  TPrtArray() = default;
  TPrtArray(const TPrtArray&) = delete;
  TPrtArray& operator=(const TPrtArray&) = delete;
  virtual ~TPrtArray() { std::free(m_ppElements); }
  virtual void Clear() { m_Count = 0; }

  // Appends and returns the new element's index. A full array that may not grow
  // (grow-by 0) reports and returns 0 without storing the pointer.
  int32_t Add(T* pElement) {
    if (m_Count >= m_Capacity) GrowArray(true);
    if (m_Count < m_Capacity) {
      m_ppElements[m_Count] = pElement;
      return m_Count++;
    }
    SystemErrorHandler.AddLastError(ERR_MAXINDEX, "A maximum of %u array elements has been reached!",
                                    static_cast<unsigned>(m_Capacity));
    return 0;
  }

  T* GetAt(int32_t index) const { return (index >= 0 && index < m_Count) ? m_ppElements[index] : nullptr; }
  T* operator[](int32_t index) const { return GetAt(index); }
  int32_t GetSize() const { return m_Count; }
  int32_t GetCapacity() const { return m_Capacity; }
  int32_t GetGrowBy() const { return m_GrowBy; }
  void SetGrowBy(int32_t growBy) { m_GrowBy = growBy; }

  void RemoveAt(int32_t index) {
    if (index < 0 || index >= m_Count) return;
    std::memmove(m_ppElements + index, m_ppElements + index + 1, sizeof(T*) * (m_Count - index - 1));
    --m_Count;
  }

  void Remove(T* pElement) {
    for (int32_t i = 0; i < m_Count; ++i) {
      if (m_ppElements[i] == pElement) {
        RemoveAt(i);
        return;
      }
    }
  }

  void ReserveSize(int32_t size) {
    if (m_Capacity < size) Resize(size);
  }

  // With `grow` the capacity grows by the grow-by setting, or for a negative setting
  // by half the capacity, between 4 and 1024; without it the capacity shrinks to the
  // count.
  void GrowArray(bool grow) {
    int32_t capacity = m_Count;
    if (grow) {
      int32_t step = m_GrowBy;
      if (step < 0) {
        step = m_Capacity / 2;
        if (step < 4) step = 4;
        if (step > 1024) step = 1024;
      }
      capacity = m_Capacity + step;
    }
    if (capacity != m_Capacity) Resize(capacity);
  }

  T** begin() const { return m_ppElements; }
  T** end() const { return m_ppElements + m_Count; }

 private:
  // realloc keeps the elements; for large blocks it remaps pages instead of copying,
  // so growing by at most 1024 elements at a time stays linear in practice.
  void Resize(int32_t capacity) {
    if (capacity == 0) {
      std::free(m_ppElements);
      m_ppElements = nullptr;
    } else {
      const size_t bytes = sizeof(T*) * static_cast<size_t>(capacity);
      T** ppNew = static_cast<T**>(std::realloc(m_ppElements, bytes));
      if (ppNew == nullptr) OutOfMemory(bytes);
      m_ppElements = ppNew;
    }
    m_Capacity = capacity;
  }

  T** m_ppElements = nullptr;
  int32_t m_Capacity = 0;
  int32_t m_Count = 0;
  int32_t m_GrowBy = -1;
};
