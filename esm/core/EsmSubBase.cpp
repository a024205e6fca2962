#include "esm/core/EsmSubBase.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "support/ErrorHandler.h"
#include "support/MemAlloc.h"
#include "support/SString.h"
#include "support/SharedBlock.h"

bool WriteEsmLong(CGenFile& file, int32_t value) {
  uint8_t bytes[4];
  const uint32_t u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
  return file.WriteBlock(bytes, 4);
}

bool ReadEsmLong(CGenFile& file, int32_t& value) {
  uint8_t bytes[4];
  if (!file.ReadBlock(bytes, 4)) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

CEsmSubRecord::~CEsmSubRecord() { FreeBlock(); }

void CEsmSubRecord::FreeBlock() {
  switch (m_Hold) {
    case EBlockHold::Owned: delete[] m_pData; break;
    case EBlockHold::Pinned: ReleaseSharedBlock(m_pData); break;
    case EBlockHold::Lent: break;
  }
  m_pData = nullptr;
  m_Hold = EBlockHold::Owned;
}

void CEsmSubRecord::HoldBlock() {
  if (m_Hold != EBlockHold::Lent) return;
  if (RetainSharedBlock(m_pData)) {
    m_Hold = EBlockHold::Pinned;
    return;
  }
  // Bytes lent by someone other than a shared block: keep a copy of our own.
  uint8_t* pCopy = nullptr;
  if (m_pData != nullptr && m_RecordSize > 0) {
    pCopy = NewArray<uint8_t>(static_cast<size_t>(m_RecordSize));
    std::memcpy(pCopy, m_pData, static_cast<size_t>(m_RecordSize));
  }
  m_pData = pCopy;
  m_Hold = EBlockHold::Owned;
}

bool CEsmSubRecord::ReadData(CGenFile& file) {
  if (m_RecordSize <= 0) return true;
  // The declared size must be backed by the file before a block of that size exists.
  // A size the file cannot back is not kept: nothing later writes by it.
  if (!file.CheckBytesLeft(m_RecordSize)) {
    m_RecordSize = 0;
    return false;
  }
  // A file read into memory lends its bytes; a stream's are copied.
  if (uint8_t* pBytes = file.Borrow(static_cast<size_t>(m_RecordSize))) {
    m_pData = pBytes;
    m_Hold = EBlockHold::Lent;
    return true;
  }
  m_pData = NewArray<uint8_t>(static_cast<size_t>(m_RecordSize));
  return file.ReadBlock(m_pData, static_cast<size_t>(m_RecordSize));
}

bool CEsmSubRecord::WriteData(CGenFile& file) {
  if (m_pData != nullptr) return m_RecordSize <= 0 || file.WriteBlock(m_pData, static_cast<size_t>(m_RecordSize));
  // A negative size from a file has no bytes behind it; moving back would overwrite
  // what was already written.
  if (m_RecordSize <= 0) return true;
  if (!file.Seek(m_RecordSize, SEEK_CUR)) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to change the current file position!");
    return false;
  }
  return true;
}

bool CEsmSubRecord::WriteHeader(CGenFile& file) {
  char type[4];
  EsmTypeToBytes(m_Type, type);
  const bool typeOk = file.WriteBlock(type, 4);
  const bool sizeOk = WriteEsmLong(file, GetRecordSize());
  return typeOk && sizeOk;
}

void CEsmSubRecord::Destroy() { FreeBlock(); }

void CEsmSubRecord::CopyFromOtherKind(const CEsmSubRecord* pOther) {
  Destroy();
  m_Type = pOther->m_Type;
  // The other kind writes its data, and this one reads it.
  std::string bytes;
  {
    CGenFile out;
    out.AttachOutput(bytes);
    const_cast<CEsmSubRecord*>(pOther)->WriteData(out);
  }
  m_RecordSize = static_cast<int32_t>(bytes.size());
  CGenFile in;
  in.AttachMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  Read(in);
  // A block read from memory may point into it: the subrecord keeps a copy.
  HoldBlock();
}

bool CEsmSubRecord::WriteTo(std::string& bytes) {
  CGenFile out;
  out.AttachOutput(bytes);
  return Write(out);
}

void CEsmSubRecord::Copy(const CEsmSubRecord* pOther) {
  Destroy();
  m_Type = pOther->m_Type;
  m_RecordSize = pOther->GetRecordSize();
  // A kind that keeps its value in a field of its own has no block to duplicate.
  if (pOther->m_pData == nullptr && m_RecordSize > 0 && typeid(*pOther) != typeid(*this)) {
    CopyFromOtherKind(pOther);
    return;
  }
  if (pOther->m_pData != nullptr && m_RecordSize > 0) {
    m_pData = NewArray<uint8_t>(static_cast<size_t>(m_RecordSize));
    std::memcpy(m_pData, pOther->m_pData, static_cast<size_t>(m_RecordSize));
  }
}

void CEsmSubRecord::SetData(const uint8_t* pData, int32_t size) {
  // The new bytes may be this subrecord's own: copy them before the block goes.
  uint8_t* pCopy = nullptr;
  if (pData != nullptr && size > 0) {
    pCopy = NewArray<uint8_t>(static_cast<size_t>(size));
    std::memcpy(pCopy, pData, static_cast<size_t>(size));
  }
  Destroy();
  m_pData = pCopy;
  m_RecordSize = pCopy != nullptr ? size : 0;
}

void CEsmSubRecord::AllocateData(int32_t size) {
  Destroy();
  m_RecordSize = size;
  if (size <= 0) return;
  m_pData = NewArray<uint8_t>(static_cast<size_t>(size));
  std::memset(m_pData, 0, static_cast<size_t>(size));
}

void CEsmSubRecord::CreateNew() { Destroy(); }

bool CEsmSubRecord::Find(const CEsmFindData& data) {
  if (m_pData == nullptr || GetRecordSize() < data.Length) return false;
  return FindBytes(m_pData, data.pData, GetRecordSize(), data.Length, 0) >= 0;
}

int32_t CEsmSubRecord::GetRecordSize() const { return m_RecordSize; }

bool CEsmSubRecord::IsUsed(const char*) { return false; }

bool CEsmSubRecord::Read(CGenFile& file) {
  Destroy();
  return ReadData(file);
}

bool CEsmSubRecord::Write(CGenFile& file) {
  const bool headerOk = WriteHeader(file);
  const bool dataOk = WriteData(file);
  return headerOk && dataOk;
}

int32_t CEsmSubRecord::GetWriteSize() const {
  const int32_t size = GetRecordSize();
  return ESM_SUBRECORD_HEADER_SIZE + (size > 0 ? size : 0);
}

EsmSubKind CEsmSubRecord::GetSubKind() const {
  return typeid(*this) == typeid(CEsmSubRecord) ? EsmSubKind::Raw : EsmSubKind::Block;
}
