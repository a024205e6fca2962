#include "esm/core/EsmFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "esm/core/EsmTES3.h"
#include "support/ErrorHandler.h"
#include "support/SafeFile.h"
#include "support/SharedBlock.h"

CEsmFile::~CEsmFile() { Destroy(); }

void CEsmFile::Destroy() {
  for (CEsmRecord* pRecord : m_Records) delete pRecord;
  m_Records.Clear();
  // The records have gone; subrecords that left them keep their own hold on the
  // bytes, which go with the last hold.
  ReleaseSharedBlock(m_pContent);
  m_pContent = nullptr;
}

CEsmRecord* CEsmFile::CreateRecord(EsmType type) {
  const EsmType folded = FoldEsmType(type);
  const CEsmRecordCreate* pRow = g_EsmRecordCreate;
  while (!pRow->Type.IsEnd() && pRow->Type.Folded != folded) ++pRow;
  CEsmRecord* pRecord = pRow->Create();
  pRecord->SetFile(this);
  pRecord->SetType(type);
  return pRecord;
}

CEsmRecord* CEsmFile::AllocNewRecord(EsmType type) {
  CEsmRecord* pRecord = CreateRecord(type);
  const int32_t before = m_Records.GetSize();
  m_Records.Add(pRecord);
  if (m_Records.GetSize() == before) {
    // The list could not take it (already reported).
    delete pRecord;
    return nullptr;
  }
  return pRecord;
}

CEsmRecord* CEsmFile::CreateNewRecord(EsmType type) {
  CEsmRecord* pRecord = AllocNewRecord(type);
  if (pRecord != nullptr) pRecord->CreateNew(this);
  return pRecord;
}

bool CEsmFile::Read(const char* pPath) {
  Destroy();
  m_ReadFailure = CEsmReadFailure();
  CGenFile file;
  if (!file.Open(pPath, "rb")) return false;
  m_FileName.Assign(pPath);
  m_FileSize = ::GetFileSize(file.GetStream());
  ReadContent(file);

  CEsmRecordReader reader(*this, true);
  reader.Attach(file, m_FileSize, m_pContent);
  if (m_Callback != nullptr) reader.SetStartCallback(OnRecordStart, this);
  while (reader.Next() != nullptr) {
  }
  m_ReadFailure = reader.GetFailure();
  return !reader.Failed();
}

// Every PROGRESS_STEP records, just behind the type code of the record about to be
// read.
void CEsmFile::OnRecordStart(const CEsmRecordReader& reader, CEsmRecord* pRecord, void* pUserData) {
  auto* pFile = static_cast<CEsmFile*>(pUserData);
  const int32_t count = pFile->m_Records.GetSize();
  if (count % PROGRESS_STEP != 0) return;
  const int64_t position = reader.GetOffset() + 4;
  const float percent =
      pFile->m_FileSize > 0 ? static_cast<float>(position) * 100.0f / static_cast<float>(pFile->m_FileSize) : 0.0f;
  char typeBytes[4];
  EsmTypeToBytes(pRecord->GetType(), typeBytes);
  char text[256];
  std::snprintf(text, sizeof(text), "%4.4s (%ld)", typeBytes, static_cast<long>(count));
  pFile->m_Callback(1, text, percent, pFile->m_pUserData);
}

// A regular file is read into memory at once and parsed from there; when that is
// not possible the stream is read as it is.
void CEsmFile::ReadContent(CGenFile& file) {
  struct stat info;
  if (fstat(fileno(file.GetStream()), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      info.st_size != m_FileSize) {
    return;
  }
  const size_t size = static_cast<size_t>(info.st_size);
  uint8_t* pContent = AllocateSharedBlock(size);
  if (pContent == nullptr) return;
  if (std::fread(pContent, 1, size, file.GetStream()) != size || std::fseek(file.GetStream(), 0, SEEK_SET) != 0) {
    ReleaseSharedBlock(pContent);
    std::fseek(file.GetStream(), 0, SEEK_SET);
    return;
  }
  m_pContent = pContent;
  file.AttachMemory(pContent, size);
}

bool CEsmFile::Write(const char* pPath) {
  // The target is replaced only once every byte is on disk.
  CSafeFile target;
  if (!target.Open(pPath)) return false;
  CGenFile file;
  file.Attach(target.GetStream());
  UpdateRecordCount();
  for (CEsmRecord* pRecord : m_Records) {
    pRecord->SetSize(pRecord->CalculateSize());
    if (!pRecord->WriteHeader(file) || !pRecord->Write(file)) return false;
  }
  file.Close();
  return target.Commit();
}

// A wrong count read from a file is mended, as a new record or a removed one would
// make it wrong.
bool CEsmFile::UpdateRecordCount() {
  auto* pHeader = m_Records.GetSize() > 0 ? dynamic_cast<CEsmTES3*>(m_Records.GetAt(0)) : nullptr;
  if (pHeader == nullptr) return false;
  const int32_t count = m_Records.GetSize() - 1;
  if (pHeader->GetRecordCount() == count) return false;
  pHeader->SetRecordCount(count);
  return pHeader->GetRecordCount() == count;
}

CEsmRecord* CEsmFile::FindFirst(EsmType type, int32_t& position) const {
  position = -1;
  return FindNext(type, position);
}

CEsmRecord* CEsmFile::FindNext(EsmType type, int32_t& position) const {
  const int32_t count = m_Records.GetSize();
  for (int32_t i = position < -1 ? 0 : position + 1; i < count; ++i) {
    if (m_Records.GetAt(i)->IsType(type)) {
      position = i;
      return m_Records.GetAt(i);
    }
  }
  position = count;
  return nullptr;
}
