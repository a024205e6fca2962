// The one buffered output of esmkit: the JSON form, tables, CSV and JSON rows and
// the records import writes all gather their bytes here and hand them to a stream
// in large blocks, or keep them in memory when there is no stream.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// Bytes gathered in one growing block. Nothing is handed over in the middle of a
// part (a line, a record): a writer may still look back at and trim what it wrote
// since its last EndPart, which hands the block over once it holds `spill` bytes.
class CKitBuffer {
 public:
  // pStream null: everything is kept, for Text.
  explicit CKitBuffer(FILE* pStream, size_t spill = DEFAULT_SPILL);
  CKitBuffer(const CKitBuffer&) = delete;
  CKitBuffer& operator=(const CKitBuffer&) = delete;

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
    if (m_pStream != nullptr && m_Used >= m_Spill) Flush();
  }
  // Hands everything gathered to the stream; false once a write failed.
  bool Flush();
  // Flush, then the stream's own buffer; false when any write failed.
  bool Finish();
  bool Failed() const { return m_Failed; }

  // Without a stream: the whole text.
  std::string Text() const { return std::string(View()); }

 private:
  void Grow(size_t n);

  FILE* m_pStream;
  size_t m_Spill;
  std::unique_ptr<char[]> m_pData;
  size_t m_Capacity = 0;
  size_t m_Used = 0;
  bool m_Failed = false;
};
