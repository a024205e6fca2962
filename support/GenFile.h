// File access: opening streams with their log line and failure report, measuring a
// file, and CGenFile, the handle every record and subrecord reads and writes through.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Opens `path` with fopen's `mode`; logs the open, or reports the failure and
// returns null.
FILE* OpenFile(const char* pPath, const char* pMode);
// The size of the file behind the stream, leaving its position unchanged; 0 when any
// step fails (the step is reported).
int32_t GetFileSize(FILE* pFile);

// A buffered file handle. Reads go through a large buffer of its own and the handle
// keeps its own position, so a value read or a position query costs no system call.
class CGenFile {
 public:
  static constexpr size_t BUFFER_SIZE = 256 * 1024;

  CGenFile() = default;
  CGenFile(const CGenFile&) = delete;
  CGenFile& operator=(const CGenFile&) = delete;
  virtual ~CGenFile();
  virtual void Destroy() { Close(); }
  virtual void Close();
  virtual bool Open(const char* pPath, const char* pMode);

  // Uses a stream opened elsewhere; a borrowed stream is not closed by Close().
  void Attach(FILE* pFile);
  // Reads from bytes in memory (a whole file read at once, for one) instead of a
  // stream; the handle does not own them. Writing is not possible then. Raw and
  // data subrecords read this way keep their blocks in those bytes (CEsmFile reads
  // into a shared block that stays while any subrecord holds it).
  void AttachMemory(const uint8_t* pData, size_t size);
  // Writes into a string instead of a stream, from its end on: a write at the end
  // appends, one after a Seek back overwrites. Reading is not possible then. The
  // handle does not own the string.
  void AttachOutput(std::string& bytes);

  bool IsOpen() const { return m_pFile != nullptr || m_pMemory != nullptr || m_pOutput != nullptr; }
  // The stream itself, for position queries, single-character reads and writes and
  // the end-of-file indicator. It is first put where the handle stands (bytes read
  // ahead into the buffer are dropped, the end-of-file indicator set when the handle
  // has met the end), and the handle takes its position and indicator back from the
  // stream at its next operation, so the two never disagree. Null without a stream.
  FILE* GetStream();

  // Reads up to n bytes and returns how many arrived; a short read sets the
  // end-of-file indicator.
  size_t Read(void* pBuffer, size_t n);
  // Reads exactly n bytes, or reports "Failed to read section from file..." and
  // returns false.
  bool ReadBlock(void* pBuffer, size_t n);
  // One byte, or EOF.
  int ReadChar();
  // Writes n bytes and returns how many were written.
  size_t Write(const void* pBuffer, size_t n);
  bool WriteBlock(const void* pBuffer, size_t n);
  bool WriteChar(int c);

  // The current position, -1 without a stream.
  int64_t Tell() {
    SyncFromStream();
    return IsOpen() ? m_Position : -1;
  }
  // Moves to an absolute position (SEEK_SET) or by an offset (SEEK_CUR); false on
  // failure.
  bool Seek(int64_t offset, int origin = SEEK_SET);
  bool IsEOF() {
    SyncFromStream();
    return m_EOF;
  }
  // Bytes between the position and the end of the file as measured at open.
  int64_t GetBytesLeft() {
    SyncFromStream();
    return m_Size > m_Position ? m_Size - m_Position : 0;
  }
  // True when n more bytes can be read. Otherwise the remaining bytes are consumed,
  // the short read is reported as ReadBlock reports it and the result is false, so
  // no caller sizes a block by a number the file cannot back.
  bool CheckBytesLeft(int64_t n);

  // Reading from memory: the next n bytes in place, and the position moves past
  // them. Null when reading a stream or when fewer bytes are left.
  uint8_t* Borrow(size_t n);

  int32_t GetCounter() const { return m_Counter; }

 private:
  // After the stream was handed out: position, size and end-of-file indicator come
  // back from the stream, which the caller may have moved, read or written.
  void SyncFromStream() {
    if (m_StreamLent) TakeStreamState();
  }
  void TakeStreamState();
  void DropReadBuffer();
  bool FillBuffer();

  FILE* m_pFile = nullptr;
  bool m_Borrowed = false;
  int32_t m_Counter = 0;

  unsigned char* m_pBuffer = nullptr;
  size_t m_BufferPos = 0;  // next byte to hand out
  size_t m_BufferEnd = 0;  // bytes valid in the buffer
  int64_t m_Position = 0;  // logical position of the handle
  int64_t m_Size = 0;      // file size measured at open
  bool m_EOF = false;
  uint8_t* m_pMemory = nullptr;      // the bytes read instead of a stream
  std::string* m_pOutput = nullptr;  // the string written instead of a stream
  bool m_Writing = false;            // the stream's last operation was a write
  bool m_StreamLent = false;         // the stream was handed out since the last sync
};
