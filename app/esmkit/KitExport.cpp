// esmkit export: a record file as its JSON form (docs/json-form.md), each record
// with its fields by name and its subrecords in a form that keeps every byte.
#include <cerrno>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/esmkit/KitJson.h"
#include "app/esmkit/KitJsonWriter.h"
#include "app/esmkit/KitRecord.h"
#include "app/esmkit/KitRecordStream.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmSubData.h"
#include "esm/core/EsmValues.h"
#include "support/SafeFile.h"

namespace {
class CExporter {
 public:
  CExporter(const CKitContext& context, CJsonOut& out, bool withFields) : m_CodePage(context.Encoding), m_Out(out) {
    if (!withFields) return;
    for (const int32_t id : KitFieldIDs()) {
      if (id != ESM_FIELD_ID && id != ESM_FIELD_DELETE) m_Fields.emplace_back(id, std::string(GetEsmFieldName(id)));
    }
  }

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

    m_Out.Raw("{\"type\": ");
    m_Out.Type(bytes.substr(0, 4));
    m_Out.Raw(", \"id\": ");
    CodePageText(pRecord->GetID());
    m_Out.Raw(", \"flags\": ");
    m_Out.Number(LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 12));
    const uint32_t word = LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 8);
    if (word != 0) {
      m_Out.Raw(", \"header_word\": ");
      m_Out.Number(word);
    }
    if (!IsKnownKitType(pRecord->GetType())) m_Out.Raw(", \"unknown_type\": true");

    if (!m_Fields.empty()) {
      m_Out.Raw(",\n \"fields\": {");
      bool first = true;
      for (const auto& [id, name] : m_Fields) {
        const char* pText = pRecord->GetFieldString(id);
        if (pText == nullptr || *pText == '\0') continue;
        m_Out.Raw(first ? "\"" : ", \"");
        m_Out.Raw(name);
        m_Out.Raw("\": ");
        FieldValue(pRecord, id, pText);
        first = false;
      }
      m_Out.Raw("}");
    }
    m_Out.Raw(",\n \"subrecords\": [");
    for (size_t i = 0; i < subs.size(); ++i) {
      m_Out.Raw(i == 0 ? "\n  " : ",\n  ");
      SubRecord(subs[i], objects[i]);
      m_Out.EndPart();
    }
    m_Out.Raw("]}");
    return true;
  }

 private:
  // A text of the code page as a JSON string; a byte without a character shows as
  // U+FFFD.
  void CodePageText(std::string_view text) {
    if (m_CodePage.IsExact(text)) {
      m_Out.Text(text, m_CodePage.Utf8Table());
    } else {
      m_Out.String(m_CodePage.ToUtf8(text));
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
    m_Out.Raw("{\"type\": ");
    m_Out.Type(sub.Type);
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
      m_Out.Raw(", \"size\": ");
      m_Out.Number(sub.Size);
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
        m_Out.Raw(", \"text\": ");
        m_Out.Text(body, m_CodePage.Utf8Table());
        if (size - end != 1) {
          m_Out.Raw(", \"zeros\": ");
          m_Out.Number(static_cast<int64_t>(size - end));
        }
        m_Out.Raw("}");
        return;
      }
    }
    if (form == EsmSubKind::Raw && Texts(sub.Data)) return;
    std::string number;
    if (form == EsmSubKind::Long && size == 4) {
      m_Out.Raw(", \"long\": ");
      m_Out.Number(LoadI32(pData));
    } else if (form == EsmSubKind::Short && size == 2) {
      m_Out.Raw(", \"short\": ");
      m_Out.Number(static_cast<int16_t>(LoadU16(pData)));
    } else if (form == EsmSubKind::Byte && size == 1) {
      m_Out.Raw(", \"byte\": ");
      m_Out.Number(pData[0]);
    } else if (form == EsmSubKind::Pair && size == 8) {
      m_Out.Raw(", \"longs\": [");
      m_Out.Number(LoadI32(pData));
      m_Out.Raw(", ");
      m_Out.Number(LoadI32(pData + 4));
      m_Out.Raw("]");
    } else if (form == EsmSubKind::Float && size == 4 && !(number = KitFloatText(LoadF32(pData))).empty()) {
      m_Out.Raw(", \"float\": ");
      m_Out.Raw(number);
    } else {
      m_Out.Raw(", \"base64\": ");
      m_Out.Base64(sub.Data);
    }
    m_Out.Raw("}");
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
    m_Out.Raw(", \"texts\": [");
    for (std::string_view rest = data; !rest.empty();) {
      const size_t end = rest.find('\0');
      if (rest.size() != data.size()) m_Out.Raw(", ");
      m_Out.Text(rest.substr(0, end), m_CodePage.Utf8Table());
      rest.remove_prefix(end + 1);
    }
    m_Out.Raw("]}");
    return true;
  }

  // A field's text as the JSON value of its kind: a number, true or false, or a text.
  void FieldValue(const CEsmRecord* pRecord, int32_t id, const char* pText) {
    const EsmFieldType type = pRecord->GetFieldType(id);
    const std::string_view typed = KitTypedJson(pText, type == EsmFieldType::Number, type == EsmFieldType::YesNo);
    if (!typed.empty()) return m_Out.Raw(typed);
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
    m_Out.Raw(", \"size\": ");
    m_Out.Number(sub.Size);
    m_Out.Raw(", \"values\": {");
    bool first = true;
    for (const CEsmBlockValue& value : m_Values) {
      if (!first) m_Out.Raw(", ");
      first = false;
      m_Out.String(value.Path);
      m_Out.Raw(": ");
      if (value.Kind == EsmValueKind::Numbers) {
        // Straight from the block: a landscape's arrays hold some 30 000 numbers.
        const int32_t count = CountEsmNumbers(*value.pRow, pObject->GetDataSize());
        char* p = m_Out.Room(static_cast<size_t>(count) * EsmNumbersRoom(*value.pRow) + 2);
        *p++ = '[';
        p = WriteEsmNumbers(*value.pRow, pObject->GetData(), count, ',', p);
        *p++ = ']';
        m_Out.Advance(p);
        continue;
      }
      WriteKitBlockValue(m_Out, value, m_CodePage.Utf8Table());
    }
    m_Out.Raw("}}");
    return true;
  }

  const CKitEncoding& m_CodePage;
  CJsonOut& m_Out;
  std::vector<CEsmBlockValue> m_Values;
  CKitBytes m_Writer;
  std::vector<std::pair<int32_t, std::string>> m_Fields;
  std::vector<std::pair<const std::type_info*, EsmSubKind>> m_Forms;
  std::vector<CEsmSubView> m_Subs;
  std::vector<CEsmSubRecord*> m_Objects;
};
}  // namespace

int RunKitExport(CKitContext& context, const std::string& path, const std::string& outPath, bool withFields) {
  CRecordStream records(context, path);
  std::string_view bytes;
  CEsmRecord* pRecord = records.Next(bytes);
  if (!records.Error().empty()) {
    std::fprintf(context.pErr, "esmkit: %s\nesmkit: a file not read whole is not exported\n", records.Error().c_str());
    return KIT_EXIT_FAILURE;
  }
  FILE* pFile = context.pOut;
  // The JSON goes to a file beside the target that replaces it once complete.
  CSafeFile target;
  if (!outPath.empty()) {
    if (!target.Open(outPath.c_str())) {
      ReportKitWriteFailure(context, outPath);
      return KIT_EXIT_FAILURE;
    }
    pFile = target.GetStream();
  }
  CKitBuffer buffer(pFile);
  CJsonOut out(buffer);
  CExporter exporter(context, out, withFields);
  out.Raw("{\"encoding\": ");
  out.String(context.Encoding.GetName());
  out.Raw(",\n\"format\": \"esmkit\",\n\"version\": ");
  out.Number(KIT_JSON_VERSION);
  bool ok = true;
  if (pRecord != nullptr && pRecord->IsType(EsmTypes::TES3)) {
    out.Raw(",\n\"header\":\n");
    ok = exporter.Record(pRecord, bytes);
    pRecord = records.Next(bytes);
  }
  out.Raw(",\n\"records\": [");
  for (bool first = true; ok && pRecord != nullptr; pRecord = records.Next(bytes), first = false) {
    out.Raw(first ? "\n" : ",\n");
    ok = exporter.Record(pRecord, bytes);
  }
  out.Raw("\n]}\n");
  if (!ok) std::fprintf(context.pErr, "esmkit: a record of '%s' cannot be written\n", path.c_str());
  if (!records.Error().empty()) {
    std::fprintf(context.pErr, "esmkit: %s\nesmkit: a file not read whole is not exported\n", records.Error().c_str());
    ok = false;
  }
  bool written = buffer.Flush();
  if (!outPath.empty()) {
    if (!ok || !written) {
      target.Abandon();
    } else if (!target.Commit()) {
      ReportKitWriteFailure(context, outPath);
      return KIT_EXIT_FAILURE;
    }
  } else {
    written = std::fflush(pFile) == 0 && written;
  }
  if (!written) {
    std::fprintf(context.pErr, "esmkit: cannot write '%s': %s\n", outPath.empty() ? "standard output" : outPath.c_str(),
                 std::strerror(errno));
    return KIT_EXIT_FAILURE;
  }
  return ok ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
