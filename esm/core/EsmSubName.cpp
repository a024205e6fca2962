#include "esm/core/EsmSubName.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "esm/core/EsmBytes.h"
#include "support/ErrorHandler.h"

namespace {
// The text of a subrecord of any name kind, null for other kinds.
const char* NameKindText(const CEsmSubRecord* pSubRecord) {
  if (const auto* p = dynamic_cast<const CEsmSubName*>(pSubRecord)) return p->GetName();
  if (const auto* p = dynamic_cast<const CEsmSubName32*>(pSubRecord)) return p->GetName();
  if (const auto* p = dynamic_cast<const CEsmSubName512*>(pSubRecord)) return p->GetName();
  return nullptr;
}
}  // namespace

// ---- CEsmSubName ----

bool CEsmSubName::ReadData(CGenFile& file) {
  // A negative size has no text behind it.
  if (m_RecordSize <= 0) {
    m_Name.Assign("");
    return true;
  }
  if (!file.CheckBytesLeft(m_RecordSize)) return false;
  m_Name.SetLength(m_RecordSize);
  char* pText = m_Name.GetBuffer();
  if (!file.ReadBlock(pText, static_cast<size_t>(m_RecordSize))) {
    m_Name.SetLength(0);
    return false;
  }
  // The text ends after its last non-zero byte; trailing zero bytes are padding.
  int32_t length = m_RecordSize;
  while (length > 0 && pText[length - 1] == '\0') --length;
  m_Name.SetLength(length);
  return true;
}

int32_t CEsmSubName::GetRecordSize() const {
  const int32_t length = m_Name.GetLength();
  return length == 32 ? 32 : length + 1;
}

bool CEsmSubName::WriteData(CGenFile& file) {
  const int32_t size = GetRecordSize();
  if (size < 1) return true;
  return file.WriteBlock(m_Name.c_str(), static_cast<size_t>(size));
}

void CEsmSubName::Copy(const CEsmSubRecord* pOther) {
  const char* pText = NameKindText(pOther);
  if (pText == nullptr) return CopyFromOtherKind(pOther);
  Destroy();
  m_Type = pOther->GetType();
  if (dynamic_cast<const CEsmSubName*>(pOther) != nullptr) {
    m_RecordSize = pOther->GetRecordSize();
    m_Name.Assign(pText);
  } else {
    SetName(pText);
  }
}

bool CEsmSubName::Find(const CEsmFindData& data) {
  const char* pText = reinterpret_cast<const char*>(data.pData);
  if (pText == nullptr || *pText == '\0') return false;
  return FindText(m_Name.c_str(), pText) != nullptr;
}

bool CEsmSubName::IsUsed(const char* pID) { return pID != nullptr && strcasecmp(m_Name.c_str(), pID) == 0; }

void CEsmSubName::SetName(const char* pText) {
  m_Name.Assign(pText);
  m_RecordSize = m_Name.GetLength();
}

// ---- fixed-size names ----

template <int32_t N>
void TEsmSubFixedName<N>::Clear() {
  std::memset(m_Name, 0, sizeof(m_Name));
}

template <int32_t N>
bool TEsmSubFixedName<N>::ReadData(CGenFile& file) {
  if (m_RecordSize > N) {
    SystemErrorHandler.AddError(ERR_BADINPUT, 0, N == 32 ? "Invalid CEsmSubName32 record size of '%d'!"
                                                         : "Invalid CEsmSubName512 record size of '%d'!",
                                m_RecordSize);
    m_RecordSize = 0;  // a refused size is not kept: nothing later writes by it
    return false;
  }
  Clear();
  if (m_RecordSize <= 0) return true;
  return file.ReadBlock(m_Name, static_cast<size_t>(m_RecordSize));
}

template <int32_t N>
void TEsmSubFixedName<N>::StoreName(const char* pText) {
  Clear();
  if (pText != nullptr) CopyText(m_Name, pText, N);
}

template <int32_t N>
bool TEsmSubFixedName<N>::Find(const CEsmFindData& data) {
  const char* pText = reinterpret_cast<const char*>(data.pData);
  if (pText == nullptr || *pText == '\0') return false;
  return FindText(m_Name, pText) != nullptr;
}

template <int32_t N>
bool TEsmSubFixedName<N>::IsUsed(const char* pID) {
  return pID != nullptr && strncasecmp(m_Name, pID, N) == 0;
}

template class TEsmSubFixedName<32>;
template class TEsmSubFixedName<512>;

bool CEsmSubName32::WriteData(CGenFile& file) { return file.WriteBlock(m_Name, 32); }

void CEsmSubName32::Copy(const CEsmSubRecord* pOther) {
  const char* pText = NameKindText(pOther);
  if (pText == nullptr) {
    Clear();
    CopyFromOtherKind(pOther);
    m_RecordSize = 32;
    return;
  }
  Destroy();
  m_Type = pOther->GetType();
  m_RecordSize = 32;
  StoreName(pText);
}

void CEsmSubName32::CreateNew() {
  Destroy();
  m_RecordSize = 32;
}

bool CEsmSubName512::WriteData(CGenFile& file) {
  if (m_RecordSize <= 0) return true;
  // A size above the buffer (a read that refused it) writes no more than the buffer.
  return file.WriteBlock(m_Name, static_cast<size_t>(m_RecordSize < 512 ? m_RecordSize : 512));
}

void CEsmSubName512::Copy(const CEsmSubRecord* pOther) {
  const char* pText = NameKindText(pOther);
  if (pText == nullptr) {
    Clear();
    return CopyFromOtherKind(pOther);
  }
  Destroy();
  m_Type = pOther->GetType();
  // Another long text keeps its exact bytes and size: a text stored without a
  // terminator (or with padding after it) is copied as the file held it.
  if (const auto* pSame = dynamic_cast<const CEsmSubName512*>(pOther)) {
    std::memcpy(m_Name, pSame->m_Name, sizeof(m_Name));
    m_RecordSize = pSame->m_RecordSize;
    return;
  }
  SetName(pText);
}

void CEsmSubName512::CreateNew() {
  Destroy();
  m_RecordSize = 0;
}

void CEsmSubName512::SetName(const char* pText) {
  StoreName(pText);
  m_RecordSize = static_cast<int32_t>(std::strlen(m_Name));
}

// ---- number kinds ----
// The value takes the first N bytes of the data. A declared size other than N is
// kept: missing bytes read as zero, extra bytes are skipped on reading and written
// back as zeros, so the stream stays aligned with the file's own sizes.

namespace {
void LoadNumber(const uint8_t* p, CEsmLongPair& v) {
  v.First = LoadI32(p);
  v.Second = LoadI32(p + 4);
}
void StoreNumber(uint8_t* p, const CEsmLongPair& v) {
  StoreValue(p, v.First);
  StoreValue(p + 4, v.Second);
}
template <class T>
void LoadNumber(const uint8_t* p, T& v) {
  LoadValue(p, v);
}
template <class T>
void StoreNumber(uint8_t* p, const T& v) {
  StoreValue(p, v);
}
}  // namespace

template <class T, int32_t N>
bool TEsmSubNumber<T, N>::ReadData(CGenFile& file) {
  uint8_t bytes[N] = {};
  const int32_t size = m_RecordSize > 0 ? m_RecordSize : 0;
  const int32_t wanted = size < N ? size : N;
  // Extra declared bytes are skipped below; they must be in the file.
  if (size > N && !file.CheckBytesLeft(size)) {
    m_Value = T{};
    m_RecordSize = 0;  // a size the file cannot back is not kept
    return false;
  }
  bool ok = true;
  // Read 4-byte units one after the other, as the pair reads its two values.
  for (int32_t offset = 0; offset < wanted; offset += 4) {
    const int32_t chunk = wanted - offset < 4 ? wanted - offset : 4;
    if (!file.ReadBlock(bytes + offset, static_cast<size_t>(chunk))) ok = false;
  }
  LoadNumber(bytes, m_Value);
  if (ok && size > N && !file.Seek(size - N, SEEK_CUR)) ok = false;
  return ok;
}

template <class T, int32_t N>
bool TEsmSubNumber<T, N>::WriteData(CGenFile& file) {
  uint8_t bytes[N];
  StoreNumber(bytes, m_Value);
  const int32_t size = m_RecordSize > 0 ? m_RecordSize : 0;
  bool ok = file.WriteBlock(bytes, static_cast<size_t>(size < N ? size : N));
  static const uint8_t zeros[16] = {};
  for (int32_t left = size - N; ok && left > 0; left -= 16) ok = file.WriteBlock(zeros, left < 16 ? left : 16);
  return ok;
}

template <class T, int32_t N>
void TEsmSubNumber<T, N>::Copy(const CEsmSubRecord* pOther) {
  const auto* pNumber = dynamic_cast<const TEsmSubNumber<T, N>*>(pOther);
  if (pNumber == nullptr) return CopyFromOtherKind(pOther);
  Destroy();
  m_Type = pOther->GetType();
  m_RecordSize = pOther->GetRecordSize();
  m_Value = pNumber->m_Value;
}

template <class T, int32_t N>
void TEsmSubNumber<T, N>::CreateNew() {
  Destroy();
  m_Value = T{};
  m_RecordSize = N;
}

template class TEsmSubNumber<uint8_t>;
template class TEsmSubNumber<int16_t>;
template class TEsmSubNumber<int32_t>;
template class TEsmSubNumber<float>;
template class TEsmSubNumber<CEsmLongPair, 8>;

bool CEsmSubByte::ReadData(CGenFile& file) {
  if (m_RecordSize <= 0) {
    m_Value = 0;
    return true;
  }
  if (m_RecordSize > 1 && !file.CheckBytesLeft(m_RecordSize)) {
    m_Value = 0;
    m_RecordSize = 0;  // a size the file cannot back is not kept
    return false;
  }
  const int c = file.ReadChar();
  if (c == EOF) {
    m_Value = 0;
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to read character from file!");
    return false;
  }
  m_Value = static_cast<uint8_t>(c);
  if (m_RecordSize > 1 && !file.Seek(m_RecordSize - 1, SEEK_CUR)) return false;
  return true;
}

bool CEsmSubByte::WriteData(CGenFile& file) {
  if (m_RecordSize <= 0) return true;
  if (!file.WriteChar(m_Value)) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to write character to file!");
    return false;
  }
  static const uint8_t zeros[16] = {};
  bool ok = true;
  for (int32_t left = m_RecordSize - 1; ok && left > 0; left -= 16) ok = file.WriteBlock(zeros, left < 16 ? left : 16);
  return ok;
}
