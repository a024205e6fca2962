// esmkit import: rebuilds a record file from its JSON form (docs/json-form.md),
// record by record as the JSON is read, setting the fields edited in it.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "app/esmkit/KitBase64.h"
#include "app/esmkit/KitJson.h"
#include "app/esmkit/KitJsonReader.h"
#include "app/esmkit/KitRecord.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmRecordReader.h"
#include "esm/core/EsmSubData.h"
#include "esm/core/EsmTopicRecord.h"
#include "esm/core/EsmValues.h"
#include "support/ErrorHandler.h"

namespace {
// A text may be followed by at most this many zero bytes in the JSON form; more is
// no text but a block.
constexpr int64_t MAX_ZEROS = 1 << 16;
// A block given by its values holds at most this many bytes: its zeros are made
// before any value is known, so its size is bounded first.
constexpr int64_t MAX_VALUES_SIZE = 1 << 24;

// A whole number within [low, high].
bool GetInteger(const CScalar& value, int64_t low, int64_t high, int64_t& out) {
  if (value.Kind != CScalar::EKind::Integer || value.Integer < low || value.Integer > high) return false;
  out = value.Integer;
  return true;
}

// A field value as text; false for a value no field takes.
bool FieldText(const CScalar& value, std::string& text) {
  switch (value.Kind) {
    case CScalar::EKind::String: text.assign(value.Text.View()); return true;
    case CScalar::EKind::Bool: text = value.Truth ? "Yes" : "No"; return true;
    case CScalar::EKind::Integer:
    case CScalar::EKind::Float: text.assign(value.Text.View()); return true;
    default: return false;
  }
}

// The forms of a subrecord entry, in the order of their names.
enum class EForm : uint8_t { None, Text, Base64, Hex, Long, Short, Byte, Float, Longs, Values, Texts };
constexpr std::string_view s_FormNames[] = {"",     "text",  "base64", "hex",    "long", "short",
                                            "byte", "float", "longs",  "values", "texts"};

EForm FormOfKey(std::string_view key) {
  for (size_t i = 1; i < std::size(s_FormNames); ++i) {
    if (key == s_FormNames[i]) return static_cast<EForm>(i);
  }
  return EForm::None;
}

// A value's path and text within the texts of a record's values; for an array of
// numbers lifted out of the JSON, the place of its numbers in the batch's instead.
struct CValueSpan {
  uint32_t PathAt = 0, PathSize = 0;
  uint32_t TextAt = 0, TextSize = 0;
  bool Numbers = false;
};

// One subrecord entry as the JSON gives it.
struct CSubInput {
  CJsonString Type;
  EForm Form = EForm::None;
  CScalar Value;
  CScalar Second;  // the second number of longs
  bool HasSize = false;
  CScalar Size;
  bool HasZeros = false;
  CScalar Zeros;
  // The named values of a data block, each a path and the text its setter takes (in
  // the code page), one after the other in ValueText; the first value that has no
  // such text is named in ValueError.
  std::vector<CValueSpan> Values;
  size_t NumValues = 0;
  std::string ValueText;
  std::string ValueError;
};

// One record as the JSON gives it. Its entries are kept from record to record so
// that their buffers are reused.
struct CRecordInput {
  CJsonString Type;
  bool HasID = false;
  CJsonString ID;
  bool HasFlags = false;
  CScalar Flags;
  bool HasWord = false;
  CScalar Word;
  bool UnknownType = false;
  std::vector<std::pair<CJsonString, CScalar>> Fields;
  size_t NumFields = 0;
  std::vector<CSubInput> Subs;
  size_t NumSubs = 0;
  bool HasSubs = false;

  void Clear() {
    HasID = HasFlags = HasWord = UnknownType = HasSubs = false;
    Type = CJsonString();
    NumFields = NumSubs = 0;
  }
};

// A type code from its four characters (each of number 0 to 255).
bool ParseTypeCode(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() == 4 && static_cast<signed char>(text[0] | text[1] | text[2] | text[3]) >= 0) {
    bytes.assign(text);
    return true;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      return false;
    }
  }
  return bytes.size() == 4;
}

void AppendLE(std::string& bytes, uint32_t value, int width) {
  const char le[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                      static_cast<char>(value >> 24)};
  bytes.append(le, static_cast<size_t>(width));
}

// One record made ready by a thread that parses the JSON for the one that checks
// and writes it: its bytes as a file holds them, and the ID and fields the JSON gives.
struct CReadyRecord {
  struct CField {
    std::string Name;
    std::string Text;
    bool IsValue = false;   // a text or number (else refused when checked)
    bool IsString = false;  // given as a string (compared as text)
  };
  int32_t Index = 0;
  bool IsTopic = false;
  // Its bytes, whether each subrecord's size was stated, and the named values to
  // set, in those of its batch: each value in the subrecord numbered Sub, whose data
  // starts at DataAt in the batch's bytes, its path and text in the batch's texts.
  size_t BytesAt = 0, BytesSize = 0;
  size_t StatedAt = 0, NumSubs = 0;
  struct CValue {
    uint32_t Sub = 0;
    size_t DataAt = 0;
    CValueSpan Span;
  };
  size_t ValuesAt = 0, NumValues = 0;
  bool HasID = false;
  std::string ID;
  std::vector<CField> Fields;
  size_t NumFields = 0;
  // Once checked: its bytes as written, in the batch's bytes or its edited ones; or
  // left to be checked as it is written.
  struct CFinal {
    bool Edited = false;
    size_t At = 0, Size = 0;
  } Final;
  bool Left = false;
};

// A batch of records on its way through the import's threads: the reading one cuts
// their texts out of the JSON, a parsing one turns them into bytes, the writing one
// checks and writes them, so that a long import keeps every core at work. Some
// dozens of records go at a time, so that the threads meet rarely; a few batches are
// in use, their buffers reused.
struct CImportBatch {
  CJsonPieces Pieces;
  int32_t FirstIndex = 0;  // the number of its first record
  std::vector<CReadyRecord> Records;
  size_t Count = 0;  // records made ready
  // The records' bytes, sizes stated, named values and their texts, one record's
  // after another's.
  std::string Bytes;
  std::vector<uint8_t> SizeStated;
  std::vector<CReadyRecord::CValue> Values;
  std::string ValueText;
  // The bytes of the records edited, as they write themselves.
  std::string Edited;
  // Full at this many records or bytes of text.
  static constexpr size_t MAX_RECORDS = 256;
  static constexpr size_t MAX_BYTES = size_t{128} << 10;
  bool IsFull() const { return Pieces.Pieces.size() >= MAX_RECORDS || Pieces.Text.size() >= MAX_BYTES; }
};

// The batches, each waiting for a step: to be filled by the reading thread, parsed
// (by any of the parsing threads, so they may come out of order), or written in the
// order of their records. There is no writing thread: the thread that parsed the
// batch next in order writes it, and the parsed ones after it, while the other
// goes on parsing; a thread switch for every batch would cost more than the writing.
class CImportLine {
 public:
  enum EStep : uint8_t { Read, Parse, Write, STEPS };
  static constexpr size_t BATCHES = 6;
  CImportLine() {
    for (CImportBatch& batch : m_Batches) m_Waiting[Read].push_back(&batch);
  }
  // The next batch to fill or parse; null once none will come or the step was stopped.
  CImportBatch* Take(EStep step) {
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;) {
      if (m_Stopped[step]) return nullptr;
      auto& waiting = m_Waiting[step];
      if (!waiting.empty()) {
        CImportBatch* pBatch = waiting.front();
        waiting.pop_front();
        return pBatch;
      }
      if (m_Ended[step]) return nullptr;
      m_Changed[step].wait(lock);
    }
  }
  void Put(EStep step, CImportBatch* pBatch) {
    {
      const std::lock_guard<std::mutex> lock(m_Lock);
      m_Waiting[step].push_back(pBatch);
    }
    // One batch is work for one thread; woken outside the lock, it need not wait for it.
    m_Changed[step].notify_one();
  }
  // A batch parsed, to be written in its turn: the batch for this thread to write now
  // when no thread is writing, else null (the thread writing takes it in turn).
  CImportBatch* ToWrite(CImportBatch* pBatch) {
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_Waiting[Write].push_back(pBatch);
    if (m_Writing) return nullptr;
    m_Writing = true;
    return NextToWriteLocked();
  }
  // The batch to write after the one this thread wrote; null when it is not parsed
  // yet (the thread that parses it writes it) or none is to be written.
  CImportBatch* NextToWrite() {
    const std::lock_guard<std::mutex> lock(m_Lock);
    return NextToWriteLocked();
  }
  // No more batches come to the step: it takes those waiting, then none.
  void End(EStep step) {
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_Ended[step] = true;
    m_Changed[step].notify_all();
  }
  // The step takes no more batches.
  void Stop(EStep step) {
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_Stopped[step] = true;
    m_Changed[step].notify_all();
  }
  // No batch after the one whose records start at `first` is written.
  void WriteNoneAfter(int32_t first) {
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_LastWrite = std::min<int64_t>(m_LastWrite, first);
  }

 private:
  CImportBatch* NextToWriteLocked() {
    auto& waiting = m_Waiting[Write];
    const auto next = std::find_if(waiting.begin(), waiting.end(),
                                   [&](CImportBatch* pBatch) { return pBatch->FirstIndex == m_NextWrite; });
    if (m_Stopped[Write] || m_NextWrite > m_LastWrite || next == waiting.end()) {
      m_Writing = false;
      return nullptr;
    }
    CImportBatch* pBatch = *next;
    waiting.erase(next);
    m_NextWrite = pBatch->FirstIndex + static_cast<int64_t>(pBatch->Pieces.Pieces.size());
    return pBatch;
  }

  std::mutex m_Lock;
  // Each step's threads wait for their own: a batch handed on wakes only them.
  std::condition_variable m_Changed[STEPS];
  CImportBatch m_Batches[BATCHES];
  std::deque<CImportBatch*> m_Waiting[STEPS];
  bool m_Ended[STEPS] = {};
  bool m_Stopped[STEPS] = {};
  bool m_Writing = false;   // a thread is writing batches
  int64_t m_NextWrite = 0;  // the first record of the batch to write next
  int64_t m_LastWrite = INT64_MAX;
};

// Reads a record from the bytes the JSON gave with the library's reader (which links
// a response to the topic before it), checks it, and sets the values and fields the
// JSON gives. A parsing thread checks the records of its batches; a response with
// fields whose topic lies in another batch is left to the writing side, which reads
// every topic as it writes (its fields compare with the topic's).
class CRecordChecker {
 public:
  explicit CRecordChecker(const CKitEncoding& encoding) : m_Encoding(encoding) {}
  CRecordChecker(const CRecordChecker&) = delete;
  CRecordChecker& operator=(const CRecordChecker&) = delete;

  enum class EResult : uint8_t { Checked, Left, Refused };
  // Checks the record and puts its bytes as they are to be written in ready.Final:
  // those the JSON gave, or those it writes itself once edited (behind batch.Edited).
  // With `leaveRoaming`, a response with fields and no topic read before it is Left
  // as it is. Refused, with the reason in Error(), when the JSON is no such record.
  EResult Check(CReadyRecord& ready, CImportBatch& batch, bool leaveRoaming) {
    m_Index = ready.Index;
    Attach(batch.Bytes, ready.BytesAt, ready.BytesSize);
    SystemErrorHandler.ClearErrors();
    CEsmRecord* pRecord = m_pRecords->Next();
    if (pRecord == nullptr) {
      const std::string reason = m_pRecords->GetFailure().Reason.c_str();
      SystemErrorHandler.ClearErrors();
      Fail(m_pRecords->GetRecord(), "the record cannot be read" + (reason.empty() ? std::string() : ": " + reason));
      return EResult::Refused;
    }
    if (leaveRoaming && ready.NumFields > 0) {
      if (const auto* pResponse = dynamic_cast<const CEsmTopicRecord*>(pRecord);
          pResponse != nullptr && pResponse->GetTopic() == nullptr) {
        m_pRecords->Release();
        return EResult::Left;
      }
    }
    bool edited = false;
    if (!CheckBlockSizes(pRecord, batch.SizeStated.data() + ready.StatedAt, ready.NumSubs) ||
        !SetValues(pRecord, ready, batch) || !ApplyEdits(pRecord, ready, edited)) {
      return EResult::Refused;
    }
    // A record no field edit touched is written as the bytes the JSON gives, which
    // it was read from whole; an edited one as it writes itself.
    ready.Final = {false, ready.BytesAt, ready.BytesSize};
    if (edited) {
      const size_t at = batch.Edited.size();
      m_Out.AttachOutput(batch.Edited);
      pRecord->SetSize(pRecord->CalculateSize());
      if (!pRecord->WriteHeader(m_Out) || !pRecord->Write(m_Out)) {
        Fail(pRecord, "cannot be written");
        return EResult::Refused;
      }
      m_Out.Close();
      ready.Final = {true, at, batch.Edited.size() - at};
    }
    Done(ready);
    return EResult::Checked;
  }

  // Reads a topic from the bytes it is written as, for the responses after it.
  void ReadTopic(std::string_view bytes) {
    Attach(bytes, 0, bytes.size());
    SystemErrorHandler.ClearErrors();
    if (m_pRecords->Next() != nullptr) HoldTopic();
    SystemErrorHandler.ClearErrors();
    m_pRecords->Release();
  }
  // Forgets the topic read last: the records read next are those of another batch.
  void ForgetTopic() { m_pRecords = std::make_unique<CEsmRecordReader>(m_File, false); }

  const std::string& Error() const { return m_Error; }

 private:
  void Attach(std::string_view bytes, size_t at, size_t size) {
    m_Memory.AttachMemory(reinterpret_cast<const uint8_t*>(bytes.data()) + at, size);
    m_pRecords->Attach(m_Memory, static_cast<int64_t>(size));
  }
  // The record read last is let go; a topic stays, for the responses after it.
  void Done(const CReadyRecord& ready) {
    if (ready.IsTopic) HoldTopic();
    m_pRecords->Release();
  }
  // The topic outlives the bytes it was read from.
  void HoldTopic() {
    if (CEsmRecord* pTopic = m_pRecords->GetRecord(); pTopic != nullptr) {
      for (CEsmSubRecord* pSub : pTopic->GetSubRecords()) pSub->HoldBlock();
    }
  }

  bool Fail(CEsmRecord* pRecord, const std::string& message) {
    std::string where = "record " + std::to_string(m_Index);
    if (pRecord != nullptr) where += " (" + KitRecordLabel(pRecord, m_Encoding) + ")";
    if (m_Error.empty()) m_Error = where + ": " + message;
    return false;
  }

  // The size of the subrecord's layout, -1 for one of no layout.
  int32_t LayoutSize(const CEsmSubRecord* pSub) {
    const std::type_info* pClass = &typeid(*pSub);
    for (const auto& [pKnown, size] : m_Layouts) {
      if (pKnown == pClass) return size;
    }
    const auto* pData = dynamic_cast<const CEsmSubData*>(pSub);
    const int32_t size = pData != nullptr ? pData->GetLayout().Size : -1;
    m_Layouts.emplace_back(pClass, size);
    return size;
  }

  // A data block of another size than its layout's is taken only with its size
  // stated: a block cut or grown by mistake is refused.
  bool CheckBlockSizes(CEsmRecord* pRecord, const uint8_t* pSizeStated, size_t count) {
    std::vector<CEsmSubRecord*>& subs = m_Objects;
    pRecord->GetFileSubRecords(subs);
    if (subs.size() != count) return true;
    for (size_t j = 0; j < subs.size(); ++j) {
      if (pSizeStated[j] != 0) continue;
      const int32_t expected = LayoutSize(subs[j]);
      if (expected < 0 || subs[j]->GetSize() == expected) continue;
      const CEsmSubRecord* pData = subs[j];
      return Fail(pRecord, "subrecord " + std::to_string(j) + " (" + KitTypeText(pData->GetType()) + ") has " +
                               std::to_string(pData->GetSize()) + " bytes where its layout has " +
                               std::to_string(expected) + " (state \"size\" to keep such a block)");
    }
    return true;
  }

  // Sets the named values of the blocks the JSON gives by values, through each
  // block's layout, and puts the bytes they give into the record's bytes.
  bool SetValues(CEsmRecord* pRecord, const CReadyRecord& ready, CImportBatch& batch) {
    if (ready.NumValues == 0) return true;
    const std::vector<CEsmSubRecord*>& subs = m_Objects;
    if (subs.size() != ready.NumSubs) return Fail(pRecord, "its subrecords cannot be matched to values");
    const std::string_view texts = batch.ValueText;
    const CReadyRecord::CValue* const pValues = batch.Values.data() + ready.ValuesAt;
    const int32_t* const pNumbers = batch.Pieces.Numbers.data();
    for (size_t i = 0; i < ready.NumValues;) {
      // The values of one block, in the order given.
      const CReadyRecord::CValue& first = pValues[i];
      CEsmSubRecord* pSub = subs[first.Sub];
      const CEsmDataLayout* pLayout = pSub->GetValueLayout();
      if (pLayout == nullptr) {
        return Fail(pRecord, SubLabel(first.Sub, pSub) + " has no named values (give its bytes as base64)");
      }
      int32_t nextRow = 0;
      for (; i < ready.NumValues && pValues[i].Sub == first.Sub; ++i) {
        const CValueSpan& span = pValues[i].Span;
        const std::string_view path = texts.substr(span.PathAt, span.PathSize);
        const std::string why =
            span.Numbers ? SetEsmBlockNumbers(pSub, *pLayout, path, pNumbers + span.TextAt, span.TextSize, &nextRow)
                         : SetEsmBlockValue(pSub, *pLayout, path, texts.substr(span.TextAt, span.TextSize), &nextRow);
        if (!why.empty())
          return Fail(pRecord, SubLabel(first.Sub, pSub) + ": value '" + std::string(path) + "': " + why);
      }
      // The block's bytes lie in the record's bytes, or were copied from them.
      char* pAt = batch.Bytes.data() + first.DataAt;
      const int32_t size = pSub->GetDataSize();
      if (size > 0 && reinterpret_cast<const char*>(pSub->GetData()) != pAt &&
          first.DataAt + static_cast<size_t>(size) <= ready.BytesAt + ready.BytesSize) {
        std::memcpy(pAt, pSub->GetData(), static_cast<size_t>(size));
      }
    }
    return true;
  }

  static std::string SubLabel(uint32_t index, const CEsmSubRecord* pSub) {
    return "subrecord " + std::to_string(index) + " (" + KitTypeText(pSub->GetType()) + ")";
  }

  // The ID and fields of the JSON that differ from what the rebuilt record shows
  // are set: an edited field wins over the subrecords.
  bool ApplyEdits(CEsmRecord* pRecord, const CReadyRecord& ready, bool& edited) {
    if (ready.HasID) {
      m_Shown.clear();
      m_Encoding.AppendUtf8(m_Shown, pRecord->GetID());
      if (ready.ID != m_Shown) {
        edited = true;
        const std::string why = SetKitField(pRecord, ESM_FIELD_ID, ready.ID, m_Encoding);
        if (!why.empty()) return Fail(pRecord, why);
      }
    }
    for (size_t i = 0; i < ready.NumFields; ++i) {
      const CReadyRecord::CField& field = ready.Fields[i];
      int32_t fieldID = 0;
      if (const auto known = m_FieldIDs.find(field.Name); known != m_FieldIDs.end()) {
        fieldID = known->second;
      } else if (FindEsmFieldID(field.Name.c_str(), fieldID)) {
        m_FieldIDs.emplace(field.Name, fieldID);
      } else {
        SystemErrorHandler.ClearErrors();
        return Fail(pRecord, "unknown field '" + field.Name + "'");
      }
      if (!field.IsValue) return Fail(pRecord, "field '" + field.Name + "' is not a text or number");
      m_Shown.clear();
      m_Encoding.AppendUtf8(m_Shown, pRecord->GetFieldString(fieldID));
      if (field.IsString ? field.Text == m_Shown : IsSameKitValue(field.Text, m_Shown)) continue;
      edited = true;
      const std::string why = SetKitField(pRecord, fieldID, field.Text, m_Encoding);
      if (!why.empty()) return Fail(pRecord, why);
    }
    return true;
  }

  const CKitEncoding& m_Encoding;
  // Makes the records; it lists none of them: each is let go once checked.
  CEsmFile m_File;
  CGenFile m_Memory;
  CGenFile m_Out;
  std::unique_ptr<CEsmRecordReader> m_pRecords = std::make_unique<CEsmRecordReader>(m_File, false);
  int32_t m_Index = 0;
  std::string m_Error;
  std::string m_Shown;
  std::vector<CEsmSubRecord*> m_Objects;
  std::unordered_map<std::string, int32_t> m_FieldIDs;
  std::vector<std::pair<const std::type_info*, int32_t>> m_Layouts;
};

// The writing side: writes the records of each batch in order, checking those the
// parsing threads left, and reads every topic for the responses after it.
class CRecordWriter {
 public:
  CRecordWriter(const CKitEncoding& encoding, CKitOutput& output) : m_Checker(encoding), m_Output(output) {}
  CRecordWriter(const CRecordWriter&) = delete;
  CRecordWriter& operator=(const CRecordWriter&) = delete;

  // False when a record is refused.
  bool WriteBatch(CImportBatch& batch) {
    for (size_t i = 0; i < batch.Count; ++i) {
      CReadyRecord& ready = batch.Records[i];
      if (ready.Left && m_Checker.Check(ready, batch, false) != CRecordChecker::EResult::Checked) {
        m_Error = m_Checker.Error();
        return false;
      }
      const std::string_view bytes =
          std::string_view(ready.Final.Edited ? batch.Edited : batch.Bytes).substr(ready.Final.At, ready.Final.Size);
      if (!m_Output.WriteBytes(bytes)) {
        m_WriteFailed = true;
        m_Error = "record " + std::to_string(ready.Index) + ": cannot be written";
        return false;
      }
      if (ready.IsTopic) m_Checker.ReadTopic(bytes);
    }
    return true;
  }
  const std::string& Error() const { return m_Error; }
  bool WriteFailed() const { return m_WriteFailed; }

 private:
  CRecordChecker m_Checker;
  CKitOutput& m_Output;
  bool m_WriteFailed = false;
  std::string m_Error;
};

// Turns the records of a batch, each from its own text, into their bytes: the
// parsing side.
class CRecordParser {
 public:
  explicit CRecordParser(const CKitEncoding& encoding) : m_Encoding(encoding), m_Checker(encoding) {}
  CRecordParser(const CRecordParser&) = delete;
  CRecordParser& operator=(const CRecordParser&) = delete;

  // Turns the batch's records into their bytes, then checks them. False, with the
  // reason in Error(), when a record is refused; those before it are ready.
  bool ParseBatch(CImportBatch& batch) {
    m_pBatch = &batch;
    batch.Count = 0;
    batch.Bytes.clear();
    batch.SizeStated.clear();
    batch.Values.clear();
    batch.ValueText.clear();
    batch.Edited.clear();
    bool parsed = true;
    for (size_t i = 0; i < batch.Pieces.Pieces.size() && parsed; ++i) {
      m_Index = batch.FirstIndex + static_cast<int32_t>(i);
      m_Reader.Open(batch.Pieces, i);
      if (!ReadRecord()) {
        if (m_Error.empty()) m_Error = "not the JSON form at " + m_Reader.Error();
        parsed = false;
      }
    }
    // The bytes stay put while the records read from them are checked; the topic
    // read last is forgotten with them.
    for (size_t i = 0; i < batch.Count; ++i) {
      CReadyRecord& ready = batch.Records[i];
      const auto result = m_Checker.Check(ready, batch, true);
      ready.Left = result == CRecordChecker::EResult::Left;
      if (result == CRecordChecker::EResult::Refused) {
        batch.Count = i;
        m_Error = m_Checker.Error();
        m_Index = ready.Index;
        parsed = false;
        break;
      }
    }
    m_Checker.ForgetTopic();
    return parsed;
  }
  const std::string& Error() const { return m_Error; }
  // The record the fault is in.
  int32_t ErrorIndex() const { return m_Index; }

 private:
  bool ReadRecord() {
    CRecordInput& record = m_Record;
    record.Clear();
    const bool read = m_Reader.Object([&](const CJsonString& name) {
      const std::string_view key = name.View();
      if (key == "type") return m_Reader.String(record.Type);
      if (key == "id") return record.HasID = true, m_Reader.String(record.ID);
      if (key == "flags") return record.HasFlags = true, m_Reader.Scalar(record.Flags);
      if (key == "header_word") return record.HasWord = true, m_Reader.Scalar(record.Word);
      if (key == "unknown_type") {
        CScalar value;
        if (!m_Reader.Scalar(value)) return false;
        record.UnknownType = value.Kind == CScalar::EKind::Bool && value.Truth;
        return true;
      }
      if (key == "fields") {
        return m_Reader.Object([&](const CJsonString& field) {
          if (record.NumFields == record.Fields.size()) record.Fields.emplace_back();
          auto& [fieldName, value] = record.Fields[record.NumFields++];
          fieldName = field;
          return m_Reader.Scalar(value);
        });
      }
      if (key == "subrecords") {
        record.HasSubs = true;
        return m_Reader.Array([&] {
          if (record.NumSubs == record.Subs.size()) record.Subs.emplace_back();
          return ReadSubRecord(record.Subs[record.NumSubs++]);
        });
      }
      return m_Reader.Fail("unknown key '" + std::string(key) + "' in record " + std::to_string(m_Index));
    });
    return read && PrepareRecord(record);
  }

  bool ReadSubRecord(CSubInput& sub) {
    sub.Type = CJsonString();
    sub.Form = EForm::None;
    sub.HasSize = sub.HasZeros = false;
    return m_Reader.Object([&](const CJsonString& name) {
      const std::string_view key = name.View();
      if (key == "type") return m_Reader.String(sub.Type);
      if (key == "size") return sub.HasSize = true, m_Reader.Scalar(sub.Size);
      if (key == "zeros") return sub.HasZeros = true, m_Reader.Scalar(sub.Zeros);
      if (const EForm form = FormOfKey(key); form != EForm::None) {
        if (sub.Form != EForm::None) {
          return m_Reader.Fail(std::string("a subrecord with both '") +
                               std::string(s_FormNames[static_cast<int>(sub.Form)]) + "' and '" + std::string(key) +
                               "'");
        }
        sub.Form = form;
        if (form == EForm::Values) return ReadValues(sub);
        if (form == EForm::Texts) return ReadTexts(sub);
        if (form != EForm::Longs) return m_Reader.Scalar(sub.Value);
        int count = 0;
        const bool read = m_Reader.Array([&] { return m_Reader.Scalar(++count == 1 ? sub.Value : sub.Second); });
        return read && (count == 2 || m_Reader.Fail("'longs' is not two numbers"));
      }
      return m_Reader.Fail("unknown key '" + std::string(key) + "' in a subrecord");
    });
  }

  // The values of a block: each a number, true or false, a text, or an array of
  // those (a flag word's names, a run of numbers), kept as the text its setter takes.
  bool ReadValues(CSubInput& sub) {
    sub.NumValues = 0;
    sub.ValueText.clear();
    sub.ValueError.clear();
    return m_Reader.Object([&](const CJsonString& name) {
      if (sub.NumValues == sub.Values.size()) sub.Values.emplace_back();
      CValueSpan& span = sub.Values[sub.NumValues++];
      span.Numbers = false;
      std::string& text = sub.ValueText;
      span.PathAt = static_cast<uint32_t>(text.size());
      text += name.View();
      span.PathSize = static_cast<uint32_t>(text.size()) - span.PathAt;
      span.TextAt = static_cast<uint32_t>(text.size());
      CScalar value;
      bool read = true;
      const auto at = m_Reader.At();
      const CJsonPieces::CLift* pLift = nullptr;
      if (at == CJsonReader::EAt::Scalar) {
        read = m_Reader.ScalarText(value) && ValueText(sub, span, value);
      } else if (bool taken = false;
                 at == CJsonReader::EAt::Array && (read = m_Reader.NumberArray(text, taken, m_Bad, pLift)) && taken) {
        if (pLift != nullptr) {
          // Its numbers stay where they were lifted to; their place is 32-bit too.
          span.Numbers = true;
          span.TextAt = static_cast<uint32_t>(pLift->First);
          span.TextSize = static_cast<uint32_t>(pLift->Count);
          return pLift->First + pLift->Count < (size_t{1} << 31) || m_Reader.Fail("the values of a block are too long");
        }
        if (!m_Bad.empty() && sub.ValueError.empty()) {
          sub.ValueError = "value '" + text.substr(span.PathAt, span.PathSize) + "': '" + m_Bad + "' is not a number";
        }
        m_Bad.clear();
      } else if (read && at == CJsonReader::EAt::Array) {
        read = m_Reader.Array([&] {
          if (text.size() > span.TextAt) text += ' ';
          if (m_Reader.At() == CJsonReader::EAt::Scalar)
            return m_Reader.ScalarText(value) && ValueText(sub, span, value);
          return NoValueText(sub, span);
        });
      } else if (read) {
        read = NoValueText(sub, span);
      }
      span.TextSize = static_cast<uint32_t>(text.size()) - span.TextAt;
      // The offsets are 32-bit: a record's values stay far below that.
      return read && (text.size() < (size_t{1} << 31) || m_Reader.Fail("the values of a block are too long"));
    });
  }

  // The texts of a list, each followed by its zero, in the code page; a list of
  // anything else is named in the subrecord's ValueError.
  bool ReadTexts(CSubInput& sub) {
    sub.ValueText.clear();
    sub.ValueError.clear();
    return m_Reader.Array([&] {
      CScalar value;
      if (m_Reader.At() != CJsonReader::EAt::Scalar) {
        if (sub.ValueError.empty()) sub.ValueError = "'texts' is not an array of texts";
        return true;
      }
      if (!m_Reader.Scalar(value)) return false;
      if (value.Kind != CScalar::EKind::String) {
        if (sub.ValueError.empty()) sub.ValueError = "'texts' is not an array of texts";
      } else if (!m_Encoding.AppendFromUtf8(sub.ValueText, value.Text.View())) {
        if (sub.ValueError.empty()) sub.ValueError = "a text has characters that " + m_Encoding.GetName() + " lacks";
      }
      sub.ValueText += '\0';
      return true;
    });
  }

  // Appends the text of one JSON value of a block's value; a value of no text is
  // named in the subrecord's ValueError (the JSON itself reads on).
  bool ValueText(CSubInput& sub, const CValueSpan& span, const CScalar& value) {
    std::string& text = sub.ValueText;
    const char* pWhy = nullptr;
    switch (value.Kind) {
      case CScalar::EKind::Bool: text += value.Truth ? "true" : "false"; break;
      case CScalar::EKind::Integer:
      case CScalar::EKind::Float: text += value.Text.View(); break;
      case CScalar::EKind::String:
        if (!m_Encoding.AppendFromUtf8(text, value.Text.View())) pWhy = "has characters the code page lacks";
        break;
      default: return NoValueText(sub, span);
    }
    if (pWhy != nullptr && sub.ValueError.empty()) {
      sub.ValueError = "value '" + text.substr(span.PathAt, span.PathSize) + "' " + pWhy;
    }
    return true;
  }
  bool NoValueText(CSubInput& sub, const CValueSpan& span) {
    if (sub.ValueError.empty()) {
      sub.ValueError = "value '" + sub.ValueText.substr(span.PathAt, span.PathSize) +
                       "' is not a number, true, false, a text or an array of those";
    }
    return true;
  }

  bool RecordFail(const std::string& message) {
    if (m_Error.empty()) m_Error = "record " + std::to_string(m_Index) + ": " + message;
    return false;
  }

  // Appends the data bytes of one subrecord entry; its declared size.
  bool SubRecordBytes(const CSubInput& sub, std::string& data, int32_t& size, std::string& why) {
    const size_t start = data.size();
    if (sub.Form == EForm::None) {
      why = "give one of text, texts, values, base64, hex, long, short, byte, float, longs";
      return false;
    }
    if (sub.Form == EForm::Values) {
      // The block's bytes are zeros of its size here; the writer sets the values
      // through the block's layout, which the size may choose.
      int64_t stated = 0;
      if (!sub.HasSize || !GetInteger(sub.Size, 0, MAX_VALUES_SIZE, stated)) {
        why = "'values' needs the block's 'size', from 0 to " + std::to_string(MAX_VALUES_SIZE);
        return false;
      }
      if (!sub.ValueError.empty()) {
        why = sub.ValueError;
        return false;
      }
      data.append(static_cast<size_t>(stated), '\0');
      size = static_cast<int32_t>(stated);
      return true;
    }
    if (sub.HasZeros && sub.Form != EForm::Text) {
      why = "'zeros' goes only with 'text'";
      return false;
    }
    const CScalar& value = sub.Value;
    const bool isText = value.Kind == CScalar::EKind::String;
    int64_t number = 0;
    if (sub.Form == EForm::Texts) {
      if (!sub.ValueError.empty()) {
        why = sub.ValueError;
        return false;
      }
      data += sub.ValueText;
    } else if (sub.Form == EForm::Text) {
      int64_t zeros = 1;
      if (sub.HasZeros && !GetInteger(sub.Zeros, 0, MAX_ZEROS, zeros)) {
        why = "'zeros' is not a count from 0 to " + std::to_string(MAX_ZEROS);
        return false;
      }
      if (!isText || !m_Encoding.AppendFromUtf8(data, value.Text.View())) {
        why = "the text has characters that " + m_Encoding.GetName() + " lacks";
        return false;
      }
      data.append(static_cast<size_t>(zeros), '\0');
    } else if (sub.Form == EForm::Base64) {
      if (!isText || !DecodeKitBase64(value.Text.View(), data)) {
        why = "'base64' is not base64";
        return false;
      }
    } else if (sub.Form == EForm::Hex) {
      if (!isText || !DecodeKitHex(value.Text.View(), data)) {
        why = "'hex' is not pairs of hex digits";
        return false;
      }
    } else if (sub.Form == EForm::Long || sub.Form == EForm::Short || sub.Form == EForm::Byte) {
      // The whole-number forms: their width, their range (signed or not) and the
      // report for a value outside it.
      struct CIntegerForm {
        int width;
        int64_t low, high;
        const char* pWhy;
      };
      static const CIntegerForm s_Long{4, INT32_MIN, UINT32_MAX, "'long' is not a 32-bit whole number"};
      static const CIntegerForm s_Short{2, INT16_MIN, UINT16_MAX, "'short' is not a 16-bit whole number"};
      static const CIntegerForm s_Byte{1, INT8_MIN, UINT8_MAX, "'byte' is not a number from -128 to 255"};
      const CIntegerForm& form = sub.Form == EForm::Long ? s_Long : sub.Form == EForm::Short ? s_Short : s_Byte;
      if (!GetInteger(value, form.low, form.high, number)) {
        why = form.pWhy;
        return false;
      }
      AppendLE(data, static_cast<uint32_t>(number), form.width);
    } else if (sub.Form == EForm::Float) {
      const double wide = value.Kind == CScalar::EKind::Float ? value.Float : static_cast<double>(value.Integer);
      const float single = static_cast<float>(wide);
      if (!value.IsNumber() || !std::isfinite(single)) {
        why = "'float' is not a number of 32-bit range";
        return false;
      }
      uint32_t bits;
      std::memcpy(&bits, &single, 4);
      AppendLE(data, bits, 4);
    } else {
      int64_t second = 0;
      if (!GetInteger(value, INT32_MIN, UINT32_MAX, number) || !GetInteger(sub.Second, INT32_MIN, UINT32_MAX, second)) {
        why = "'longs' is not two 32-bit whole numbers";
        return false;
      }
      AppendLE(data, static_cast<uint32_t>(number), 4);
      AppendLE(data, static_cast<uint32_t>(second), 4);
    }
    const size_t length = data.size() - start;
    if (length > static_cast<size_t>(INT32_MAX)) {
      why = "the block is too large";
      return false;
    }
    size = static_cast<int32_t>(length);
    if (sub.HasSize) {
      int64_t stated = 0;
      if (!GetInteger(sub.Size, INT32_MIN, INT32_MAX, stated)) {
        why = "'size' is not a 32-bit whole number";
        return false;
      }
      // Only a block without bytes may state a size below zero.
      if (stated != size && !(stated < 0 && length == 0)) {
        why = "a block of " + std::to_string(length) + " bytes cannot have the size " + std::to_string(stated);
        return false;
      }
      size = static_cast<int32_t>(stated);
    }
    return true;
  }

  // Turns the record into its bytes and hands it to the writer.
  bool PrepareRecord(const CRecordInput& record) {
    CReadyRecord& ready = m_pBatch->Count < m_pBatch->Records.size() ? m_pBatch->Records[m_pBatch->Count]
                                                                     : m_pBatch->Records.emplace_back();
    ready.Index = m_Index;
    std::string type;
    if (!ParseTypeCode(record.Type.View(), type)) return RecordFail("'type' is not four characters");
    const EsmType code = MakeEsmType(type.c_str());
    if (!IsKnownKitType(code) && !record.UnknownType) {
      return RecordFail("unknown record type '" + std::string(record.Type.View()) +
                        "' (a type of the game's files, or \"unknown_type\": true)");
    }
    int64_t flags = 0, word = 0;
    if (record.HasFlags && !GetInteger(record.Flags, INT32_MIN, UINT32_MAX, flags)) {
      return RecordFail("'flags' is not a 32-bit whole number");
    }
    if (record.HasWord && !GetInteger(record.Word, INT32_MIN, UINT32_MAX, word)) {
      return RecordFail("'header_word' is not a 32-bit whole number");
    }
    if (!record.HasSubs) return RecordFail("no 'subrecords' array");

    // The record as a file holds it, behind those before it in the batch.
    CImportBatch& batch = *m_pBatch;
    std::string& bytes = batch.Bytes;
    const size_t start = bytes.size();
    bytes += type;
    bytes.append(4, '\0');  // the size, once known
    AppendLE(bytes, static_cast<uint32_t>(word), 4);
    AppendLE(bytes, static_cast<uint32_t>(flags), 4);
    ready.BytesAt = start;
    ready.StatedAt = batch.SizeStated.size();
    ready.NumSubs = record.NumSubs;
    ready.ValuesAt = batch.Values.size();
    ready.NumValues = 0;
    std::string subType;
    std::string why;
    for (size_t j = 0; j < record.NumSubs; ++j) {
      const CSubInput& sub = record.Subs[j];
      if (!ParseTypeCode(sub.Type.View(), subType)) {
        return RecordFail("subrecord " + std::to_string(j) + ": 'type' is not four characters");
      }
      int32_t size = 0;
      bytes += subType;
      const size_t sizeAt = bytes.size();
      bytes.append(4, '\0');
      if (!SubRecordBytes(sub, bytes, size, why)) {
        return RecordFail("subrecord " + std::to_string(j) + " (" + std::string(sub.Type.View()) + "): " + why);
      }
      for (int i = 0; i < 4; ++i) {
        bytes[sizeAt + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(size) >> (8 * i)) & 0xFF);
      }
      batch.SizeStated.push_back(sub.HasSize ? 1 : 0);
      if (sub.Form == EForm::Values) {
        // The texts' offsets are 32-bit: a batch's values stay far below that.
        if (batch.ValueText.size() + sub.ValueText.size() >= (size_t{1} << 31)) {
          return RecordFail("subrecord " + std::to_string(j) + " (" + std::string(sub.Type.View()) +
                            "): the values of the record are too long");
        }
        const auto shift = static_cast<uint32_t>(batch.ValueText.size());
        batch.ValueText += sub.ValueText;
        for (size_t v = 0; v < sub.NumValues; ++v) {
          CReadyRecord::CValue& value = batch.Values.emplace_back();
          value.Sub = static_cast<uint32_t>(j);
          value.DataAt = sizeAt + 4;
          value.Span = sub.Values[v];
          value.Span.PathAt += shift;
          if (!value.Span.Numbers) value.Span.TextAt += shift;
        }
        ready.NumValues += sub.NumValues;
      }
    }
    const size_t body = bytes.size() - start - static_cast<size_t>(ESM_RECORD_HEADER_SIZE);
    if (body > static_cast<size_t>(INT32_MAX)) return RecordFail("the record is too large");
    for (size_t i = 0; i < 4; ++i) bytes[start + 4 + i] = static_cast<char>((body >> (8 * i)) & 0xFF);
    ready.BytesSize = bytes.size() - start;
    ready.IsTopic = IsEsmTopicType(code);

    // The ID and fields outlive the JSON text they were read from.
    ready.HasID = record.HasID;
    if (record.HasID) ready.ID.assign(record.ID.View());
    ready.NumFields = 0;
    for (size_t i = 0; i < record.NumFields; ++i) {
      if (ready.NumFields == ready.Fields.size()) ready.Fields.emplace_back();
      CReadyRecord::CField& field = ready.Fields[ready.NumFields++];
      field.Name.assign(record.Fields[i].first.View());
      field.IsValue = FieldText(record.Fields[i].second, field.Text);
      field.IsString = record.Fields[i].second.Kind == CScalar::EKind::String;
    }

    ++m_pBatch->Count;
    return true;
  }

  const CKitEncoding& m_Encoding;
  CJsonReader m_Reader;
  CRecordChecker m_Checker;
  CImportBatch* m_pBatch = nullptr;
  int32_t m_Index = 0;  // the record being read
  std::string m_Error;
  CRecordInput m_Record;
  std::string m_Bad;  // a token of an array of numbers that is none
};

// Rebuilds the records of the JSON form one by one into a record file. This thread
// reads the JSON's top object and cuts each record's text out of it; two more parse
// and check them, a batch each at a time, and write the batches in order. Which part
// of a master costs most changes as it goes (its landscapes' numbers, its dialogue's
// many small records): any batch goes to whichever parsing thread is free.
class CImporter {
 public:
  // The JSON is read from the stream as the records are rebuilt.
  CImporter(const CKitContext& context, FILE* pJson, CKitOutput& output)
      : m_Reader(pJson), m_Writer(m_Encoding, output) {
    m_Encoding.Open(context.Encoding.GetName());
    for (auto& pParser : m_pParsers) pParser = std::make_unique<CRecordParser>(m_Encoding);
  }
  CImporter(const CImporter&) = delete;
  CImporter& operator=(const CImporter&) = delete;
  // True when the JSON was refused because the output could not be written.
  bool WriteFailed() const { return m_Writer.WriteFailed(); }
  // Why the JSON could not be read to its end (an errno value), 0 when it could.
  int ReadError() const { return m_Reader.StreamError(); }

  // False, with the reason in `error`, when any part of the JSON is refused.
  bool Run(std::string& error) {
    // Parsing threads that cannot be had leave the parsing, and the writing, to this
    // one.
    std::vector<std::thread> parsers;
    try {
      for (auto& pParser : m_pParsers) parsers.emplace_back([this, &pParser] { ParseAll(*pParser); });
    } catch (const std::system_error&) {
    }
    m_ParseHere = parsers.empty();
    const bool read = ReadAll();
    if (m_pBatch != nullptr && !m_pBatch->Pieces.Pieces.empty()) HandOver();
    m_Line.End(CImportLine::Parse);
    for (std::thread& parser : parsers) parser.join();
    // The faults in the order of the records: a record the writer refused came
    // before any a parser refused (the first of those counts), which came before
    // any fault the reader met after it.
    const CRecordParser* pFirst = nullptr;
    for (const auto& pParser : m_pParsers) {
      if (!pParser->Error().empty() && (pFirst == nullptr || pParser->ErrorIndex() < pFirst->ErrorIndex())) {
        pFirst = pParser.get();
      }
    }
    if (!m_Writer.Error().empty()) {
      error = m_Writer.Error();
    } else if (pFirst != nullptr) {
      error = pFirst->Error();
    } else if (!read || !m_Reader.Error().empty()) {
      error = "not the JSON form at " + m_Reader.Error();
    }
    return error.empty();
  }

 private:
  bool ReadAll() {
    bool sawRecords = false;
    const bool read = m_Reader.Object([&](const CJsonString& name) {
      const std::string_view key = name.View();
      if (key == "records") {
        if (sawRecords) return m_Reader.Fail("'records' is given twice");
        sawRecords = true;
        return m_Reader.Array([&] { return TakeRecord(); });
      }
      if (key == "header") {
        if (sawRecords || m_Taken > 0) return m_Reader.Fail("'header' must come first of the records");
        return TakeRecord();
      }
      CScalar value;
      if (!m_Reader.Scalar(value)) return false;
      if (key == "encoding") {
        // The other threads read the code page once records went to them: it is not
        // changed after.
        CKitEncoding encoding;
        if (value.Kind != CScalar::EKind::String || !encoding.Open(std::string(value.Text.View()))) {
          return m_Reader.Fail("'encoding' is not one of win1252, win1251, win1250");
        }
        if (m_Taken > 0) return m_Reader.Fail("'encoding' must come before the records");
        return m_Encoding.Open(std::string(value.Text.View()));
      }
      if (key == "format") {
        return (value.Kind == CScalar::EKind::String && value.Text.View() == "esmkit") ||
               m_Reader.Fail("'format' is not \"esmkit\"");
      }
      if (key == "version") {
        int64_t version = 0;
        return (GetInteger(value, 1, KIT_JSON_VERSION, version)) ||
               m_Reader.Fail("'version' " + std::string(value.Text.View()) + " is not one this esmkit reads (1 to " +
                             std::to_string(KIT_JSON_VERSION) + ")");
      }
      return m_Reader.Fail("unknown key '" + std::string(key) + "' in the top object");
    });
    if (!read) return false;
    if (!m_Reader.AtEnd()) return m_Reader.Fail("more text after the JSON object");
    if (!sawRecords) return m_Reader.Fail("no 'records' array");
    return true;
  }

  // Cuts the record's text into the batch being filled; false once the other
  // threads stopped.
  bool TakeRecord() {
    if (m_pBatch == nullptr) {
      if ((m_pBatch = m_Line.Take(CImportLine::Read)) == nullptr) return false;
      m_pBatch->Pieces.Clear();
      m_pBatch->Count = 0;
      m_pBatch->FirstIndex = m_Taken;
    }
    if (!m_Reader.TakeValue(m_pBatch->Pieces)) return false;
    ++m_Taken;
    if (m_pBatch->IsFull()) HandOver();
    return true;
  }

  // The batch being filled goes on to be parsed.
  void HandOver() {
    CImportBatch* pBatch = m_pBatch;
    m_pBatch = nullptr;
    if (m_ParseHere) {
      Parse(*m_pParsers[0], pBatch);
    } else {
      m_Line.Put(CImportLine::Parse, pBatch);
    }
  }

  // A parsing thread.
  void ParseAll(CRecordParser& parser) {
    while (CImportBatch* pBatch = m_Line.Take(CImportLine::Parse)) {
      if (!Parse(parser, pBatch)) break;
    }
  }
  // Parses the batch and writes it in its turn, with the records made before any
  // refused; false when one was: the reading and parsing stop, and no batch after
  // this one is written.
  bool Parse(CRecordParser& parser, CImportBatch* pBatch) {
    const bool parsed = parser.ParseBatch(*pBatch);
    if (!parsed) {
      m_Line.WriteNoneAfter(pBatch->FirstIndex);
      m_Line.Stop(CImportLine::Read);
      m_Line.Stop(CImportLine::Parse);
    }
    for (CImportBatch* pNext = m_Line.ToWrite(pBatch); pNext != nullptr; pNext = m_Line.NextToWrite()) {
      if (!Write(pNext)) return false;
    }
    return parsed;
  }

  // Writes the batch and frees it; false when a record was refused, and every step
  // stops.
  bool Write(CImportBatch* pBatch) {
    if (!m_Writer.WriteBatch(*pBatch)) {
      m_Line.Stop(CImportLine::Read);
      m_Line.Stop(CImportLine::Parse);
      return false;
    }
    m_Line.Put(CImportLine::Read, pBatch);
    return true;
  }

  CJsonReader m_Reader;
  CKitEncoding m_Encoding;
  CImportLine m_Line;
  std::unique_ptr<CRecordParser> m_pParsers[2];
  CRecordWriter m_Writer;
  CImportBatch* m_pBatch = nullptr;  // the batch being filled
  bool m_ParseHere = false;          // no parsing threads
  int32_t m_Taken = 0;               // records cut out
};
}  // namespace

int RunKitImport(CKitContext& context, const std::string& jsonPath, const std::string& outPath) {
  FILE* pFile = jsonPath == "-" ? stdin : std::fopen(jsonPath.c_str(), "rb");
  if (pFile == nullptr) {
    std::fprintf(context.pErr, "esmkit: cannot open '%s': %s\n", jsonPath.c_str(), std::strerror(errno));
    return KIT_EXIT_FAILURE;
  }
  struct CCloser {
    FILE* pFile;
    ~CCloser() {
      if (pFile != stdin) std::fclose(pFile);
    }
  } closer{pFile};

  // The records are written as they are read, to a file beside the output that
  // takes its place only when the whole JSON was taken.
  CKitOutput output;
  SystemErrorHandler.ClearErrors();
  if (!output.Open(outPath)) {
    ReportKitWriteFailure(context, outPath);
    return KIT_EXIT_FAILURE;
  }
  auto importer = std::make_unique<CImporter>(context, pFile, output);
  std::string error;
  const bool read = importer->Run(error);
  if (importer->ReadError() != 0) {
    std::fprintf(context.pErr, "esmkit: cannot read '%s': %s\n", jsonPath.c_str(),
                 std::strerror(importer->ReadError()));
    return KIT_EXIT_FAILURE;
  }
  if (!read && importer->WriteFailed()) {
    ReportKitWriteFailure(context, outPath);
    return KIT_EXIT_FAILURE;
  }
  if (!read) {
    std::fprintf(context.pErr, "esmkit: '%s': %s; nothing written\n", jsonPath.c_str(), error.c_str());
    return KIT_EXIT_FAILURE;
  }
  if (output.Commit()) return KIT_EXIT_OK;
  ReportKitWriteFailure(context, outPath);
  return KIT_EXIT_FAILURE;
}
