/*
 * Writes each log line through PrintfV: time stamp, tabs, the caller's text, then a newline.
 * Printf, LogPrintf and LogAndEcho wrap their arguments in a va_list for it. While the log is
 * closed PrintfV returns false, which LogPrintf passes on, whereas LogAndEcho skips the log and
 * can still succeed on its stream alone.
 */
#include "support/LogFile.h"

#include <sys/sysinfo.h>

#include <cstdarg>
#include <ctime>

CLogFile SystemLog;

CLogFile::~CLogFile() { Close(); }

bool CLogFile::Open(const char* pPath) {
  Close();
  if (pPath == nullptr || *pPath == '\0') return false;
  m_pFile = std::fopen(pPath, "w");
  return m_pFile != nullptr;
}

void CLogFile::Close() {
  // The null check lets the destructor follow an explicit Close without effect. The closing lines
  // must come before fclose, since PrintfV writes only while the file is open.
  if (m_pFile == nullptr) return;
  Printf("Closing Log File...");
  PrintMemoryStatus();
  std::fclose(m_pFile);
  m_pFile = nullptr;
  m_Tabs = 0;
}

bool CLogFile::PrintfV(const char* pFormat, va_list args) {
  if (m_pFile == nullptr) return false;
  std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) == nullptr) return false;
  char timeText[16];
  std::strftime(timeText, sizeof(timeText), "%H:%M:%S", &local);
  bool ok = std::fprintf(m_pFile, "%s (%ld) - ", timeText, static_cast<long>(std::clock())) >= 0;
  for (int32_t i = 0; ok && i < m_Tabs; ++i) ok = std::fputc('\t', m_pFile) != EOF;
  if (!ok) return false;
  // vfprintf uses up args, so the callback gets a copy taken beforehand. It receives the bare
  // format and arguments, without stamp or tabs.
  if (m_Callback != nullptr) {
    va_list copy;
    va_copy(copy, args);
    ok = std::vfprintf(m_pFile, pFormat, args) >= 0;
    m_Callback(pFormat, copy);
    va_end(copy);
  } else {
    ok = std::vfprintf(m_pFile, pFormat, args) >= 0;
  }
  ok = (std::fputc('\n', m_pFile) != EOF) && ok;
  // Flushing after each line keeps the lines already written if the process crashes.
  return (std::fflush(m_pFile) == 0) && ok;
}

bool CLogFile::Printf(const char* pFormat, ...) {
  va_list args;
  va_start(args, pFormat);
  bool ok = PrintfV(pFormat, args);
  va_end(args);
  return ok;
}

bool GetMemoryStatus(uint64_t& used, uint64_t& available, uint64_t& total) {
  struct sysinfo info;
  if (sysinfo(&info) != 0) return false;
  total = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  // freeram leaves out memory held by the page cache, so the used figure includes that cache.
  available = static_cast<uint64_t>(info.freeram) * info.mem_unit;
  used = total - available;
  return true;
}

void CLogFile::PrintMemoryStatus() {
  uint64_t used, available, total;
  if (GetMemoryStatus(used, available, total)) {
    Printf("Used/Free/Total Memory: %lu/%lu/%lu bytes", static_cast<unsigned long>(used),
           static_cast<unsigned long>(available), static_cast<unsigned long>(total));
  } else {
    Printf("Error attempting to retrieve memory usage!");
  }
  Printf("Heap Status: %s", "Status Not Defined in Current System");
}

bool LogPrintf(const char* pFormat, ...) {
  va_list args;
  va_start(args, pFormat);
  bool ok = SystemLog.PrintfV(pFormat, args);
  va_end(args);
  return ok;
}

bool LogAndEcho(CLogFile& log, FILE* pStream, const char* pFormat, ...) {
  va_list args;
  if (log.IsOpen()) {
    va_start(args, pFormat);
    bool ok = log.PrintfV(pFormat, args);
    va_end(args);
    if (!ok) return false;
  }
  if (pStream == nullptr) return true;
  bool ok = true;
  for (int32_t i = 0; ok && i < log.GetTabs(); ++i) ok = std::fputc('\t', pStream) != EOF;
  // The list is started afresh because the log's pass used it up. The echoed line has the tabs but
  // no stamp.
  va_start(args, pFormat);
  ok = (std::vfprintf(pStream, pFormat, args) >= 0) && ok;
  va_end(args);
  ok = (std::fputc('\n', pStream) != EOF) && ok;
  return (std::fflush(pStream) == 0) && ok;
}
