// CEsmRecordReader: the records of a file one at a time, each with its index, the
// byte offset of its header and the bytes it was read from, and, when one cannot be
// read, where and why reading stopped. Responses (INFO) are linked to the topic
// (DIAL) before them here, the one place that knows the order the game relies on.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "esm/core/EsmRecord.h"
#include "support/SString.h"

class CEsmFile;

// One subrecord as the bytes of a record hold it.
struct CEsmSubView {
  std::string_view Type;  // the four bytes of its type code
  int32_t Size = 0;       // the declared size (may be negative)
  std::string_view Data;  // the bytes behind it
};

// The subrecords of a record's bytes (its 16-byte header first), as far as they go; a
// declared size past the end takes the bytes that are there.
void SplitEsmSubRecords(std::string_view record, std::vector<CEsmSubView>& subs);

// How many bytes the reader takes for the record that starts `bytes` (its header, and
// its subrecords whole up to its stated size, the last one past it when it runs
// over); -1 when `bytes` end before that is known. A size no file could back gives a
// length past any file's end.
int64_t MeasureEsmRecord(std::string_view bytes);

// Whether a record of the type is a topic (DIAL): the responses (INFO) after it, up to
// the next topic, are linked to it when read.
bool IsEsmTopicType(EsmType type);

// Why reading stopped before the end of the bytes.
enum class EsmReadFault : uint8_t {
  None,
  // A record could not be read: its index, type and offset are given.
  Record,
  // Bytes after the last record too few for a type code (index -1).
  StrayBytes,
  // The first type code names no record (a text, an image): record 0 at byte 0.
  NotRecordFile,
};

struct CEsmReadFailure {
  EsmReadFault Fault = EsmReadFault::None;
  int32_t Index = -1;
  EsmType Type = 0;
  int64_t Offset = 0;
  // The reader's report ("" when it gave none).
  SString Reason;
};

class CEsmRecordReader {
 public:
  // The text of the report for bytes that are no record file.
  static constexpr const char* NOT_RECORD_FILE = "not a record file: it does not start with a TES3 header";

  // Called once a record's type code is read and its object made, before the record
  // itself is read (so also for one that then fails).
  using CRecordStart = void (*)(const CEsmRecordReader& reader, CEsmRecord* pRecord, void* pUserData);

  // The records are made by `owner`. When `list` they join its list, which keeps
  // them; otherwise the reader keeps the record it gave last and the last topic (for
  // the responses after it) and lets each go when it is passed.
  CEsmRecordReader(CEsmFile& owner, bool list);
  CEsmRecordReader(const CEsmRecordReader&) = delete;
  CEsmRecordReader& operator=(const CEsmRecordReader&) = delete;
  ~CEsmRecordReader();

  // Reads through the handle from its position up to byte `size`. `pBytes`, when
  // the handle reads from memory, are those bytes: each record then gives the span
  // it was read from. `base` is the offset in the whole file of the handle's byte 0
  // (a window of it), for the offsets the reader gives.
  void Attach(CGenFile& file, int64_t size, const uint8_t* pBytes = nullptr, int64_t base = 0);
  // The index the next record is given; those after it are numbered on from it (a
  // reader of a run of records cut from the middle of a file).
  void SetNextIndex(int32_t index) { m_Index = index - 1; }
  void SetStartCallback(CRecordStart callback, void* pUserData) {
    m_Start = callback;
    m_pStartData = pUserData;
  }

  // The next record, read whole; null at the end of the bytes or when a record
  // cannot be read (Failed() tells which).
  CEsmRecord* Next();

  // The index and offset of the record given last (or being started).
  int32_t GetIndex() const { return m_Index; }
  int64_t GetOffset() const { return m_Offset; }
  // The bytes the record given last was read from, header included: a record whose
  // subrecords run past its stated size was read past it. Empty for a stream.
  std::string_view GetSpan() const { return m_Span; }

  // The record given last, or the one that could not be read; null before the first.
  CEsmRecord* GetRecord() const { return m_pRecord; }
  // Lets an unlisted record given last go now instead of at the next call (its bytes
  // are about to change); a topic stays for the responses after it.
  void Release() { LetGo(); }

  bool Failed() const { return m_Failure.Fault != EsmReadFault::None; }
  const CEsmReadFailure& GetFailure() const { return m_Failure; }

 private:
  CEsmRecord* MakeRecord(EsmType type);
  void LetGo();
  CEsmRecord* Fail(EsmReadFault fault, EsmType type, uint64_t reportsBefore);

  CEsmFile& m_Owner;
  bool m_List;
  CGenFile* m_pFile = nullptr;
  const uint8_t* m_pBytes = nullptr;
  int64_t m_Size = 0;
  int64_t m_Base = 0;
  int32_t m_Index = -1;
  int64_t m_Offset = 0;
  std::string_view m_Span;
  CEsmRecord* m_pRecord = nullptr;
  CEsmRecord* m_pTopic = nullptr;
  CRecordStart m_Start = nullptr;
  void* m_pStartData = nullptr;
  CEsmReadFailure m_Failure;
};
