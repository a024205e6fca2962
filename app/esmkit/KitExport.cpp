// esmkit export: a record file as its JSON form (docs/json-form.md), each record
// with its fields by name and its subrecords in a form that keeps every byte.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "app/esmkit/KitJson.h"
#include "app/esmkit/KitJsonWriter.h"
#include "app/esmkit/KitLoad.h"
#include "app/esmkit/KitRecord.h"
#include "app/esmkit/KitRecordStream.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmRecordReader.h"
#include "esm/core/EsmSubData.h"
#include "esm/core/EsmValues.h"
#include "support/ErrorHandler.h"
#include "support/GenFile.h"
#include "support/SafeFile.h"

namespace {
class CExporter {
 public:
  CExporter(const CKitContext& context, bool withFields) : m_CodePage(context.Encoding) {
    if (!withFields) return;
    for (const int32_t id : KitFieldIDs()) {
      if (id != ESM_FIELD_ID && id != ESM_FIELD_DELETE) m_Fields.emplace_back(id, std::string(GetEsmFieldName(id)));
    }
  }

  // Where the records go from now on.
  void Into(CJsonOut& out) { m_pOut = &out; }

  // The record numbered `index` in its file, with what its place there puts before
  // and after it: the file's header stands apart, then the list of the others opens.
  // `headerFirst` tells the next record whether this one was the header.
  bool Placed(CEsmRecord* pRecord, std::string_view bytes, int32_t index, bool& headerFirst) {
    const bool header = index == 0 && pRecord->IsType(EsmTypes::TES3);
    if (header) {
      m_pOut->Raw(",\n\"header\":\n");
    } else if (index == 0) {
      m_pOut->Raw(LIST_OPENING);
      m_pOut->Raw("\n");
    } else {
      m_pOut->Raw(index == 1 && headerFirst ? "\n" : ",\n");
    }
    const bool written = Record(pRecord, bytes);
    if (header) m_pOut->Raw(LIST_OPENING);
    headerFirst = header;
    return written;
  }
  // What opens the list of the records that are no header.
  static constexpr const char* LIST_OPENING = ",\n\"records\": [";

  // The record and its bytes: those it was read from, or those it writes when they
  // are not at hand.
  bool Record(CEsmRecord* pRecord, std::string_view bytes) {
    if (bytes.size() < static_cast<size_t>(ESM_RECORD_HEADER_SIZE) && !m_Writer.OfRecord(pRecord, bytes)) return false;
    std::vector<CEsmSubView>& subs = m_Subs;
    std::vector<CEsmSubRecord*>& objects = m_Objects;
    SplitEsmSubRecords(bytes, subs);
    pRecord->GetFileSubRecords(objects);
    // Subrecords that do not line up with the bytes are written as plain blocks.
    if (objects.size() != subs.size()) objects.assign(subs.size(), nullptr);

    m_pOut->Raw("{\"type\": ");
    m_pOut->Type(bytes.substr(0, 4));
    m_pOut->Raw(", \"id\": ");
    CodePageText(pRecord->GetID());
    m_pOut->Raw(", \"flags\": ");
    m_pOut->Number(LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 12));
    const uint32_t word = LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 8);
    if (word != 0) {
      m_pOut->Raw(", \"header_word\": ");
      m_pOut->Number(word);
    }
    if (!IsKnownKitType(pRecord->GetType())) m_pOut->Raw(", \"unknown_type\": true");

    if (!m_Fields.empty()) {
      m_pOut->Raw(",\n \"fields\": {");
      bool first = true;
      for (const auto& [id, name] : m_Fields) {
        const char* pText = pRecord->GetFieldString(id);
        if (pText == nullptr || *pText == '\0') continue;
        m_pOut->Raw(first ? "\"" : ", \"");
        m_pOut->Raw(name);
        m_pOut->Raw("\": ");
        FieldValue(pRecord, id, pText);
        first = false;
      }
      m_pOut->Raw("}");
    }
    m_pOut->Raw(",\n \"subrecords\": [");
    for (size_t i = 0; i < subs.size(); ++i) {
      m_pOut->Raw(i == 0 ? "\n  " : ",\n  ");
      SubRecord(subs[i], objects[i]);
      m_pOut->EndPart();
    }
    m_pOut->Raw("]}");
    return true;
  }

 private:
  // A text of the code page as a JSON string; a byte without a character shows as
  // U+FFFD.
  void CodePageText(std::string_view text) {
    if (m_CodePage.IsExact(text)) {
      m_pOut->Text(text, m_CodePage.Utf8Table());
    } else {
      m_pOut->String(m_CodePage.ToUtf8(text));
    }
  }

  EsmSubKind FormOf(const CEsmSubRecord* pSub) {
    if (pSub == nullptr) return EsmSubKind::Block;
    const std::type_info* pClass = &typeid(*pSub);
    for (const auto& [pKnown, form] : m_Forms) {
      if (pKnown == pClass) return form;
    }
    const EsmSubKind form = pSub->GetSubKind();
    m_Forms.emplace_back(pClass, form);
    return form;
  }

  void SubRecord(const CEsmSubView& sub, const CEsmSubRecord* pObject) {
    m_pOut->Raw("{\"type\": ");
    m_pOut->Type(sub.Type);
    if (Values(sub, pObject)) return;
    const auto* pData = reinterpret_cast<const uint8_t*>(sub.Data.data());
    const size_t size = sub.Data.size();
    const EsmSubKind form = FormOf(pObject);
    // The declared size is stated where the block alone does not give it: a
    // negative size, or a data block of another size than its layout's.
    bool stateSize = sub.Size != static_cast<int32_t>(size);
    if (form == EsmSubKind::Data) {
      stateSize = stateSize || static_cast<const CEsmSubData*>(pObject)->GetLayout().Size != static_cast<int32_t>(size);
    }
    if (stateSize) {
      m_pOut->Raw(", \"size\": ");
      m_pOut->Number(sub.Size);
    }

    if (form == EsmSubKind::Name || (form == EsmSubKind::Raw && size > 0)) {
      // A text the JSON can hold: the bytes before the zeros that end the block,
      // with no zero among them and a character for each. A plain block is taken
      // for a text only when it reads as one.
      size_t end = size;
      while (end > 0 && sub.Data[end - 1] == '\0') --end;
      const std::string_view body = sub.Data.substr(0, end);
      if (body.find('\0') == std::string_view::npos && m_CodePage.IsExact(body) &&
          (form == EsmSubKind::Name || IsKitText(sub.Data))) {
        m_pOut->Raw(", \"text\": ");
        m_pOut->Text(body, m_CodePage.Utf8Table());
        if (size - end != 1) {
          m_pOut->Raw(", \"zeros\": ");
          m_pOut->Number(static_cast<int64_t>(size - end));
        }
        m_pOut->Raw("}");
        return;
      }
    }
    if (form == EsmSubKind::Raw && Texts(sub.Data)) return;
    std::string number;
    if (form == EsmSubKind::Long && size == 4) {
      m_pOut->Raw(", \"long\": ");
      m_pOut->Number(LoadI32(pData));
    } else if (form == EsmSubKind::Short && size == 2) {
      m_pOut->Raw(", \"short\": ");
      m_pOut->Number(static_cast<int16_t>(LoadU16(pData)));
    } else if (form == EsmSubKind::Byte && size == 1) {
      m_pOut->Raw(", \"byte\": ");
      m_pOut->Number(pData[0]);
    } else if (form == EsmSubKind::Pair && size == 8) {
      m_pOut->Raw(", \"longs\": [");
      m_pOut->Number(LoadI32(pData));
      m_pOut->Raw(", ");
      m_pOut->Number(LoadI32(pData + 4));
      m_pOut->Raw("]");
    } else if (form == EsmSubKind::Float && size == 4 && !(number = KitFloatText(LoadF32(pData))).empty()) {
      m_pOut->Raw(", \"float\": ");
      m_pOut->Raw(number);
    } else {
      m_pOut->Raw(", \"base64\": ");
      m_pOut->Base64(sub.Data);
    }
    m_pOut->Raw("}");
  }

  // A plain block that is a list of texts, each ending in a zero (a script's variable
  // names), as the array of those texts; false (nothing written) for any other.
  bool Texts(std::string_view data) {
    if (data.size() < 2 || data.back() != '\0' || !IsKitText(data.substr(0, data.find('\0')))) return false;
    for (std::string_view rest = data; !rest.empty();) {
      const size_t end = rest.find('\0');
      const std::string_view text = rest.substr(0, end);
      if (text.empty() || !IsKitText(text) || !m_CodePage.IsExact(text)) return false;
      rest.remove_prefix(end + 1);
    }
    m_pOut->Raw(", \"texts\": [");
    for (std::string_view rest = data; !rest.empty();) {
      const size_t end = rest.find('\0');
      if (rest.size() != data.size()) m_pOut->Raw(", ");
      m_pOut->Text(rest.substr(0, end), m_CodePage.Utf8Table());
      rest.remove_prefix(end + 1);
    }
    m_pOut->Raw("]}");
    return true;
  }

  // A field's text as the JSON value of its kind: a number, true or false, or a text.
  void FieldValue(const CEsmRecord* pRecord, int32_t id, const char* pText) {
    const EsmFieldType type = pRecord->GetFieldType(id);
    const std::string_view typed = KitTypedJson(pText, type == EsmFieldType::Number, type == EsmFieldType::YesNo);
    if (!typed.empty()) return m_pOut->Raw(typed);
    CodePageText(pText);
  }

  // A data block with a layout as its named values, when each of them has a JSON
  // value that gives back its bytes; false (nothing written) otherwise.
  bool Values(const CEsmSubView& sub, const CEsmSubRecord* pObject) {
    const CEsmDataLayout* pLayout = pObject != nullptr ? pObject->GetValueLayout() : nullptr;
    if (pLayout == nullptr || sub.Size != static_cast<int32_t>(sub.Data.size()) || sub.Data.empty() ||
        pObject->GetDataSize() != sub.Size) {
      return false;
    }
    ListEsmBlockValues(pObject, *pLayout, m_Values, false);
    for (const CEsmBlockValue& value : m_Values) {
      if (value.Kind == EsmValueKind::Text && !m_CodePage.IsExact(value.Text)) return false;
    }
    m_pOut->Raw(", \"size\": ");
    m_pOut->Number(sub.Size);
    m_pOut->Raw(", \"values\": {");
    bool first = true;
    for (const CEsmBlockValue& value : m_Values) {
      if (!first) m_pOut->Raw(", ");
      first = false;
      m_pOut->String(value.Path);
      m_pOut->Raw(": ");
      if (value.Kind == EsmValueKind::Numbers) {
        // Straight from the block: a landscape's arrays hold some 30 000 numbers.
        const int32_t count = CountEsmNumbers(*value.pRow, pObject->GetDataSize());
        char* p = m_pOut->Room(static_cast<size_t>(count) * EsmNumbersRoom(*value.pRow) + 2);
        *p++ = '[';
        p = WriteEsmNumbers(*value.pRow, pObject->GetData(), count, ',', p);
        *p++ = ']';
        m_pOut->Advance(p);
        continue;
      }
      WriteKitBlockValue(*m_pOut, value, m_CodePage.Utf8Table());
    }
    m_pOut->Raw("}}");
    return true;
  }

  const CKitEncoding& m_CodePage;
  CJsonOut* m_pOut = nullptr;
  std::vector<CEsmBlockValue> m_Values;
  CKitBytes m_Writer;
  std::vector<std::pair<int32_t, std::string>> m_Fields;
  std::vector<std::pair<const std::type_info*, EsmSubKind>> m_Forms;
  std::vector<CEsmSubView> m_Subs;
  std::vector<CEsmSubRecord*> m_Objects;
};

// The message for a file the export stops in, after why it stops.
std::string NotReadWhole(const std::string& why) { return why + "\nesmkit: a file not read whole is not exported"; }

// A run of records and the JSON its records make, each after the separator its place
// in the file gives it.
struct CExportRun {
  CRecordRun Records;
  CKitBuffer Text{nullptr};
  int32_t Count = 0;  // records in Text
  // The record after them could not be read (or written): why.
  bool Failed = false;
  std::string Error;
  bool Ready = false;  // Text is complete
};

// Writes runs into their JSON, on a thread of its own: the records of a run are read
// by a reader of their own, which first reads the topic before the run for the
// responses at its start.
class CRunWriter {
 public:
  CRunWriter(const CKitContext& context, const std::string& path, bool withFields)
      : m_Path(path), m_Exporter(context, withFields) {}

  void Write(CExportRun& run) {
    run.Text.Shrink(0);
    run.Count = 0;
    run.Failed = false;
    run.Error.clear();
    const CRecordRun& records = run.Records;
    CEsmRecordReader reader(m_Owner, false);
    if (!records.Topic.empty()) {
      Attach(reader, records.Topic, records.TopicOffset, records.TopicIndex);
      reader.Next();
    }
    Attach(reader, records.Bytes, records.Offset, records.FirstIndex);
    CJsonOut out(run.Text);
    m_Exporter.Into(out);
    // The first run holds the first two records: the second knows whether the first
    // was the header.
    bool headerFirst = false;
    for (;;) {
      CEsmRecord* pRecord = reader.Next();
      SystemErrorHandler.ClearErrors();
      if (pRecord == nullptr) {
        if (reader.Failed()) Fail(run, reader.GetFailure());
        return;
      }
      if (!m_Exporter.Placed(pRecord, reader.GetSpan(), reader.GetIndex(), headerFirst)) {
        run.Failed = true;
        run.Error = "a record of '" + m_Path + "' cannot be written";
        return;
      }
      ++run.Count;
    }
  }

 private:
  void Attach(CEsmRecordReader& reader, const std::string& bytes, int64_t offset, int32_t index) {
    const auto* pBytes = reinterpret_cast<const uint8_t*>(bytes.data());
    m_Memory.AttachMemory(pBytes, bytes.size());
    reader.Attach(m_Memory, static_cast<int64_t>(bytes.size()), pBytes, offset);
    reader.SetNextIndex(index);
  }

  void Fail(CExportRun& run, const CEsmReadFailure& failure) {
    CKitSource failed;
    failed.Path = m_Path;
    TakeKitReadFailure(failed.Failure, failure);
    // Stray bytes are named without the reader's report of the short read.
    if (failure.Fault == EsmReadFault::StrayBytes) failed.Failure.Message.clear();
    run.Failed = true;
    run.Error = NotReadWhole(DescribeKitFailure(failed));
  }

  const std::string& m_Path;
  CExporter m_Exporter;
  // Makes the records; it lists none of them.
  CEsmFile m_Owner;
  CGenFile m_Memory;
};

// Where the JSON goes: a file that takes the target's place once complete, or the
// command's output; opened when the first record is ready.
class CExportTarget {
 public:
  CExportTarget(CKitContext& context, const std::string& outPath) : m_Context(context), m_OutPath(outPath) {}

  // The JSON's opening; false (reported) when the file cannot be made.
  bool Open() {
    FILE* pFile = m_Context.pOut;
    if (!m_OutPath.empty()) {
      if (!m_File.Open(m_OutPath.c_str())) {
        ReportKitWriteFailure(m_Context, m_OutPath);
        return false;
      }
      pFile = m_File.GetStream();
    }
    m_pBuffer = std::make_unique<CKitBuffer>(pFile);
    CJsonOut out(*m_pBuffer);
    out.Raw("{\"encoding\": ");
    out.String(m_Context.Encoding.GetName());
    out.Raw(",\n\"format\": \"esmkit\",\n\"version\": ");
    out.Number(KIT_JSON_VERSION);
    return true;
  }
  CKitBuffer& Buffer() { return *m_pBuffer; }

  // Closes the JSON; the file takes the target's place when `complete`.
  int Close(bool complete) {
    m_pBuffer->Append("\n]}\n");
    bool written = m_pBuffer->Flush();
    if (!m_OutPath.empty()) {
      if (!complete || !written) {
        m_File.Abandon();
      } else if (!m_File.Commit()) {
        ReportKitWriteFailure(m_Context, m_OutPath);
        return KIT_EXIT_FAILURE;
      }
    } else {
      written = std::fflush(m_Context.pOut) == 0 && written;
    }
    if (!written) {
      std::fprintf(m_Context.pErr, "esmkit: cannot write '%s': %s\n",
                   m_OutPath.empty() ? "standard output" : m_OutPath.c_str(), std::strerror(errno));
      return KIT_EXIT_FAILURE;
    }
    return complete ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
  }

 private:
  CKitContext& m_Context;
  const std::string& m_OutPath;
  CSafeFile m_File;
  std::unique_ptr<CKitBuffer> m_pBuffer;
};

// A file cut into runs on this thread, each run written into its JSON by one of the
// writing threads, and the JSON of the runs written out here in their order. At most
// RUNS runs are at work at once.
class CExportLine {
 public:
  CExportLine(CKitContext& context, const std::string& path, bool withFields, CRecordSlicer& slicer)
      : m_Context(context), m_Path(path), m_Slicer(slicer) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t writers = std::min<size_t>(cores, MAX_WRITERS);
    for (size_t i = 0; i < 2 * writers + 2; ++i) {
      m_Runs.push_back(std::make_unique<CExportRun>());
      m_Spare.push_back(m_Runs.back().get());
    }
    for (size_t i = 0; i < writers; ++i) m_Writers.push_back(std::make_unique<CRunWriter>(context, path, withFields));
    for (size_t i = 0; i < writers; ++i) m_Threads.emplace_back([this, i] { WriteRuns(*m_Writers[i]); });
  }
  ~CExportLine() {
    {
      const std::lock_guard<std::mutex> hold(m_Lock);
      m_Stop = true;
      m_ToWrite.clear();
    }
    m_ForWriters.notify_all();
    for (std::thread& thread : m_Threads) thread.join();
  }
  CExportLine(const CExportLine&) = delete;
  CExportLine& operator=(const CExportLine&) = delete;

  int Run(const std::string& outPath) {
    CExportTarget target(m_Context, outPath);
    bool opened = false;
    std::string error;
    for (bool cut = false;;) {
      // Every spare run is cut before the next is waited for.
      while (!cut && !m_Spare.empty()) {
        CExportRun* pRun = m_Spare.back();
        if (!m_Slicer.Next(pRun->Records)) {
          cut = true;
          break;
        }
        m_Spare.pop_back();
        pRun->Ready = false;
        m_InOrder.push_back(pRun);
        {
          const std::lock_guard<std::mutex> hold(m_Lock);
          m_ToWrite.push_back(pRun);
        }
        m_ForWriters.notify_one();
      }
      if (m_InOrder.empty()) break;
      CExportRun* pRun = m_InOrder.front();
      {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_ForLine.wait(hold, [pRun] { return pRun->Ready; });
      }
      m_InOrder.pop_front();
      m_Spare.push_back(pRun);
      // A file whose first record cannot be read is not exported at all.
      if (!opened && pRun->Count == 0 && pRun->Failed) {
        error = pRun->Error;
        break;
      }
      if (!opened && !(opened = target.Open())) return KIT_EXIT_FAILURE;
      target.Buffer().HandOverFrom(pRun->Text);
      if (pRun->Failed) {
        error = pRun->Error;
        break;
      }
    }
    if (error.empty() && m_Slicer.ReadError() != 0) {
      error = NotReadWhole("cannot read '" + m_Path + "': " + std::strerror(m_Slicer.ReadError()));
    }
    if (!opened) {
      if (error.empty() && !(opened = target.Open())) return KIT_EXIT_FAILURE;
      if (!opened) {
        std::fprintf(m_Context.pErr, "esmkit: %s\n", error.c_str());
        return KIT_EXIT_FAILURE;
      }
    }
    if (!error.empty()) std::fprintf(m_Context.pErr, "esmkit: %s\n", error.c_str());
    return target.Close(error.empty());
  }

 private:
  static constexpr size_t MAX_WRITERS = 8;

  void WriteRuns(CRunWriter& writer) {
    for (;;) {
      CExportRun* pRun = nullptr;
      {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_ForWriters.wait(hold, [this] { return !m_ToWrite.empty() || m_Stop; });
        if (m_ToWrite.empty()) return;
        pRun = m_ToWrite.front();
        m_ToWrite.pop_front();
      }
      writer.Write(*pRun);
      {
        const std::lock_guard<std::mutex> hold(m_Lock);
        pRun->Ready = true;
      }
      m_ForLine.notify_one();
    }
  }

  CKitContext& m_Context;
  const std::string& m_Path;
  CRecordSlicer& m_Slicer;
  std::vector<std::unique_ptr<CExportRun>> m_Runs;
  std::vector<std::unique_ptr<CRunWriter>> m_Writers;
  std::vector<std::thread> m_Threads;
  // This thread's alone: runs free to cut, and those cut in their order.
  std::vector<CExportRun*> m_Spare;
  std::deque<CExportRun*> m_InOrder;
  // Shared: runs cut and not yet taken by a writer.
  std::mutex m_Lock;
  std::condition_variable m_ForWriters;
  std::condition_variable m_ForLine;
  std::deque<CExportRun*> m_ToWrite;
  bool m_Stop = false;
};

// A source that is no file of some size (a stream, an empty file) is read whole
// first; its records give their bytes by writing themselves.
int ExportLoaded(CKitContext& context, const std::string& path, const std::string& outPath, bool withFields) {
  struct stat info;
  // The reader measures a file before it reads it: a stream would read as empty.
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    std::fprintf(context.pErr, "esmkit: '%s' is not a file (a stream cannot be read)\n", path.c_str());
    return KIT_EXIT_FAILURE;
  }
  const std::unique_ptr<CKitSource> pSource = LoadKitSource(path, context.Load);
  if (!pSource->Complete) {
    std::fprintf(context.pErr, "esmkit: %s\n", NotReadWhole(DescribeKitFailure(*pSource)).c_str());
    return KIT_EXIT_FAILURE;
  }
  const CEsmFile& file = pSource->File;
  CExportTarget target(context, outPath);
  if (!target.Open()) return KIT_EXIT_FAILURE;
  CJsonOut out(target.Buffer());
  CExporter exporter(context, withFields);
  exporter.Into(out);
  if (file.GetNumRecords() == 0) out.Raw(CExporter::LIST_OPENING);
  bool ok = true;
  bool headerFirst = false;
  for (int32_t index = 0; ok && index < file.GetNumRecords(); ++index) {
    ok = exporter.Placed(file.GetRecord(index), std::string_view(), index, headerFirst);
  }
  if (!ok) std::fprintf(context.pErr, "esmkit: a record of '%s' cannot be written\n", path.c_str());
  return target.Close(ok);
}
}  // namespace

int RunKitExport(CKitContext& context, const std::string& path, const std::string& outPath, bool withFields) {
  const std::unique_ptr<CRecordSlicer> pSlicer = CRecordSlicer::Open(path);
  if (pSlicer == nullptr) return ExportLoaded(context, path, outPath, withFields);
  CExportLine line(context, path, withFields, *pSlicer);
  return line.Run(outPath);
}
