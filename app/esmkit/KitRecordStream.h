// The records of a file one by one with the bytes each was read from, for export.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitLoad.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmRecordReader.h"
#include "esm/core/EsmSubBase.h"
#include "esm/core/EsmTopicRecord.h"
#include "support/ErrorHandler.h"
#include "support/GenFile.h"

// The records of a file one by one with the bytes each was read from. A file that
// can be read into memory is read a record at a time from its bytes by the library's
// reader, each record let go once the next is asked for. Any other (a stream) is
// read whole, and its records give their bytes by writing themselves.
class CRecordStream {
 public:
  CRecordStream(CKitContext& context, const std::string& path)
      : m_FileBytes(path), m_Path(path), m_Reader(m_Owner, false) {
    const std::string_view bytes = m_FileBytes.Bytes();
    if (!bytes.empty()) {
      const auto* pBytes = reinterpret_cast<const uint8_t*>(bytes.data());
      m_Memory.AttachMemory(pBytes, bytes.size());
      m_Reader.Attach(m_Memory, static_cast<int64_t>(bytes.size()), pBytes);
      return;
    }
    // The reader measures a file before it reads it: a stream would read as empty.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      m_Error = "'" + path + "' is not a file (a stream cannot be read)";
      return;
    }
    m_Source = LoadKitSource(path, context.Load);
    if (!m_Source->Complete) m_Error = DescribeKitFailure(*m_Source);
  }

  // Why the file could not be read whole; "" while it could.
  const std::string& Error() const { return m_Error; }

  // The next record and its bytes (empty when it must write them itself); null at
  // the end of the file or when a record cannot be read.
  CEsmRecord* Next(std::string_view& bytes) {
    bytes = std::string_view();
    if (!m_Error.empty()) return nullptr;
    if (m_Source != nullptr) {
      const CEsmFile& file = m_Source->File;
      return m_Index < file.GetNumRecords() ? file.GetRecord(m_Index++) : nullptr;
    }
    SystemErrorHandler.ClearErrors();
    CEsmRecord* pRecord = m_Reader.Next();
    SystemErrorHandler.ClearErrors();
    if (pRecord == nullptr && m_Reader.Failed()) {
      CKitSource failed;
      failed.Path = m_Path;
      TakeKitReadFailure(failed.Failure, m_Reader.GetFailure());
      // Stray bytes are named without the reader's report of the short read.
      if (m_Reader.GetFailure().Fault == EsmReadFault::StrayBytes) failed.Failure.Message.clear();
      m_Error = DescribeKitFailure(failed);
      return nullptr;
    }
    bytes = m_Reader.GetSpan();
    return pRecord;
  }

 private:
  CKitFileBytes m_FileBytes;
  std::string m_Path;
  // Makes the records; it lists none of them.
  CEsmFile m_Owner;
  CGenFile m_Memory;
  CEsmRecordReader m_Reader;
  int32_t m_Index = 0;
  std::unique_ptr<CKitSource> m_Source;
  std::string m_Error;
};
