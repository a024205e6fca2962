#include "app/esmkit/KitBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

CKitBuffer::CKitBuffer(FILE* pStream, size_t spill) : m_pStream(pStream), m_Spill(spill) {
  // A quarter more than the spill size: a part that crosses it rarely grows the block.
  Grow(m_pStream != nullptr ? spill + spill / 4 : 4096);
}

CKitBuffer::~CKitBuffer() {
  if (!m_Writer.joinable()) return;
  {
    // Blocks not yet written are dropped: a buffer let go without Flush is one whose
    // output is abandoned.
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Queued.clear();
    m_Stop = true;
  }
  m_Changed.notify_all();
  m_Writer.join();
  StopSyncing();
}

void CKitBuffer::Grow(size_t n) {
  size_t capacity = m_Capacity < 4096 ? 4096 : m_Capacity;
  while (capacity - m_Used < n) capacity *= 2;
  if (capacity == m_Capacity) return;
  std::unique_ptr<char[]> pData(new char[capacity]);
  if (m_Used > 0) std::memcpy(pData.get(), m_pData.get(), m_Used);
  m_pData = std::move(pData);
  m_Capacity = capacity;
}

void CKitBuffer::HandOver() {
  if (m_Used > 0) QueueBlockOf(*this, m_Spill + m_Spill / 4);
}

void CKitBuffer::HandOverFrom(CKitBuffer& other) {
  if (m_pStream == nullptr) {
    Append(other.View());
    other.m_Used = 0;
    return;
  }
  HandOver();
  if (other.m_Used > 0) QueueBlockOf(other, 0);
}

void CKitBuffer::QueueBlockOf(CKitBuffer& owner, size_t room) {
  CBlock next = Queue(CBlock{std::move(owner.m_pData), owner.m_Capacity, owner.m_Used});
  owner.m_pData = std::move(next.pData);
  owner.m_Capacity = next.Capacity;
  owner.m_Used = 0;
  if (owner.m_pData == nullptr) owner.Grow(room);
}

CKitBuffer::CBlock CKitBuffer::Queue(CBlock block) {
  if (!m_Writer.joinable()) {
    // Sending written bytes on to the disk early only pays for a file.
    struct stat info;
    if (fstat(fileno(m_pStream), &info) == 0 && S_ISREG(info.st_mode)) m_SentOn = 0;
    m_Writer = std::thread([this] { WriteBlocks(); });
  }
  std::unique_lock<std::mutex> hold(m_Lock);
  // Two blocks waiting at most: the memory stays a few blocks however fast the
  // bytes are made.
  m_Changed.wait(hold, [this] { return m_Queued.size() < 2; });
  m_Queued.push_back(std::move(block));
  CBlock next;
  if (!m_Spare.empty()) {
    next = std::move(m_Spare.back());
    m_Spare.pop_back();
  }
  hold.unlock();
  m_Changed.notify_all();
  return next;
}

void CKitBuffer::WaitWritten() {
  if (!m_Writer.joinable()) return;
  std::unique_lock<std::mutex> hold(m_Lock);
  m_Changed.wait(hold, [this] { return m_Queued.empty() && !m_Writing; });
}

void CKitBuffer::WriteBlocks() {
  std::unique_lock<std::mutex> hold(m_Lock);
  for (;;) {
    m_Changed.wait(hold, [this] { return !m_Queued.empty() || m_Stop; });
    if (m_Queued.empty()) return;
    CBlock block = std::move(m_Queued.front());
    m_Queued.pop_front();
    m_Writing = true;
    hold.unlock();
    Write(block);
    hold.lock();
    m_Writing = false;
    block.Used = 0;
    m_Spare.push_back(std::move(block));
    m_Changed.notify_all();
  }
}

namespace {
// Writes the bytes to the stream. A block goes straight to the stream's file, past
// its buffer (the stream is flushed first, so the order stays): copied through the
// buffer, half of each block would be copied twice. A stream without a file (one in
// memory) takes them through its buffer.
bool WriteOut(FILE* pStream, const char* pBytes, size_t size) {
  const int descriptor = fileno(pStream);
  if (descriptor < 0) return std::fwrite(pBytes, 1, size, pStream) == size;
  if (std::fflush(pStream) != 0) return false;
  while (size > 0) {
    const ssize_t written = write(descriptor, pBytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    pBytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}
}  // namespace

void CKitBuffer::Write(const CBlock& block) {
  if (m_Failed || !WriteOut(m_pStream, block.pData.get(), block.Used)) {
    m_Failed = true;
    return;
  }
  m_Written += static_cast<int64_t>(block.Used);
  // Every 8 MiB written are flushed to the file and handed to the syncing thread.
  constexpr int64_t SYNC_STEP = int64_t{8} << 20;
  if (m_SentOn < 0 || m_Written - m_SentOn < SYNC_STEP || std::fflush(m_pStream) != 0) return;
  m_SentOn = m_Written;
  {
    const std::lock_guard<std::mutex> hold(m_SyncLock);
    m_SyncUpTo = m_Written;
  }
  if (!m_Syncer.joinable()) m_Syncer = std::thread([this] { SyncWritten(); });
  m_SyncChanged.notify_one();
}

void CKitBuffer::SyncWritten() {
  // Each range is written and the disk's own cache flushed while the next is made:
  // left to the end, the flush of the whole file takes a third as long again as
  // making it.
  const int descriptor = fileno(m_pStream);
  int64_t synced = 0;
  std::unique_lock<std::mutex> hold(m_SyncLock);
  for (;;) {
    m_SyncChanged.wait(hold, [&] { return m_SyncUpTo > synced || m_SyncStop; });
    if (m_SyncStop) return;
    const int64_t upTo = m_SyncUpTo;
    hold.unlock();
    sync_file_range(descriptor, synced, upTo - synced,
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    fdatasync(descriptor);
    synced = upTo;
    hold.lock();
  }
}

void CKitBuffer::StopSyncing() {
  if (!m_Syncer.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(m_SyncLock);
    m_SyncStop = true;
  }
  m_SyncChanged.notify_one();
  m_Syncer.join();
  m_SyncStop = false;
}

bool CKitBuffer::Flush() {
  if (m_pStream == nullptr) return !m_Failed;
  if (!m_Writer.joinable()) {
    if (m_Used > 0 && !m_Failed && std::fwrite(m_pData.get(), 1, m_Used, m_pStream) != m_Used) m_Failed = true;
    m_Used = 0;
    return !m_Failed;
  }
  HandOver();
  WaitWritten();
  // The file may be closed next: the syncing thread lets go of it first.
  StopSyncing();
  return !m_Failed;
}

bool CKitBuffer::Finish() {
  if (m_pStream == nullptr) return !m_Failed;
  Flush();
  return std::fflush(m_pStream) == 0 && !m_Failed;
}
