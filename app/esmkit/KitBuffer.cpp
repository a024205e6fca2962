#include "app/esmkit/KitBuffer.h"

CKitBuffer::CKitBuffer(FILE* pStream, size_t spill) : m_pStream(pStream), m_Spill(spill) {
  // A quarter more than the spill size: a part that crosses it rarely grows the block.
  Grow(m_pStream != nullptr ? spill + spill / 4 : 4096);
}

void CKitBuffer::Grow(size_t n) {
  size_t capacity = m_Capacity < 4096 ? 4096 : m_Capacity;
  while (capacity - m_Used < n) capacity *= 2;
  if (capacity == m_Capacity) return;
  std::unique_ptr<char[]> pData(new char[capacity]);
  if (m_Used > 0) std::memcpy(pData.get(), m_pData.get(), m_Used);
  m_pData = std::move(pData);
  m_Capacity = capacity;
}

bool CKitBuffer::Flush() {
  if (m_pStream == nullptr) return !m_Failed;
  if (m_Used > 0 && !m_Failed && std::fwrite(m_pData.get(), 1, m_Used, m_pStream) != m_Used) m_Failed = true;
  m_Used = 0;
  return !m_Failed;
}

bool CKitBuffer::Finish() {
  if (m_pStream == nullptr) return !m_Failed;
  Flush();
  return std::fflush(m_pStream) == 0 && !m_Failed;
}
