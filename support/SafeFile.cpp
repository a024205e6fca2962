#include "support/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "support/ErrorHandler.h"
#include "support/LogFile.h"

bool CSafeFile::Open(const char* pPath) {
  Abandon();
  if (pPath == nullptr || *pPath == '\0') {
    SystemErrorHandler.AddError(ERR_SYSTEM, EINVAL, "Failed to open the file '%s' (mode was '%s')!", "", "writing");
    return false;
  }
  static std::atomic<unsigned> s_Counter{0};
  m_Target = pPath;
  m_Stream = false;
  struct stat target;
  if (stat(pPath, &target) == 0 && !S_ISREG(target.st_mode)) {
    // Nothing to replace: a folder is refused, anything else written to as it is.
    const int descriptor = S_ISDIR(target.st_mode) ? -1 : open(pPath, O_WRONLY | O_CLOEXEC);
    m_pStream = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
    if (m_pStream == nullptr) {
      SystemErrorHandler.AddError(ERR_SYSTEM, descriptor < 0 && S_ISDIR(target.st_mode) ? EISDIR : errno,
                                  "Failed to open the file '%s' (mode was '%s')!", pPath, "writing");
      if (descriptor >= 0) close(descriptor);
      return false;
    }
    m_Stream = true;
    return true;
  }
  // Through a link, the file it names is replaced, not the link.
  struct stat link;
  if (lstat(pPath, &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* pReal = realpath(pPath, nullptr); pReal != nullptr) {
      m_Target = pReal;
      std::free(pReal);
    }
  }
  // A name no other writer uses: the process and a counter, with a retry for a name
  // left behind by a process that had the same number before.
  int descriptor = -1;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    m_Temporary = m_Target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(s_Counter++);
    descriptor = open(m_Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to open the file '%s' (mode was '%s')!", pPath, "writing");
    m_Temporary.clear();
    return false;
  }
  m_pStream = fdopen(descriptor, "wb");
  if (m_pStream == nullptr) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to open the file '%s' (mode was '%s')!", pPath, "writing");
    close(descriptor);
    unlink(m_Temporary.c_str());
    m_Temporary.clear();
    return false;
  }
  LogPrintf("Opened file '%s' in mode '%s'...", m_Temporary.c_str(), "writing");
  return true;
}

bool CSafeFile::Commit() {
  if (m_pStream == nullptr) return false;
  const int descriptor = fileno(m_pStream);
  // A new file takes the target's permissions and reaches the disk before it replaces
  // the target; a device or pipe written straight is only flushed.
  struct stat target;
  if (!m_Stream && stat(m_Target.c_str(), &target) == 0) fchmod(descriptor, target.st_mode & 07777);
  const bool flushed = std::fflush(m_pStream) == 0 && (m_Stream || fsync(descriptor) == 0);
  const int flushError = errno;
  const bool closed = std::fclose(m_pStream) == 0;
  m_pStream = nullptr;
  if (!flushed || !closed) {
    SystemErrorHandler.AddError(ERR_SYSTEM, flushed ? errno : flushError, "Failed to write the file '%s'!",
                                m_Target.c_str());
    Abandon();
    return false;
  }
  if (m_Stream) return true;
  if (std::rename(m_Temporary.c_str(), m_Target.c_str()) != 0) {
    SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to write the file '%s'!", m_Target.c_str());
    Abandon();
    return false;
  }
  m_Temporary.clear();
  return true;
}

void CSafeFile::Abandon() {
  if (m_pStream != nullptr) std::fclose(m_pStream);
  m_pStream = nullptr;
  if (!m_Temporary.empty()) unlink(m_Temporary.c_str());
  m_Temporary.clear();
}
