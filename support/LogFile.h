// The global log. Lines are written only while the log's file is open; each line is
// stamped with the local time and the processor time used.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

using LogLineCallback = void (*)(const char* pFormat, va_list args);

class CLogFile {
 public:
  CLogFile() = default;
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;
  virtual ~CLogFile();

  // Opens (truncates) the log file at the path. The tool itself never calls this.
  bool Open(const char* pPath);
  // Writes the closing lines and closes the file.
  void Close();
  bool IsOpen() const { return m_pFile != nullptr; }

  bool Printf(const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
  bool PrintfV(const char* pFormat, va_list args);
  void PrintMemoryStatus();

  int32_t GetTabs() const { return m_Tabs; }
  void SetTabs(int32_t tabs) { m_Tabs = tabs; }
  void SetCallback(LogLineCallback callback) { m_Callback = callback; }

 private:
  FILE* m_pFile = nullptr;
  int32_t m_Tabs = 0;
  LogLineCallback m_Callback = nullptr;
};

extern CLogFile SystemLog;

bool LogPrintf(const char* pFormat, ...) __attribute__((format(printf, 1, 2)));
// Writes the line to the log (when open) and echoes it to `stream` (when given).
bool LogAndEcho(CLogFile& log, FILE* pStream, const char* pFormat, ...) __attribute__((format(printf, 3, 4)));

// The memory figures of the host: used, free and total bytes. False when they
// cannot be had.
bool GetMemoryStatus(uint64_t& used, uint64_t& available, uint64_t& total);
