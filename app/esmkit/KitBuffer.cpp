#include "app/esmkit/KitBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>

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
  if (m_Used == 0) return;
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
  m_Queued.push_back(CBlock{std::move(m_pData), m_Capacity, m_Used});
  CBlock next;
  if (!m_Spare.empty()) {
    next = std::move(m_Spare.back());
    m_Spare.pop_back();
  }
  hold.unlock();
  m_Changed.notify_all();
  m_pData = std::move(next.pData);
  m_Capacity = next.Capacity;
  m_Used = 0;
  if (m_pData == nullptr) Grow(m_Spill + m_Spill / 4);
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

void CKitBuffer::Write(const CBlock& block) {
  if (m_Failed || std::fwrite(block.pData.get(), 1, block.Used, m_pStream) != block.Used) {
    m_Failed = true;
    return;
  }
  m_Written += static_cast<int64_t>(block.Used);
  // Every 8 MiB written starts the disk writing them, without waiting for it.
  constexpr int64_t SEND_STEP = int64_t{8} << 20;
  if (m_SentOn < 0 || m_Written - m_SentOn < SEND_STEP || std::fflush(m_pStream) != 0) return;
  sync_file_range(fileno(m_pStream), m_SentOn, m_Written - m_SentOn, SYNC_FILE_RANGE_WRITE);
  m_SentOn = m_Written;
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
  return !m_Failed;
}

bool CKitBuffer::Finish() {
  if (m_pStream == nullptr) return !m_Failed;
  Flush();
  return std::fflush(m_pStream) == 0 && !m_Failed;
}
