/*
 * Reads and writes bytes through one position, whether they lie in a stdio stream, a block of
 * memory or a growing string. Opening or attaching a source closes the previous one, so one is
 * active at a time. Stream reads go through a read-ahead buffer while m_Position counts what the
 * caller has consumed, so the stream itself may stand further on; writes go straight to the stream
 * once DropReadBuffer has brought it back. GetStream lends the stream out, and TakeStreamState
 * picks up the position and end state it was left with.
 */
#include "support/GenFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "support/ErrorHandler.h"
#include "support/LogFile.h"
#include "support/MemAlloc.h"

namespace {
const char* ModeWord(const char* pMode) {
  switch (pMode != nullptr ? pMode[0] : '\0') {
    case 'a': return "read/write";
    case 'r': return "reading";
    case 'w': return "writing";
    default: return "unknown";
  }
}

void ReportShortRead(size_t received, size_t wanted) {
  SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to read section from file, only %u of %u bytes received!",
                              static_cast<unsigned>(received), static_cast<unsigned>(wanted));
}
}  // namespace

FILE* OpenFile(const char* pPath, const char* pMode) {
  const char* pPathText = pPath != nullptr ? pPath : "";
  if (pPath == nullptr || *pPath == '\0' || pMode == nullptr || *pMode == '\0') {
    SystemErrorHandler.AddError(ERR_SYSTEM, EINVAL, "Failed to open the file '%s' (mode was '%s')!", pPathText,
                                ModeWord(pMode));
    return nullptr;
  }
  FILE* pFile = std::fopen(pPath, pMode);
  if (pFile == nullptr) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to open the file '%s' (mode was '%s')!", pPath,
                                ModeWord(pMode));
    return nullptr;
  }
  LogPrintf("Opened file '%s' in mode '%s'...", pPath, ModeWord(pMode));
  return pFile;
}

// Measures by moving to the end and back, so on success the caller's position is unchanged. 0
// stands for an empty file as well as for a null stream or a failure.
int32_t GetFileSize(FILE* pFile) {
  if (pFile == nullptr) return 0;
  const long position = std::ftell(pFile);
  if (position < 0) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Could not retrieve current position in file!");
    return 0;
  }
  if (std::fseek(pFile, 0, SEEK_END) != 0) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Could not move file position to end of file!");
    return 0;
  }
  const long size = std::ftell(pFile);
  if (size < 0) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Could not retrieve current position in file!");
    std::fseek(pFile, position, SEEK_SET);
    return 0;
  }
  if (std::fseek(pFile, position, SEEK_SET) != 0) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Could not move file position to previous location!");
    return 0;
  }
  return static_cast<int32_t>(size);
}

CGenFile::~CGenFile() {
  Close();
  delete[] m_pBuffer;
}

// A borrowed stream is let go without fclose, as its owner closes it. The read buffer stays
// allocated for the next source until the destructor frees it.
void CGenFile::Close() {
  if (m_pFile != nullptr && !m_Borrowed) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_pMemory = nullptr;
  m_pOutput = nullptr;
  m_Borrowed = false;
  m_BufferPos = m_BufferEnd = 0;
  m_Position = m_Size = 0;
  m_EOF = false;
  m_Writing = false;
  m_StreamLent = false;
}

bool CGenFile::Open(const char* pPath, const char* pMode) {
  Close();
  m_Counter = 0;
  m_pFile = OpenFile(pPath, pMode);
  if (m_pFile == nullptr) return false;
  struct stat info;
  m_Size = fstat(fileno(m_pFile), &info) == 0 ? info.st_size : 0;
  // Appending starts at the end: a 100-byte file begins with m_Position 100. pMode is not null
  // here, as OpenFile refuses that.
  if (pMode[0] == 'a') m_Position = m_Size;
  return true;
}

void CGenFile::Attach(FILE* pFile) {
  Close();
  m_pFile = pFile;
  m_Borrowed = true;
  if (pFile == nullptr) return;
  const long position = std::ftell(pFile);
  m_Position = position > 0 ? position : 0;
  struct stat info;
  const int descriptor = fileno(pFile);
  if (descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
    m_Size = info.st_size;
  } else if (std::fseek(pFile, 0, SEEK_END) == 0) {
    // A stream without a regular file behind it (memory, for one) measures itself.
    const long end = std::ftell(pFile);
    m_Size = end > 0 ? end : 0;
    std::fseek(pFile, m_Position, SEEK_SET);
  }
}

// The bytes are not copied, so they must outlive the attachment. Write returns 0 on such a source.
void CGenFile::AttachMemory(const uint8_t* pData, size_t size) {
  Close();
  m_pMemory = const_cast<uint8_t*>(pData);
  m_Size = pData != nullptr ? static_cast<int64_t>(size) : 0;
}

// Writing continues after what the string already holds. The caller's own string is changed, so it
// must outlive the attachment.
void CGenFile::AttachOutput(std::string& bytes) {
  Close();
  m_pOutput = &bytes;
  m_Position = m_Size = static_cast<int64_t>(bytes.size());
}

FILE* CGenFile::GetStream() {
  if (m_pFile == nullptr) return nullptr;
  SyncFromStream();
  // With 300 bytes read ahead and 10 consumed, the stream stands 290 bytes past m_Position, where
  // the borrower expects it. While writing, nothing is read ahead.
  if (!m_Writing && m_BufferEnd > 0) {
    // The stream stands at the end of the bytes read ahead.
    std::fseek(m_pFile, static_cast<long>(m_Position), SEEK_SET);
    m_BufferPos = m_BufferEnd = 0;
  }
  if (m_EOF && !m_Writing) {
    // A read at the end sets the stream's own indicator; a byte that is there after
    // all (the file grew) goes back.
    const int c = std::fgetc(m_pFile);
    if (c != EOF) std::ungetc(c, m_pFile);
  }
  m_StreamLent = true;
  return m_pFile;
}

void CGenFile::TakeStreamState() {
  m_StreamLent = false;
  m_BufferPos = m_BufferEnd = 0;
  const long position = std::ftell(m_pFile);
  if (position >= 0) m_Position = position;
  if (m_Position > m_Size) m_Size = m_Position;
  // feof has to be asked before the fseek below, which clears the indicator.
  m_EOF = std::feof(m_pFile) != 0;
  // Whatever the caller did last, a positioning call lets the next read or write
  // follow it.
  std::fseek(m_pFile, static_cast<long>(m_Position), SEEK_SET);
  m_Writing = false;
}

// Hands out the next n bytes of a memory source in place, without a copy, and steps over them.
// Other sources, or fewer than n bytes left, give null and leave the position alone.
uint8_t* CGenFile::Borrow(size_t n) {
  if (m_pMemory == nullptr || static_cast<int64_t>(n) > GetBytesLeft()) return nullptr;
  uint8_t* pBytes = m_pMemory + m_Position;
  m_Position += static_cast<int64_t>(n);
  return pBytes;
}

void CGenFile::DropReadBuffer() {
  if (m_Writing) return;
  // The stream stands at the end of the buffered bytes; put it back at our position
  // (which is also the positioning a stream needs between reading and writing).
  std::fseek(m_pFile, static_cast<long>(m_Position), SEEK_SET);
  m_BufferPos = m_BufferEnd = 0;
  m_Writing = true;
}

// Overwrites the buffer, so it may be called only when all of it is consumed. m_Position does not
// move, as no byte has been handed out yet.
bool CGenFile::FillBuffer() {
  if (m_pBuffer == nullptr) m_pBuffer = NewArray<unsigned char>(BUFFER_SIZE);
  m_BufferPos = 0;
  m_BufferEnd = std::fread(m_pBuffer, 1, BUFFER_SIZE, m_pFile);
  return m_BufferEnd > 0;
}

size_t CGenFile::Read(void* pBuffer, size_t n) {
  if (m_pMemory != nullptr) {
    const size_t left = static_cast<size_t>(GetBytesLeft());
    const size_t done = n < left ? n : left;
    if (done > 0) std::memcpy(pBuffer, m_pMemory + m_Position, done);
    m_Position += static_cast<int64_t>(done);
    // As with stdio, the end is noted only when more was asked than there was: with 10 bytes left,
    // a Read of 10 leaves m_EOF alone, while a Read of 16 returns 10 and sets it.
    if (done < n) m_EOF = true;
    return done;
  }
  if (m_pFile == nullptr) {
    m_EOF = true;
    return 0;
  }
  SyncFromStream();
  if (m_Writing) {
    // A stream needs a positioning call between writing and reading.
    std::fseek(m_pFile, static_cast<long>(m_Position), SEEK_SET);
    m_Writing = false;
  }
  unsigned char* pOut = static_cast<unsigned char*>(pBuffer);
  size_t done = 0;
  while (done < n) {
    if (m_BufferPos == m_BufferEnd) {
      // Large reads bypass the buffer.
      if (n - done >= BUFFER_SIZE) {
        m_BufferPos = m_BufferEnd = 0;  // the buffer no longer lies before the position
        const size_t got = std::fread(pOut + done, 1, n - done, m_pFile);
        done += got;
        m_Position += static_cast<int64_t>(got);
        break;
      }
      if (!FillBuffer()) break;
    }
    size_t chunk = m_BufferEnd - m_BufferPos;
    if (chunk > n - done) chunk = n - done;
    std::memcpy(pOut + done, m_pBuffer + m_BufferPos, chunk);
    m_BufferPos += chunk;
    done += chunk;
    m_Position += static_cast<int64_t>(chunk);
  }
  if (done < n) m_EOF = true;
  return done;
}

bool CGenFile::ReadBlock(void* pBuffer, size_t n) {
  const size_t got = Read(pBuffer, n);
  if (got == n) return true;
  ReportShortRead(got, n);
  return false;
}

int CGenFile::ReadChar() {
  if (m_pMemory != nullptr) {
    if (m_Position < m_Size) return m_pMemory[m_Position++];
    m_EOF = true;
    return EOF;
  }
  // Shortcut for a byte already buffered. It skips the stream handling in Read, so it must not run
  // while the stream is lent; after a write the buffer is empty, and Read does the repositioning.
  if (m_BufferPos < m_BufferEnd && !m_StreamLent) {
    ++m_Position;
    return m_pBuffer[m_BufferPos++];
  }
  unsigned char c;
  return Read(&c, 1) == 1 ? c : EOF;
}

// Tests ahead of a read that n bytes remain. With 5 left and 8 asked it reports 5 of 8 and moves
// to the end, much as a failed ReadBlock would.
bool CGenFile::CheckBytesLeft(int64_t n) {
  const int64_t left = GetBytesLeft();
  if (n <= left) return true;
  Seek(m_Size);
  // Set after Seek, which clears the flag.
  m_EOF = true;
  ReportShortRead(static_cast<size_t>(left), static_cast<size_t>(static_cast<uint32_t>(n)));
  return false;
}

size_t CGenFile::Write(const void* pBuffer, size_t n) {
  if (m_pOutput != nullptr) {
    // Writing nothing must not enlarge the string when the position lies past its end.
    if (n == 0) return 0;
    const auto at = static_cast<size_t>(m_Position);
    // Overwrites in place and grows as needed: at position 4 of an 8-byte string, 10 bytes replace
    // the last 4 and bring the size to 14. If Seek went past the end, resize fills the gap with
    // zeros.
    if (at + n > m_pOutput->size()) m_pOutput->resize(at + n);
    std::memcpy(m_pOutput->data() + at, pBuffer, n);
    m_Position += static_cast<int64_t>(n);
    if (m_Position > m_Size) m_Size = m_Position;
    return n;
  }
  if (m_pFile == nullptr) return 0;
  SyncFromStream();
  DropReadBuffer();
  const size_t written = std::fwrite(pBuffer, 1, n, m_pFile);
  m_Position += static_cast<int64_t>(written);
  if (m_Position > m_Size) m_Size = m_Position;
  return written;
}

bool CGenFile::WriteBlock(const void* pBuffer, size_t n) {
  const size_t written = Write(pBuffer, n);
  if (written == n) return true;
  SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to write section to file, only %u of %u bytes output!",
                              static_cast<unsigned>(written), static_cast<unsigned>(n));
  return false;
}

bool CGenFile::WriteChar(int c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return Write(&byte, 1) == 1;
}

bool CGenFile::Seek(int64_t offset, int origin) {
  if (!IsOpen()) return false;
  SyncFromStream();
  const int64_t target = origin == SEEK_CUR ? m_Position + offset : offset;
  if (target < 0) return false;
  if (m_pMemory != nullptr || m_pOutput != nullptr) {
    m_Position = target;
    m_EOF = false;
    return true;
  }
  // Within the buffered bytes a move costs nothing.
  const int64_t bufferStart = m_Position - static_cast<int64_t>(m_BufferPos);
  // With m_Position 250, m_BufferPos 50 and m_BufferEnd 300 the buffer covers 200 to 500, so a
  // move to 220 just sets m_BufferPos to 20. A target of 500 is allowed too: the buffer then
  // counts as used up, and the stream already stands there for the next fill.
  if (m_BufferEnd > 0 && target >= bufferStart && target <= bufferStart + static_cast<int64_t>(m_BufferEnd)) {
    m_BufferPos = static_cast<size_t>(target - bufferStart);
    m_Position = target;
    m_EOF = false;
    return true;
  }
  m_BufferPos = m_BufferEnd = 0;
  if (std::fseek(m_pFile, static_cast<long>(target), SEEK_SET) != 0) return false;
  m_Position = target;
  m_EOF = false;
  return true;
}
