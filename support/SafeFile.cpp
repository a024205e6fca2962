#include "support/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "support/ErrorHandler.h"
#include "support/LogFile.h"

namespace {
// The replaced files kept open, and from what size on they are.
std::mutex s_ReplacedLock;
std::vector<int> s_Replaced;
int64_t s_KeepFrom = 0;

// The target, open, when it is a file to keep once replaced: its blocks are then
// freed only when its last descriptor closes, not in the rename.
int OpenToKeep(const std::string& target) {
  int64_t minSize = 0;
  {
    const std::lock_guard<std::mutex> hold(s_ReplacedLock);
    minSize = s_KeepFrom;
  }
  struct stat info;
  if (minSize <= 0 || stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < minSize) return -1;
  return open(target.c_str(), O_RDONLY | O_CLOEXEC);
}

// Closes every descriptor from `first` on.
void CloseFrom(int first) {
  if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
  for (int fd = first; fd < 1024; ++fd) close(fd);
}
}  // namespace

void CSafeFile::KeepReplaced(int64_t minSize) {
  const std::lock_guard<std::mutex> hold(s_ReplacedLock);
  s_KeepFrom = minSize;
}

void CSafeFile::LetGoOfReplaced() {
  std::vector<int> kept;
  {
    const std::lock_guard<std::mutex> hold(s_ReplacedLock);
    kept.swap(s_Replaced);
  }
  if (kept.empty()) return;
  // The child closes the streams first (a pipe its caller reads to its end), then the
  // kept files; when no child can be made, they are freed here.
  if (fork() == 0) {
    for (int fd = 0; fd < 3; ++fd) close(fd);
    for (const int fd : kept) close(fd);
    CloseFrom(3);
    _exit(0);
  }
  for (const int fd : kept) close(fd);
}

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
  const int replaced = OpenToKeep(m_Target);
  if (std::rename(m_Temporary.c_str(), m_Target.c_str()) != 0) {
    const int renameError = errno;
    if (replaced >= 0) close(replaced);
    SystemErrorHandler.AddError(ERR_SYSTEM, renameError, "Failed to write the file '%s'!", m_Target.c_str());
    Abandon();
    return false;
  }
  m_Temporary.clear();
  if (replaced >= 0) {
    const std::lock_guard<std::mutex> hold(s_ReplacedLock);
    s_Replaced.push_back(replaced);
  }
  return true;
}

void CSafeFile::Abandon() {
  if (m_pStream != nullptr) std::fclose(m_pStream);
  m_pStream = nullptr;
  if (!m_Temporary.empty()) unlink(m_Temporary.c_str());
  m_Temporary.clear();
}
