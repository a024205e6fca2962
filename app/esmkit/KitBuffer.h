// The one buffered output of esmkit: the JSON form, tables, CSV and JSON rows and
// the records import writes all gather their bytes here and hand them to a stream
// in large blocks, or keep them in memory when there is no stream.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Bytes gathered in one growing block. Nothing is handed over in the middle of a
// part (a line, a record): a writer may still look back at and trim what it wrote
// since its last EndPart, which hands the block over once it holds `spill` bytes.
//
// A block handed over at the end of a part is written by a thread of the buffer's own
// while the next one fills, so that the system's copying into its cache does not hold
// up the work that makes the bytes. Into a file, the written bytes are brought to the
// disk as they come by a third thread, which waits for the disk instead of either
// (so that the final flush to disk has little left to wait for).
class CKitBuffer {
 public:
  // pStream null: everything is kept, for Text.
  explicit CKitBuffer(FILE* pStream, size_t spill = DEFAULT_SPILL);
  CKitBuffer(const CKitBuffer&) = delete;
  CKitBuffer& operator=(const CKitBuffer&) = delete;
  // Waits for the block being written; the blocks queued and what is still gathered
  // are dropped (Flush first to have them written).
  ~CKitBuffer();

  static constexpr size_t DEFAULT_SPILL = 1 << 20;

  // Space for n more bytes; Advance tells where the writing ended.
  char* Room(size_t n) {
    if (m_Capacity - m_Used < n) Grow(n);
    return m_pData.get() + m_Used;
  }
  void Advance(char* pEnd) { m_Used = static_cast<size_t>(pEnd - m_pData.get()); }

  void Append(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    m_Used += text.size();
  }
  void Append(char c) {
    *Room(1) = c;
    ++m_Used;
  }
  void Append(size_t count, char c) {
    std::memset(Room(count), c, count);
    m_Used += count;
  }
  CKitBuffer& operator+=(std::string_view text) {
    Append(text);
    return *this;
  }
  CKitBuffer& operator+=(char c) {
    Append(c);
    return *this;
  }

  // What was gathered and not yet handed over.
  std::string_view View() const { return std::string_view(m_pData.get(), m_Used); }
  size_t Size() const { return m_Used; }
  // Drops the bytes from `size` on (size at most Size()).
  void Shrink(size_t size) { m_Used = size < m_Used ? size : m_Used; }

  // The end of a part: the block goes to the stream once it is large.
  void EndPart() {
    if (m_pStream != nullptr && m_Used >= m_Spill) HandOver();
  }
  // Hands what `other` (a buffer without a stream) gathered to the stream after what
  // this one gathered, without copying it; `other` goes on empty, in a spare block.
  void HandOverFrom(CKitBuffer& other);
  // Hands everything gathered to the stream and waits until it is written; false
  // once a write failed.
  bool Flush();
  // Flush, then the stream's own buffer; false when any write failed.
  bool Finish();
  bool Failed() const { return m_Failed; }

  // Without a stream: the whole text.
  std::string Text() const { return std::string(View()); }

 private:
  struct CBlock {
    std::unique_ptr<char[]> pData;
    size_t Capacity = 0;
    size_t Used = 0;
  };

  void Grow(size_t n);
  // Queues the block for the writing thread and goes on in a spare one.
  void HandOver();
  // Queues `block` for the writing thread; a spare block, or an empty one.
  CBlock Queue(CBlock block);
  // Queues what `owner` (this buffer or one without a stream) gathered and gives it a
  // spare block, or a new one of at least `room` bytes.
  void QueueBlockOf(CKitBuffer& owner, size_t room);
  // Waits until the writing thread has written every block queued.
  void WaitWritten();
  void WriteBlocks();
  void Write(const CBlock& block);
  // The syncing thread: brings the bytes flushed so far to the disk.
  void SyncWritten();
  void StopSyncing();

  FILE* m_pStream;
  size_t m_Spill;
  std::unique_ptr<char[]> m_pData;
  size_t m_Capacity = 0;
  size_t m_Used = 0;
  std::atomic<bool> m_Failed{false};

  // The writing thread and what it shares: blocks to write, in order, and blocks
  // written, to fill again.
  std::thread m_Writer;
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  std::deque<CBlock> m_Queued;
  std::vector<CBlock> m_Spare;
  bool m_Writing = false;
  bool m_Stop = false;
  // Of the writing thread alone: bytes written, and how many of them were handed to
  // the syncing thread; -1 for a stream that is no file.
  int64_t m_Written = 0;
  int64_t m_SentOn = -1;
  // The syncing thread, and the bytes flushed to the file it is to bring to the disk.
  std::thread m_Syncer;
  std::mutex m_SyncLock;
  std::condition_variable m_SyncChanged;
  int64_t m_SyncUpTo = 0;
  bool m_SyncStop = false;
};
