// The records of a file cut into runs of whole records, for threads that each read
// and write a run of their own.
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

#include "esm/core/EsmRecordReader.h"
#include "esm/core/EsmType.h"

// A run of whole records of a file, as its bytes; the last run of a file that ends
// inside a record holds that record's bytes too, for its reader to refuse. With it
// goes the last topic before it, which the responses at its start belong to.
struct CRecordRun {
  std::string Bytes;
  int64_t Offset = 0;      // of its first byte in the file
  int32_t FirstIndex = 0;  // of its first record
  std::string Topic;       // empty when no topic came before the run
  int64_t TopicOffset = 0;
  int32_t TopicIndex = 0;
};

// Cuts a file into runs as they are asked for, reading it through a window that holds
// the next record whole: a master is not read into fresh memory of its size, which
// costs more to fault in than writing it out takes. A record is measured as the
// library's reader takes it, so each run reads on its own as the whole file would.
class CRecordSlicer {
 public:
  // A run ends at the first record that takes it to this many bytes.
  static constexpr size_t RUN_BYTES = size_t{64} << 10;

  // Null when `path` names no file of some size that can be opened (an empty file or
  // a stream is read another way, which tells why it cannot be).
  static std::unique_ptr<CRecordSlicer> Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      return std::unique_ptr<CRecordSlicer>(new CRecordSlicer(fd, static_cast<uint64_t>(info.st_size)));
    }
    if (fd >= 0) close(fd);
    return nullptr;
  }
  ~CRecordSlicer() { close(m_Fd); }
  CRecordSlicer(const CRecordSlicer&) = delete;
  CRecordSlicer& operator=(const CRecordSlicer&) = delete;

  // Cuts the next run; false at the end of what could be read. The first run holds
  // the second record too, so that one reader sees whether the file opens with its
  // header and what follows it.
  bool Next(CRecordRun& run) {
    run.Bytes.clear();
    run.Offset = static_cast<int64_t>(m_Start + m_At);
    run.FirstIndex = m_NextIndex;
    run.Topic = m_Topic;
    run.TopicOffset = m_TopicOffset;
    run.TopicIndex = m_TopicIndex;
    // The last topic of this run, for the runs after it.
    size_t topicAt = std::string::npos, topicSize = 0;
    int64_t topicOffset = 0;
    int32_t topicIndex = 0;
    while (!m_Done) {
      const int64_t length = Fill();
      const size_t held = m_Held - m_At;
      const char* const pAt = reinterpret_cast<const char*>(m_pWindow.get()) + m_At;
      if (length < 0 || static_cast<uint64_t>(length) > held) {
        // The file ends inside this record (or has no more): its reader tells why,
        // unless reading failed, which is told instead.
        if (m_ReadError == 0) run.Bytes.append(pAt, held);
        m_At = m_Held;
        m_Done = true;
        break;
      }
      if (IsEsmTopicType(MakeEsmType(pAt))) {
        topicAt = run.Bytes.size();
        topicSize = static_cast<size_t>(length);
        topicOffset = static_cast<int64_t>(m_Start + m_At);
        topicIndex = m_NextIndex;
      }
      run.Bytes.append(pAt, static_cast<size_t>(length));
      m_At += static_cast<size_t>(length);
      ++m_NextIndex;
      if (run.Bytes.size() >= RUN_BYTES && m_NextIndex > 2) break;
    }
    if (topicAt != std::string::npos) {
      m_Topic.assign(run.Bytes, topicAt, topicSize);
      m_TopicOffset = topicOffset;
      m_TopicIndex = topicIndex;
    }
    return !run.Bytes.empty();
  }

  // Why reading the file failed (an errno value), 0 when it did not; the runs end
  // with the last record read whole before it.
  int ReadError() const { return m_ReadError; }

 private:
  // The bytes read at a time, at least.
  static constexpr size_t WINDOW_STEP = size_t{1} << 20;

  CRecordSlicer(int fd, uint64_t size) : m_Fd(fd), m_FileSize(size) {}

  // Makes the window hold the next record whole, or the rest of the file; the
  // record's length as MeasureEsmRecord gives it for what the window holds.
  int64_t Fill() {
    for (;;) {
      const size_t held = m_Held - m_At;
      const int64_t length =
          MeasureEsmRecord(std::string_view(reinterpret_cast<const char*>(m_pWindow.get()) + m_At, held));
      if (m_Ended || (length >= 0 && static_cast<uint64_t>(length) <= held)) return length;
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

  // The file's bytes from m_Start in it, m_Held of them held, the next record at m_At.
  int m_Fd;
  uint64_t m_FileSize;
  std::unique_ptr<uint8_t[]> m_pWindow;
  size_t m_Capacity = 0;
  uint64_t m_Start = 0;
  size_t m_Held = 0;
  size_t m_At = 0;
  bool m_Ended = false;
  bool m_Done = false;
  int m_ReadError = 0;
  int32_t m_NextIndex = 0;
  // The last topic cut, for the runs after it.
  std::string m_Topic;
  int64_t m_TopicOffset = 0;
  int32_t m_TopicIndex = 0;
};
