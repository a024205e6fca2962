#include "esm/core/EsmSubName.h"

#include <strings.h>

#include <cerrno>
#include <cstring>

#include "esm/core/EsmBytes.h"
#include "support/ErrorHandler.h"
#include "support/SharedBlock.h"

namespace {
// The text of a subrecord of any name kind, null for other kinds.
const char* NameKindText(const CEsmSubRecord* pSubRecord) {
  if (const auto* p = dynamic_cast<const CEsmSubName*>(pSubRecord)) return p->GetName();
  if (const auto* p = dynamic_cast<const CEsmSubName32*>(pSubRecord)) return p->GetName();
  return nullptr;
}
}  // namespace

// ---- CEsmSubName ----

namespace {
// The length of a text of `size` bytes: it ends after its last non-zero byte.
int32_t TextLength(const uint8_t* pBytes, int32_t size) {
  while (size > 0 && pBytes[size - 1] == 0) --size;
  return size;
}
}  // namespace

bool CEsmSubName::ReadData(CGenFile& file) {
  CEsmSubRecord::Destroy();
  // A negative size has no text behind it.
  m_ReadForm = m_RecordSize == 0;
  m_FormSize = 0;
  if (m_RecordSize <= 0) return true;
  if (!file.CheckBytesLeft(m_RecordSize)) return false;
  if (uint8_t* pBytes = file.Borrow(static_cast<size_t>(m_RecordSize))) {
    if (TextLength(pBytes, m_RecordSize) == m_RecordSize) {
      TakeFileForm(pBytes, m_RecordSize);  // no terminator in the file's bytes
      return true;
    }
    m_pData = pBytes;
    m_Hold = EBlockHold::Lent;
    m_ReadForm = true;
    m_FormSize = m_RecordSize;
    return true;
  }
  uint8_t* pBlock = NewArray<uint8_t>(static_cast<size_t>(m_RecordSize) + 1);
  pBlock[m_RecordSize] = 0;
  m_pData = pBlock;
  m_ReadForm = true;
  m_FormSize = m_RecordSize;
  if (file.ReadBlock(pBlock, static_cast<size_t>(m_RecordSize))) return true;
  std::memset(pBlock, 0, static_cast<size_t>(m_RecordSize));
  return false;
}

void CEsmSubName::TakeFileForm(const uint8_t* pBytes, int32_t size) {
  if (size < 0) size = 0;
  uint8_t* pBlock = NewArray<uint8_t>(static_cast<size_t>(size) + 1);
  if (size > 0) std::memcpy(pBlock, pBytes, static_cast<size_t>(size));
  pBlock[size] = 0;
  CEsmSubRecord::Destroy();  // after the copy: the bytes may be our own
  m_pData = pBlock;
  m_ReadForm = true;
  m_FormSize = size;
}

int32_t CEsmSubName::GetLength() const {
  if (m_pData == nullptr) return 0;
  if (m_ReadForm) return TextLength(m_pData, m_FormSize);
  return static_cast<int32_t>(std::strlen(GetName()));
}

void CEsmSubName::HoldBlock() {
  if (m_Hold != EBlockHold::Lent) return;
  if (RetainSharedBlock(m_pData)) {
    m_Hold = EBlockHold::Pinned;
  } else {
    TakeFileForm(m_pData, m_FormSize);
  }
}

int32_t CEsmSubName::GetRecordSize() const {
  if (m_ReadForm) return m_FormSize;
  const int32_t length = GetLength();
  return length == 32 ? 32 : length + 1;
}

bool CEsmSubName::WriteData(CGenFile& file) {
  const int32_t size = GetRecordSize();
  if (size < 1) return true;
  if (m_pData != nullptr) return file.WriteBlock(m_pData, static_cast<size_t>(size));
  static const uint8_t s_Zero = 0;
  for (int32_t i = 0; i < size; ++i) {
    if (!file.WriteBlock(&s_Zero, 1)) return false;
  }
  return true;
}

void CEsmSubName::Copy(const CEsmSubRecord* pOther) {
  const char* pText = NameKindText(pOther);
  if (pText == nullptr) return CopyFromOtherKind(pOther);
  if (pOther == this) return;
  m_Type = pOther->GetType();
  // A long text is a kind of its own: a short one takes only its text.
  const bool isLong = dynamic_cast<const CEsmSubName512*>(this) != nullptr;
  const auto* pSame = dynamic_cast<const CEsmSubName*>(pOther);
  if (pSame != nullptr && (dynamic_cast<const CEsmSubName512*>(pOther) != nullptr) != isLong) pSame = nullptr;
  if (pSame != nullptr && pSame->m_ReadForm) {
    // The exact bytes, in the form the source would write them.
    const int32_t size = pSame->m_FormSize;
    if (pSame->m_pData != nullptr) {
      TakeFileForm(pSame->m_pData, size);
    } else {
      AllocateData(size);
    }
    m_RecordSize = size;
    return;
  }
  SetName(pText);
  if (pSame != nullptr) m_RecordSize = pSame->GetRecordSize();
}

void CEsmSubName::SetData(const uint8_t* pData, int32_t size) {
  TakeFileForm(pData, pData != nullptr ? size : 0);
  m_RecordSize = m_FormSize;
}

void CEsmSubName::AllocateData(int32_t size) {
  if (size < 0) size = 0;
  uint8_t* pBlock = NewArray<uint8_t>(static_cast<size_t>(size) + 1);
  std::memset(pBlock, 0, static_cast<size_t>(size) + 1);
  CEsmSubRecord::Destroy();
  m_pData = pBlock;
  m_ReadForm = true;
  m_FormSize = size;
  m_RecordSize = size;
}

bool CEsmSubName::Find(const CEsmFindData& data) {
  const char* pText = reinterpret_cast<const char*>(data.pData);
  if (pText == nullptr || *pText == '\0') return false;
  return FindText(GetName(), pText) != nullptr;
}

bool CEsmSubName::IsUsed(const char* pID) { return pID != nullptr && strcasecmp(GetName(), pID) == 0; }

void CEsmSubName::SetName(const char* pText) {
  const size_t length = pText != nullptr ? std::strlen(pText) : 0;
  uint8_t* pBlock = nullptr;
  if (length > 0) {
    pBlock = NewArray<uint8_t>(length + 1);
    std::memcpy(pBlock, pText, length + 1);
  }
  CEsmSubRecord::Destroy();  // after the copy: the text may lie in the block
  m_pData = pBlock;
  m_ReadForm = false;
  m_FormSize = 0;
  m_RecordSize = static_cast<int32_t>(length);
}

// ---- fixed-size names ----

template <int32_t N>
void TEsmSubFixedName<N>::Clear() {
  std::memset(m_Name, 0, sizeof(m_Name));
}

template <int32_t N>
bool TEsmSubFixedName<N>::ReadData(CGenFile& file) {
  if (m_RecordSize > N) {
    SystemErrorHandler.AddError(
        ERR_BADINPUT, 0,
        N == 32 ? "Invalid CEsmSubName32 record size of '%d'!" : "Invalid CEsmSubName512 record size of '%d'!",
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

bool CEsmSubName32::ReadData(CGenFile& file) {
  m_ReadForm = false;
  if (!TEsmSubFixedName<32>::ReadData(file)) return false;
  // A negative size has no bytes to keep: such a name is written whole.
  m_ReadForm = m_RecordSize >= 0;
  m_FormSize = m_ReadForm ? m_RecordSize : 32;
  return true;
}

bool CEsmSubName32::WriteData(CGenFile& file) {
  const int32_t size = GetRecordSize();
  return size <= 0 || file.WriteBlock(m_Name, static_cast<size_t>(size));
}

void CEsmSubName32::Copy(const CEsmSubRecord* pOther) {
  const char* pText = NameKindText(pOther);
  if (pText == nullptr) {
    Clear();
    CopyFromOtherKind(pOther);
    m_RecordSize = 32;
    return;
  }
  if (pOther == this) return;
  Destroy();
  m_Type = pOther->GetType();
  m_RecordSize = 32;
  if (const auto* pSame = dynamic_cast<const CEsmSubName32*>(pOther)) {
    // The same kind copies the bytes in the form the source would write them.
    std::memcpy(m_Name, pSame->m_Name, sizeof(m_Name));
    m_ReadForm = pSame->m_ReadForm;
    m_FormSize = pSame->m_FormSize;
    return;
  }
  SetName(pText);
}

void CEsmSubName32::CreateNew() {
  Destroy();
  m_RecordSize = 32;
  m_ReadForm = false;
}

bool CEsmSubName512::ReadData(CGenFile& file) {
  if (m_RecordSize > MAX_LENGTH) {
    SystemErrorHandler.AddError(ERR_BADINPUT, 0, "Invalid CEsmSubName512 record size of '%d'!", m_RecordSize);
    m_RecordSize = 0;  // a refused size is not kept: nothing later writes by it
    return false;
  }
  return CEsmSubName::ReadData(file);
}

void CEsmSubName512::Copy(const CEsmSubRecord* pOther) {
  // Another long text keeps its exact bytes and size: a text stored without a
  // terminator (or with padding after it) is copied as the file held it.
  if (dynamic_cast<const CEsmSubName512*>(pOther) != nullptr) return CEsmSubName::Copy(pOther);
  const char* pText = NameKindText(pOther);
  if (pText == nullptr) return CopyFromOtherKind(pOther);
  m_Type = pOther->GetType();
  SetName(pText);
}

void CEsmSubName512::SetName(const char* pText) {
  const size_t length = pText != nullptr ? strnlen(pText, MAX_LENGTH) : 0;
  TakeFileForm(reinterpret_cast<const uint8_t*>(pText), static_cast<int32_t>(length));
  m_RecordSize = m_FormSize;
}

// ---- number kinds ----
// The value takes the first N bytes of the data. A declared size other than N is
// kept: missing bytes read as zero; a longer subrecord keeps its whole block as read,
// and writes the value followed by the block's extra bytes, so a damaged file is
// written back as it came.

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

namespace {
// The bytes after the value of an oversized subrecord: its own block's, or zeros
// for one that has none (a size set by a caller).
bool WriteExtraBytes(CGenFile& file, const uint8_t* pBlock, int32_t blockSize, int32_t from, int32_t size) {
  if (pBlock != nullptr && blockSize == size) {
    return file.WriteBlock(pBlock + from, static_cast<size_t>(size - from));
  }
  static const uint8_t zeros[16] = {};
  bool ok = true;
  for (int32_t left = size - from; ok && left > 0; left -= 16) ok = file.WriteBlock(zeros, left < 16 ? left : 16);
  return ok;
}

// Reads the whole block of an oversized number subrecord; false (and no size kept)
// when the file cannot back it.
bool ReadWholeBlock(CEsmSubRecord& sub, CGenFile& file, int32_t size) {
  if (!file.CheckBytesLeft(size)) {
    sub.AllocateData(0);
    return false;
  }
  sub.AllocateData(size);
  return sub.GetData() != nullptr && file.ReadBlock(sub.GetData(), static_cast<size_t>(size));
}
}  // namespace

template <class T, int32_t N>
bool TEsmSubNumber<T, N>::ReadData(CGenFile& file) {
  const int32_t size = m_RecordSize > 0 ? m_RecordSize : 0;
  if (size > N) {
    const bool ok = ReadWholeBlock(*this, file, size);
    uint8_t bytes[N] = {};
    if (ok) std::memcpy(bytes, m_pData, N);
    LoadNumber(bytes, m_Value);
    return ok;
  }
  uint8_t bytes[N] = {};
  bool ok = true;
  // Read 4-byte units one after the other, as the pair reads its two values.
  for (int32_t offset = 0; offset < size; offset += 4) {
    const int32_t chunk = size - offset < 4 ? size - offset : 4;
    if (!file.ReadBlock(bytes + offset, static_cast<size_t>(chunk))) ok = false;
  }
  LoadNumber(bytes, m_Value);
  return ok;
}

template <class T, int32_t N>
bool TEsmSubNumber<T, N>::WriteData(CGenFile& file) {
  uint8_t bytes[N];
  StoreNumber(bytes, m_Value);
  const int32_t size = m_RecordSize > 0 ? m_RecordSize : 0;
  const bool ok = file.WriteBlock(bytes, static_cast<size_t>(size < N ? size : N));
  return ok && (size <= N || WriteExtraBytes(file, m_pData, GetDataSize(), N, size));
}

template <class T, int32_t N>
void TEsmSubNumber<T, N>::Copy(const CEsmSubRecord* pOther) {
  const auto* pNumber = dynamic_cast<const TEsmSubNumber<T, N>*>(pOther);
  if (pNumber == nullptr) return CopyFromOtherKind(pOther);
  if (pNumber->GetDataSize() > 0) {
    SetData(pNumber->GetData(), pNumber->GetDataSize());
  } else {
    Destroy();
  }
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
  if (m_RecordSize > 1) {
    const bool ok = ReadWholeBlock(*this, file, m_RecordSize);
    m_Value = ok ? m_pData[0] : 0;
    return ok;
  }
  const int c = file.ReadChar();
  if (c == EOF) {
    m_Value = 0;
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to read character from file!");
    return false;
  }
  m_Value = static_cast<uint8_t>(c);
  return true;
}

bool CEsmSubByte::WriteData(CGenFile& file) {
  if (m_RecordSize <= 0) return true;
  if (!file.WriteChar(m_Value)) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to write character to file!");
    return false;
  }
  return m_RecordSize <= 1 || WriteExtraBytes(file, m_pData, GetDataSize(), 1, m_RecordSize);
}
