// The records of a file one by one with the bytes each was read from, for export.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

// The records of a file one by one with the bytes each was read from. A file is read
// through a window that holds the next record whole and moves on as the records are
// asked for, each read from its bytes by the library's reader and let go once the
// next is asked for: a master is not read into fresh memory of its size, which costs
// more to fault in than the export takes to write it. Any other source (a stream) is
// read whole, and its records give their bytes by writing themselves.
class CRecordStream {
 public:
  CRecordStream(CKitContext& context, const std::string& path) : m_Path(path), m_Reader(m_Owner, false) {
    m_Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (m_Fd >= 0 && fstat(m_Fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      m_FileSize = static_cast<uint64_t>(info.st_size);
      return;
    }
    Close();
    // The reader measures a file before it reads it: a stream would read as empty.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      m_Error = "'" + path + "' is not a file (a stream cannot be read)";
      return;
    }
    m_Source = LoadKitSource(path, context.Load);
    if (!m_Source->Complete) m_Error = DescribeKitFailure(*m_Source);
  }
  ~CRecordStream() { Close(); }
  CRecordStream(const CRecordStream&) = delete;
  CRecordStream& operator=(const CRecordStream&) = delete;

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
    // The record given last lets go of the window's bytes before they move.
    m_Reader.Release();
    Fill();
    const size_t held = m_Held - m_At;
    const uint8_t* const pAt = m_pWindow.get() + m_At;
    m_Memory.AttachMemory(pAt, held);
    m_Reader.Attach(m_Memory, static_cast<int64_t>(held), pAt, static_cast<int64_t>(m_Start + m_At));
    SystemErrorHandler.ClearErrors();
    CEsmRecord* pRecord = m_Reader.Next();
    SystemErrorHandler.ClearErrors();
    if (pRecord == nullptr && m_Reader.Failed()) {
      CKitSource failed;
      failed.Path = m_Path;
      TakeKitReadFailure(failed.Failure, m_Reader.GetFailure());
      // Stray bytes are named without the reader's report of the short read.
      if (m_Reader.GetFailure().Fault == EsmReadFault::StrayBytes) failed.Failure.Message.clear();
      m_Error = m_ReadError != 0 ? ReadFailure() : DescribeKitFailure(failed);
      return nullptr;
    }
    if (pRecord == nullptr) {
      // The end of what could be read is no end when reading failed.
      if (m_ReadError != 0) m_Error = ReadFailure();
      return nullptr;
    }
    bytes = m_Reader.GetSpan();
    m_At += bytes.size();
    // The topic stays for the responses after it, beyond the window's next move.
    if (pRecord->IsType(EsmTypes::DIAL)) {
      for (CEsmSubRecord* pSub : pRecord->GetSubRecords()) pSub->HoldBlock();
    }
    return pRecord;
  }

 private:
  // The bytes read at a time, at least.
  static constexpr size_t WINDOW_STEP = size_t{4} << 20;

  // Makes the window hold the next record whole, or the rest of the file.
  void Fill() {
    for (;;) {
      const size_t held = m_Held - m_At;
      const int64_t length =
          MeasureEsmRecord(std::string_view(reinterpret_cast<const char*>(m_pWindow.get()) + m_At, held));
      if (m_Ended || (length >= 0 && static_cast<uint64_t>(length) <= held)) return;
      // What is held moves to the front, and the window widens to the record (never
      // past the file's end) before more is read.
      if (m_At > 0) {
        std::memmove(m_pWindow.get(), m_pWindow.get() + m_At, held);
        m_Start += m_At;
        m_Held = held;
        m_At = 0;
      }
      const uint64_t left = m_FileSize - m_Start;
      const uint64_t wanted = std::min<uint64_t>(std::max<uint64_t>(length > 0 ? length : 0, held + WINDOW_STEP), left);
      if (wanted > m_Capacity) {
        const auto capacity = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(wanted, 2 * m_Capacity), left));
        std::unique_ptr<uint8_t[]> pWider(new uint8_t[capacity]);
        if (held > 0) std::memcpy(pWider.get(), m_pWindow.get(), held);
        m_pWindow = std::move(pWider);
        m_Capacity = capacity;
      }
      // A file that shrinks meanwhile gives what it still has; one that grows, what
      // it had.
      const size_t room = static_cast<size_t>(std::min<uint64_t>(m_Capacity, left)) - m_Held;
      const ssize_t got = room == 0 ? 0 : read(m_Fd, m_pWindow.get() + m_Held, room);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) m_ReadError = errno;
      if (got <= 0 || m_Start + m_Held + static_cast<size_t>(got) >= m_FileSize) m_Ended = true;
      if (got > 0) m_Held += static_cast<size_t>(got);
    }
  }

  void Close() {
    if (m_Fd >= 0) close(m_Fd);
    m_Fd = -1;
  }
  std::string ReadFailure() const { return "cannot read '" + m_Path + "': " + std::strerror(m_ReadError); }

  std::string m_Path;
  // Reading a file: its bytes from m_Start in the file, m_Held of them held, the
  // next record at m_At.
  int m_Fd = -1;
  uint64_t m_FileSize = 0;
  std::unique_ptr<uint8_t[]> m_pWindow;
  size_t m_Capacity = 0;
  uint64_t m_Start = 0;
  size_t m_Held = 0;
  size_t m_At = 0;
  bool m_Ended = false;
  int m_ReadError = 0;
  // Makes the records; it lists none of them.
  CEsmFile m_Owner;
  CGenFile m_Memory;
  CEsmRecordReader m_Reader;
  int32_t m_Index = 0;
  std::unique_ptr<CKitSource> m_Source;
  std::string m_Error;
};
