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
  // The capacity follows the growth rule above, but the block behind it grows by at
  // least half its size: growing a large array by 1024 elements at a time would copy
  // (or remap) it again and again, which is quadratic in the number of elements. A
  // shrink to the count gives the rest of the block back.
  void Resize(int32_t capacity) {
    if (capacity == 0) {
      std::free(m_ppElements);
      m_ppElements = nullptr;
      m_Allocated = 0;
    } else if (capacity > m_Allocated || capacity < m_Capacity) {
      int32_t allocate = capacity;
      if (capacity > m_Allocated) {
        const int64_t geometric = int64_t{m_Allocated} + m_Allocated / 2;
        if (geometric > allocate) allocate = geometric > INT32_MAX ? INT32_MAX : static_cast<int32_t>(geometric);
      }
      const size_t bytes = sizeof(T*) * static_cast<size_t>(allocate);
      T** ppNew = static_cast<T**>(std::realloc(m_ppElements, bytes));
      if (ppNew == nullptr) OutOfMemory(bytes);
      m_ppElements = ppNew;
      m_Allocated = allocate;
    }
    m_Capacity = capacity;
  }

  T** m_ppElements = nullptr;
  int32_t m_Capacity = 0;
  int32_t m_Allocated = 0;  // elements the block has room for, at least the capacity
  int32_t m_Count = 0;
  int32_t m_GrowBy = -1;
};
