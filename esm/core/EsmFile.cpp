#include "esm/core/EsmFile.h"

#include <cerrno>
#include <sys/stat.h>

#include <cstdio>

#include "esm/core/EsmTopicRecord.h"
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
  CGenFile file;
  if (!file.Open(pPath, "rb")) return false;
  m_FileName.Assign(pPath);
  m_FileSize = ::GetFileSize(file.GetStream());
  ReadContent(file);

  CEsmRecord* pTopic = nullptr;
  for (;;) {
    if (file.IsEOF()) break;
    int64_t position = file.Tell();
    if (position < 0) SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to retrieve the current file position!");
    if (position >= m_FileSize) break;

    char typeBytes[4];
    const size_t got = file.Read(typeBytes, 4);
    if (got < 4) {
      SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to read section from file, only %u of %u bytes received!",
                                  static_cast<unsigned>(got), 4u);
      return false;
    }
    const EsmType type = MakeEsmType(typeBytes);
    CEsmRecord* pRecord = AllocNewRecord(type);
    if (pRecord == nullptr) return false;

    if (EsmTypeMatches(type, "DIAL")) {
      pTopic = pRecord;
    } else if (EsmTypeMatches(type, "INFO")) {
      if (auto* pInfo = dynamic_cast<CEsmTopicRecord*>(pRecord)) pInfo->SetTopic(pTopic);
    }

    if (m_Callback != nullptr && m_Records.GetSize() % PROGRESS_STEP == 0) {
      position = file.Tell();
      const float percent =
          m_FileSize > 0 ? static_cast<float>(position) * 100.0f / static_cast<float>(m_FileSize) : 0.0f;
      char text[256];
      std::snprintf(text, sizeof(text), "%4.4s (%ld)", typeBytes, static_cast<long>(m_Records.GetSize()));
      m_Callback(1, text, percent, m_pUserData);
    }

    if (!pRecord->Load(file)) return false;
  }
  return true;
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
  for (CEsmRecord* pRecord : m_Records) {
    pRecord->SetSize(pRecord->CalculateSize());
    if (!pRecord->WriteHeader(file) || !pRecord->Write(file)) return false;
  }
  file.Close();
  return target.Commit();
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
