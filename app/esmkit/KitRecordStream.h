// The records of a file one by one with the bytes each was read from, for export,
// and what the JSON form makes of a subrecord of each class.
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
#include "esm/core/EsmSubBase.h"
#include "esm/core/EsmTopicRecord.h"
#include "support/ErrorHandler.h"
#include "support/GenFile.h"

// What the JSON makes of a subrecord of a class.
enum class ESubForm : uint8_t { Block, Name, Raw, Long, Short, Byte, Float, Pair, Data };
ESubForm FormOfClass(const CEsmSubRecord* pSub);

// The records of a file one by one with the bytes each was read from. A file that
// can be read into memory is read a record at a time from its bytes, as CEsmFile::Read reads
// it, and each record is let go once the next is asked for (the last topic stays,
// for the responses after it). Any other (a stream) is read whole, and its records
// give their bytes by writing themselves.
class CRecordStream {
 public:
  CRecordStream(CKitContext& context, const std::string& path) : m_FileBytes(path), m_Path(path) {
    m_Bytes = m_FileBytes.Bytes();
    if (!m_Bytes.empty()) return;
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
    if (m_Record != nullptr && EsmTypeMatches(m_Record->GetType(), "DIAL")) m_Topic = std::move(m_Record);
    m_Record.reset();
    if (m_At >= m_Bytes.size()) return nullptr;
    const auto* pAt = reinterpret_cast<const uint8_t*>(m_Bytes.data()) + m_At;
    if (m_Bytes.size() - m_At < 4) {
      m_Error = "'" + m_Path + "': stray bytes at byte " + std::to_string(m_At) + " could not be read";
      return nullptr;
    }
    const EsmType type = LoadU32(pAt);
    m_Record.reset(m_Owner.CreateRecord(type));
    if (auto* pInfo = dynamic_cast<CEsmTopicRecord*>(m_Record.get());
        pInfo != nullptr && EsmTypeMatches(type, "INFO")) {
      pInfo->SetTopic(m_Topic.get());
    }
    // The subrecords keep their blocks in the file's bytes, which outlive them.
    CGenFile memory;
    memory.AttachMemory(pAt + 4, m_Bytes.size() - m_At - 4);
    SystemErrorHandler.ClearErrors();
    if (!m_Record->Load(memory)) {
      const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
      m_Error = "'" + m_Path + "': record " + std::to_string(m_Index) + " (" + KitTypeText(type) + ") at byte " +
                std::to_string(m_At) + " could not be read";
      if (pIncident != nullptr && pIncident->pMessage != nullptr) m_Error += std::string(": ") + pIncident->pMessage;
      SystemErrorHandler.ClearErrors();
      return nullptr;
    }
    // A record whose subrecords ran past its stated end was read beyond it, as the
    // file's reader reads it.
    const size_t span = 4 + static_cast<size_t>(memory.Tell());
    bytes = m_Bytes.substr(m_At, span);
    m_At += span;
    ++m_Index;
    return m_Record.get();
  }

 private:
  CKitFileBytes m_FileBytes;
  std::string m_Path;
  std::string_view m_Bytes;
  size_t m_At = 0;
  int32_t m_Index = 0;
  // Creates the records; it lists none of them.
  CEsmFile m_Owner;
  std::unique_ptr<CEsmRecord> m_Record;
  std::unique_ptr<CEsmRecord> m_Topic;
  std::unique_ptr<CKitSource> m_Source;
  std::string m_Error;
};
