#include "app/esmkit/KitJson.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeinfo>
#include <unordered_map>

#include "app/esmkit/KitRecord.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmSubData.h"
#include "esm/core/EsmTopicRecord.h"
#include "support/ErrorHandler.h"

namespace {
constexpr int JSON_VERSION = 1;
constexpr size_t FLUSH_SIZE = 1 << 20;
constexpr size_t RECORD_HEADER_SIZE = 16;
// A text may be followed by at most this many zero bytes in the JSON form; more is
// no text but a block.
constexpr int64_t MAX_ZEROS = 1 << 16;

const char s_Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The code page as two tables, for the many texts of a file: each byte's UTF-8,
// and each UTF-8 sequence's byte. Built from the converter's own answers, so it
// gives the same texts, only faster.
class CCodePage {
 public:
  explicit CCodePage(const CKitEncoding& encoding) {
    for (int byte = 0; byte < 256; ++byte) {
      const std::string one(1, static_cast<char>(byte));
      if (byte < 0x80) {
        m_Utf8[byte] = one;
        m_Defined[byte] = true;
        continue;
      }
      m_Utf8[byte] = encoding.ToUtf8(one);
      m_Defined[byte] = m_Utf8[byte] != REPLACEMENT && encoding.FromUtf8(m_Utf8[byte]) == one;
      if (m_Defined[byte]) m_Bytes.emplace(m_Utf8[byte], static_cast<char>(byte));
    }
  }

  // Appends the text as UTF-8; false when a byte has no character (it shows as
  // U+FFFD).
  bool AppendUtf8(std::string& out, std::string_view text) const {
    bool exact = true;
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80) continue;
      out.append(text.data() + run, i - run);
      run = i + 1;
      out += m_Defined[byte] ? m_Utf8[byte] : REPLACEMENT;
      exact = exact && m_Defined[byte];
    }
    out.append(text.data() + run, text.size() - run);
    return exact;
  }
  std::string ToUtf8(std::string_view text) const {
    std::string out;
    AppendUtf8(out, text);
    return out;
  }
  // True when every byte of the text has a character.
  bool IsExact(std::string_view text) const {
    for (const char c : text) {
      if (!m_Defined[static_cast<unsigned char>(c)]) return false;
    }
    return true;
  }
  // The UTF-8 of each byte.
  const std::string* Utf8Table() const { return m_Utf8; }

  // The bytes of a UTF-8 text; false when a character is not in the code page.
  bool FromUtf8(std::string_view text, std::string& out) const {
    out.clear();
    for (size_t i = 0; i < text.size();) {
      const auto lead = static_cast<unsigned char>(text[i]);
      if (lead < 0x80) {
        out += static_cast<char>(lead);
        ++i;
        continue;
      }
      const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      const auto found = m_Bytes.find(std::string(text.substr(i, length)));
      if (found == m_Bytes.end()) return false;
      out += found->second;
      i += length;
    }
    return true;
  }

 private:
  static constexpr const char* REPLACEMENT = "\xEF\xBF\xBD";
  std::string m_Utf8[256];
  bool m_Defined[256] = {};
  std::unordered_map<std::string, char> m_Bytes;
};

// ---- writing ----

// The JSON text, written to a stream through a buffer of its own.
class CJsonOut {
 public:
  explicit CJsonOut(FILE* pFile) : m_pFile(pFile), m_Buffer(FLUSH_SIZE) {}

  void Raw(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    m_Used += text.size();
  }
  void Number(int64_t value) {
    char text[24];
    char* p = text + sizeof(text);
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    Raw(std::string_view(p, static_cast<size_t>(text + sizeof(text) - p)));
  }

  // A UTF-8 text as a JSON string.
  void String(std::string_view text) { Text(text, nullptr); }

  // A text of the code page as a JSON string of its UTF-8; the code page must have
  // a character for every byte of it (see CCodePage::IsExact).
  void Text(std::string_view text, const std::string* pUtf8) {
    static const char s_Hex[] = "0123456789abcdef";
    // Six characters at most for a byte: an escape, or a code page character.
    char* p = Room(text.size() * 6 + 2);
    char* const pStart = p;
    *p++ = '"';
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80 && pUtf8 != nullptr) {
        const std::string& utf8 = pUtf8[byte];
        std::memcpy(p, utf8.data(), utf8.size());
        p += utf8.size();
      } else if (byte >= 0x20 && byte != '"' && byte != '\\') {
        *p++ = c;
      } else {
        *p++ = '\\';
        switch (byte) {
          case '"': *p++ = '"'; break;
          case '\\': *p++ = '\\'; break;
          case '\n': *p++ = 'n'; break;
          case '\r': *p++ = 'r'; break;
          case '\t': *p++ = 't'; break;
          default:
            std::memcpy(p, "u00", 3);
            p[3] = s_Hex[byte >> 4];
            p[4] = s_Hex[byte & 15];
            p += 5;
        }
      }
    }
    *p++ = '"';
    m_Used += static_cast<size_t>(p - pStart);
  }

  // A type code: its four bytes as the characters of the same numbers.
  void Type(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        text += c;
      } else {
        text += static_cast<char>(0xC0 | byte >> 6);
        text += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    String(text);
  }

  void Base64(std::string_view bytes) {
    char* p = Room(bytes.size() / 3 * 4 + 8);
    char* const pStart = p;
    *p++ = '"';
    const auto* pIn = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
      const uint32_t v = static_cast<uint32_t>(pIn[i]) << 16 | static_cast<uint32_t>(pIn[i + 1]) << 8 | pIn[i + 2];
      p[0] = s_Base64[v >> 18];
      p[1] = s_Base64[(v >> 12) & 63];
      p[2] = s_Base64[(v >> 6) & 63];
      p[3] = s_Base64[v & 63];
      p += 4;
    }
    if (i < bytes.size()) {
      uint32_t v = static_cast<uint32_t>(pIn[i]) << 16;
      if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(pIn[i + 1]) << 8;
      p[0] = s_Base64[v >> 18];
      p[1] = s_Base64[(v >> 12) & 63];
      p[2] = i + 1 < bytes.size() ? s_Base64[(v >> 6) & 63] : '=';
      p[3] = '=';
      p += 4;
    }
    *p++ = '"';
    m_Used += static_cast<size_t>(p - pStart);
  }

  bool Flush() {
    if (m_Used > 0 && std::fwrite(m_Buffer.data(), 1, m_Used, m_pFile) != m_Used) m_Failed = true;
    m_Used = 0;
    return !m_Failed;
  }

 private:
  // Space for n more characters at the end of the buffer.
  char* Room(size_t n) {
    if (m_Used + n > m_Buffer.size()) {
      Flush();
      if (n > m_Buffer.size()) m_Buffer.resize(n);
    }
    return m_Buffer.data() + m_Used;
  }

  FILE* m_pFile;
  std::vector<char> m_Buffer;
  size_t m_Used = 0;
  bool m_Failed = false;
};


// A float in the shortest decimal that reads back as the same bits, with a point
// or exponent so that it reads as a decimal; "" when there is none (not finite).
std::string FloatText(float value) {
  if (!std::isfinite(value)) return std::string();
  char text[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value && std::signbit(std::strtof(text, nullptr)) == std::signbit(value)) break;
  }
  std::string result = text;
  const float back = std::strtof(result.c_str(), nullptr);
  if (std::memcmp(&back, &value, sizeof(float)) != 0) return std::string();
  if (result.find_first_of(".e") == std::string::npos) result += ".0";
  return result;
}

// What the JSON makes of a subrecord of a class.
enum class ESubForm : uint8_t { Block, Name, Raw, Long, Short, Byte, Float, Pair, Data };

ESubForm FormOfClass(const CEsmSubRecord* pSub) {
  if (dynamic_cast<const CEsmSubName*>(pSub) != nullptr || dynamic_cast<const CEsmSubName32*>(pSub) != nullptr) {
    return ESubForm::Name;
  }
  if (typeid(*pSub) == typeid(CEsmSubRecord)) return ESubForm::Raw;
  if (dynamic_cast<const TEsmSubNumber<int32_t>*>(pSub) != nullptr) return ESubForm::Long;
  if (dynamic_cast<const TEsmSubNumber<int16_t>*>(pSub) != nullptr) return ESubForm::Short;
  if (dynamic_cast<const TEsmSubNumber<uint8_t>*>(pSub) != nullptr) return ESubForm::Byte;
  if (dynamic_cast<const TEsmSubNumber<float>*>(pSub) != nullptr) return ESubForm::Float;
  if (dynamic_cast<const TEsmSubNumber<CEsmLongPair, 8>*>(pSub) != nullptr) return ESubForm::Pair;
  if (dynamic_cast<const CEsmSubData*>(pSub) != nullptr) return ESubForm::Data;
  return ESubForm::Block;
}

class CExporter {
 public:
  CExporter(const CKitContext& context, CJsonOut& out) : m_CodePage(context.Encoding), m_Out(out) {
    for (const int32_t id : KitFieldIDs()) {
      if (id != ESM_FIELD_ID && id != ESM_FIELD_DELETE) m_Fields.emplace_back(id, std::string(GetEsmFieldName(id)));
    }
  }

  // The record and its bytes: those it was read from, or those it writes when they
  // are not at hand.
  bool Record(CEsmRecord* pRecord, std::string_view bytes) {
    if (bytes.size() < RECORD_HEADER_SIZE && !m_Writer.Write(pRecord, bytes)) return false;
    std::vector<CKitSubView>& subs = m_Subs;
    std::vector<CEsmSubRecord*>& objects = m_Objects;
    SplitKitSubRecords(bytes, subs);
    FlatKitSubRecords(pRecord, objects);
    // Subrecords that do not line up with the bytes are written as plain blocks.
    if (objects.size() != subs.size()) objects.assign(subs.size(), nullptr);

    m_Out.Raw("{\"type\": ");
    m_Out.Type(bytes.substr(0, 4));
    m_Out.Raw(", \"id\": ");
    m_Out.String(m_CodePage.ToUtf8(pRecord->GetID()));
    m_Out.Raw(", \"flags\": ");
    m_Out.Number(LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 12));
    const uint32_t word = LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 8);
    if (word != 0) {
      m_Out.Raw(", \"header_word\": ");
      m_Out.Number(word);
    }
    if (!IsKnownKitType(pRecord->GetType())) m_Out.Raw(", \"unknown_type\": true");

    m_Out.Raw(",\n \"fields\": {");
    bool first = true;
    for (const auto& [id, name] : m_Fields) {
      const char* pText = pRecord->GetFieldString(id);
      if (pText == nullptr || *pText == '\0') continue;
      m_Out.Raw(first ? "\"" : ", \"");
      m_Out.Raw(name);
      m_Out.Raw("\": ");
      const std::string_view text(pText);
      if (m_CodePage.IsExact(text)) {
        m_Out.Text(text, m_CodePage.Utf8Table());
      } else {
        m_Out.String(m_CodePage.ToUtf8(text));
      }
      first = false;
    }
    m_Out.Raw("},\n \"subrecords\": [");
    for (size_t i = 0; i < subs.size(); ++i) {
      m_Out.Raw(i == 0 ? "\n  " : ",\n  ");
      SubRecord(subs[i], objects[i]);
    }
    m_Out.Raw("]}");
    return true;
  }

 private:
  ESubForm FormOf(const CEsmSubRecord* pSub) {
    if (pSub == nullptr) return ESubForm::Block;
    const std::type_info* pClass = &typeid(*pSub);
    for (const auto& [pKnown, form] : m_Forms) {
      if (pKnown == pClass) return form;
    }
    const ESubForm form = FormOfClass(pSub);
    m_Forms.emplace_back(pClass, form);
    return form;
  }

  void SubRecord(const CKitSubView& sub, const CEsmSubRecord* pObject) {
    m_Out.Raw("{\"type\": ");
    m_Out.Type(sub.Type);
    const auto* pData = reinterpret_cast<const uint8_t*>(sub.Data.data());
    const size_t size = sub.Data.size();
    const ESubForm form = FormOf(pObject);
    // The declared size is stated where the block alone does not give it: a
    // negative size, or a data block of another size than its layout's.
    bool stateSize = sub.Size != static_cast<int32_t>(size);
    if (form == ESubForm::Data) {
      stateSize = stateSize || static_cast<const CEsmSubData*>(pObject)->GetLayout().Size != static_cast<int32_t>(size);
    }
    if (stateSize) {
      m_Out.Raw(", \"size\": ");
      m_Out.Number(sub.Size);
    }

    if (form == ESubForm::Name || (form == ESubForm::Raw && size > 0)) {
      // A text the JSON can hold: the bytes before the zeros that end the block,
      // with no zero among them and a character for each. A plain block is taken
      // for a text only when it reads as one.
      size_t end = size;
      while (end > 0 && sub.Data[end - 1] == '\0') --end;
      const std::string_view body = sub.Data.substr(0, end);
      if (body.find('\0') == std::string_view::npos && m_CodePage.IsExact(body) &&
          (form == ESubForm::Name || IsKitText(sub.Data))) {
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
    std::string number;
    if (form == ESubForm::Long && size == 4) {
      m_Out.Raw(", \"long\": ");
      m_Out.Number(LoadI32(pData));
    } else if (form == ESubForm::Short && size == 2) {
      m_Out.Raw(", \"short\": ");
      m_Out.Number(static_cast<int16_t>(LoadU16(pData)));
    } else if (form == ESubForm::Byte && size == 1) {
      m_Out.Raw(", \"byte\": ");
      m_Out.Number(pData[0]);
    } else if (form == ESubForm::Pair && size == 8) {
      m_Out.Raw(", \"longs\": [");
      m_Out.Number(LoadI32(pData));
      m_Out.Raw(", ");
      m_Out.Number(LoadI32(pData + 4));
      m_Out.Raw("]");
    } else if (form == ESubForm::Float && size == 4 && !(number = FloatText(LoadF32(pData))).empty()) {
      m_Out.Raw(", \"float\": ");
      m_Out.Raw(number);
    } else {
      m_Out.Raw(", \"base64\": ");
      m_Out.Base64(sub.Data);
    }
    m_Out.Raw("}");
  }

  CCodePage m_CodePage;
  CJsonOut& m_Out;
  CKitRecordWriter m_Writer;
  std::vector<std::pair<int32_t, std::string>> m_Fields;
  std::vector<std::pair<const std::type_info*, ESubForm>> m_Forms;
  std::vector<CKitSubView> m_Subs;
  std::vector<CEsmSubRecord*> m_Objects;
};


// ---- reading ----

using CJson = nlohmann::json;

// A type code from its four characters (each of number 0 to 255).
bool ParseTypeCode(const CJson& value, std::string& bytes) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  bytes.clear();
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

int DecodeBase64Char(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool DecodeBase64(const std::string& text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return false;
      v[k] = DecodeBase64Char(c);
      if (v[k] < 0) return false;
    }
    const uint32_t n = static_cast<uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    bytes += static_cast<char>(n >> 16);
    if (pad < 2) bytes += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) bytes += static_cast<char>(n & 0xFF);
  }
  return true;
}

bool DecodeHex(const std::string& text, std::string& bytes) {
  bytes.clear();
  int high = -1;
  for (const char c : text) {
    if (c == ' ') continue;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    if (high < 0) {
      high = digit;
    } else {
      bytes += static_cast<char>(high << 4 | digit);
      high = -1;
    }
  }
  return high < 0;
}

// A whole number of the JSON within [low, high].
bool GetInteger(const CJson& value, int64_t low, int64_t high, int64_t& out) {
  if (value.is_number_unsigned()) {
    const uint64_t v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(high)) return false;
    out = static_cast<int64_t>(v);
    return true;
  }
  if (!value.is_number_integer()) return false;
  out = value.get<int64_t>();
  return out >= low && out <= high;
}

void AppendLE(std::string& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A field value of the JSON as text; false for a value no field takes.
bool FieldText(const CJson& value, std::string& text) {
  if (value.is_string()) {
    text = value.get_ref<const std::string&>();
  } else if (value.is_boolean()) {
    text = value.get<bool>() ? "Yes" : "No";
  } else if (value.is_number_integer() || value.is_number_unsigned()) {
    text = value.dump();
  } else if (value.is_number_float()) {
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%.9g", value.get<double>());
    text = buffer;
  } else {
    return false;
  }
  return true;
}

// The events of the whole JSON text: the top object's small values and header are
// kept whole, each record of "records" is built alone, handled, and let go.
class CImporter {
 public:
  explicit CImporter(const CKitContext& context) {
    m_Encoding.Open(context.Encoding.GetName());
    m_CodePage = std::make_unique<CCodePage>(m_Encoding);
  }

  CEsmFile& File() { return m_File; }
  const std::string& Error() const { return m_Error; }
  bool SawRecords() const { return m_SawRecords; }

  // The interface of nlohmann::json::sax_parse.
  bool null() { return Value(CJson(nullptr)); }
  bool boolean(bool value) { return Value(CJson(value)); }
  bool number_integer(CJson::number_integer_t value) { return Value(CJson(value)); }
  bool number_unsigned(CJson::number_unsigned_t value) { return Value(CJson(value)); }
  bool number_float(CJson::number_float_t value, const std::string&) { return Value(CJson(value)); }
  bool string(std::string& value) { return Value(CJson(std::move(value))); }
  bool binary(CJson::binary_t&) { return Fail("binary values are not JSON text"); }
  bool start_object(size_t) { return Start(CJson::object()); }
  bool start_array(size_t) { return Start(CJson::array()); }
  bool end_object() { return End(); }
  bool end_array() { return End(); }
  bool key(std::string& key) {
    if (m_Stack.empty()) {
      m_TopKey = key;
    } else {
      m_Key = std::move(key);
    }
    return true;
  }
  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& error) {
    if (m_Error.empty()) m_Error = "not JSON at byte " + std::to_string(position) + ": " + error.what();
    return false;
  }

 private:
  bool Fail(const std::string& message) {
    if (m_Error.empty()) m_Error = message;
    return false;
  }

  CJson* Place(CJson&& value) {
    CJson& top = *m_Stack.back();
    if (top.is_array()) {
      top.push_back(std::move(value));
      return &top.back();
    }
    CJson& slot = top[m_Key];
    slot = std::move(value);
    return &slot;
  }

  bool Value(CJson&& value) {
    if (!m_Stack.empty()) {
      Place(std::move(value));
      return true;
    }
    if (m_Level == 0) return Fail("the JSON is not an object");
    return Deliver(std::move(value));
  }

  bool Start(CJson&& empty) {
    if (!m_Stack.empty()) {
      m_Stack.push_back(Place(std::move(empty)));
      return true;
    }
    if (m_Level == 0) {
      if (!empty.is_object()) return Fail("the JSON is not an object");
      m_Level = 1;
      return true;
    }
    if (!m_InRecords && m_TopKey == "records") {
      if (!empty.is_array()) return Fail("'records' is not an array");
      if (m_SawRecords) return Fail("'records' is given twice");
      m_InRecords = m_SawRecords = true;
      return true;
    }
    m_Root = std::move(empty);
    m_Stack.push_back(&m_Root);
    return true;
  }

  bool End() {
    if (m_Stack.empty()) {
      if (m_InRecords) {
        m_InRecords = false;
      } else {
        m_Level = 0;
      }
      return true;
    }
    m_Stack.pop_back();
    if (!m_Stack.empty()) return true;
    return Deliver(std::move(m_Root));
  }

  // A whole value of the top object, or one record.
  bool Deliver(CJson&& value) {
    if (m_InRecords) return AddRecord(value);
    if (m_TopKey == "encoding") {
      if (!value.is_string() || !m_Encoding.Open(value.get<std::string>())) {
        return Fail("'encoding' is not one of win1252, win1251, win1250");
      }
      if (m_File.GetNumRecords() > 0) return Fail("'encoding' must come before the records");
      m_CodePage = std::make_unique<CCodePage>(m_Encoding);
      return true;
    }
    if (m_TopKey == "format") {
      if (value != "esmkit") return Fail("'format' is not \"esmkit\"");
      return true;
    }
    if (m_TopKey == "version") {
      if (!value.is_number_integer() || value.get<int64_t>() < 1 || value.get<int64_t>() > JSON_VERSION) {
        return Fail("'version' " + value.dump() + " is not one this esmkit reads (1)");
      }
      return true;
    }
    if (m_TopKey == "header") {
      if (m_SawRecords) return Fail("'header' must come before 'records'");
      return AddRecord(value);
    }
    return Fail("unknown key '" + m_TopKey + "' in the top object");
  }

  bool RecordFail(CEsmRecord* pRecord, const std::string& message) {
    std::string where = "record " + std::to_string(m_Index);
    if (pRecord != nullptr) where += " (" + KitRecordLabel(pRecord, m_Encoding) + ")";
    return Fail(where + ": " + message);
  }

  // The data bytes of one subrecord entry, and its declared size.
  bool SubRecordBytes(const CJson& sub, std::string& data, int32_t& size, bool& sizeStated, std::string& why) {
    // One walk over the entry's keys: its form, and the size and zeros beside it.
    const CJson* pForm = nullptr;
    const CJson* pSize = nullptr;
    const CJson* pZeros = nullptr;
    std::string form;
    for (auto item = sub.begin(); item != sub.end(); ++item) {
      const std::string& key = item.key();
      if (key == "type") continue;
      if (key == "size") {
        pSize = &item.value();
      } else if (key == "zeros") {
        pZeros = &item.value();
      } else if (key == "text" || key == "base64" || key == "hex" || key == "long" || key == "short" ||
                 key == "byte" || key == "float" || key == "longs") {
        if (pForm != nullptr) {
          why = "give only one of text, base64, hex, long, short, byte, float, longs";
          return false;
        }
        pForm = &item.value();
        form = key;
      } else {
        why = "unknown key '" + key + "'";
        return false;
      }
    }
    if (pForm == nullptr) {
      why = "give one of text, base64, hex, long, short, byte, float, longs";
      return false;
    }
    if (pZeros != nullptr && form != "text") {
      why = "'zeros' goes only with 'text'";
      return false;
    }
    const CJson& value = *pForm;
    int64_t number = 0;
    if (form == "text") {
      int64_t zeros = 1;
      if (pZeros != nullptr && !GetInteger(*pZeros, 0, MAX_ZEROS, zeros)) {
        why = "'zeros' is not a count from 0 to " + std::to_string(MAX_ZEROS);
        return false;
      }
      if (!value.is_string() || !m_CodePage->FromUtf8(value.get_ref<const std::string&>(), data)) {
        why = "the text has characters that " + m_Encoding.GetName() + " lacks";
        return false;
      }
      data.append(static_cast<size_t>(zeros), '\0');
    } else if (form == "base64") {
      if (!value.is_string() || !DecodeBase64(value.get_ref<const std::string&>(), data)) {
        why = "'base64' is not base64";
        return false;
      }
    } else if (form == "hex") {
      if (!value.is_string() || !DecodeHex(value.get_ref<const std::string&>(), data)) {
        why = "'hex' is not pairs of hex digits";
        return false;
      }
    } else if (form == "long") {
      if (!GetInteger(value, INT32_MIN, UINT32_MAX, number)) {
        why = "'long' is not a 32-bit whole number";
        return false;
      }
      AppendLE(data, static_cast<uint32_t>(number), 4);
    } else if (form == "short") {
      if (!GetInteger(value, INT16_MIN, UINT16_MAX, number)) {
        why = "'short' is not a 16-bit whole number";
        return false;
      }
      AppendLE(data, static_cast<uint32_t>(number), 2);
    } else if (form == "byte") {
      if (!GetInteger(value, INT8_MIN, UINT8_MAX, number)) {
        why = "'byte' is not a number from -128 to 255";
        return false;
      }
      AppendLE(data, static_cast<uint32_t>(number), 1);
    } else if (form == "float") {
      const float single = value.is_number() ? static_cast<float>(value.get<double>()) : 0.0f;
      if (!value.is_number() || !std::isfinite(single)) {
        why = "'float' is not a number of 32-bit range";
        return false;
      }
      uint32_t bits;
      std::memcpy(&bits, &single, 4);
      AppendLE(data, bits, 4);
    } else {
      int64_t first = 0, second = 0;
      if (!value.is_array() || value.size() != 2 || !GetInteger(value[0], INT32_MIN, UINT32_MAX, first) ||
          !GetInteger(value[1], INT32_MIN, UINT32_MAX, second)) {
        why = "'longs' is not two 32-bit whole numbers";
        return false;
      }
      AppendLE(data, static_cast<uint32_t>(first), 4);
      AppendLE(data, static_cast<uint32_t>(second), 4);
    }
    if (data.size() > static_cast<size_t>(INT32_MAX)) {
      why = "the block is too large";
      return false;
    }
    size = static_cast<int32_t>(data.size());
    sizeStated = pSize != nullptr;
    if (sizeStated) {
      int64_t stated = 0;
      if (!GetInteger(*pSize, INT32_MIN, INT32_MAX, stated)) {
        why = "'size' is not a 32-bit whole number";
        return false;
      }
      // Only a block without bytes may state a size below zero.
      if (stated != size && !(stated < 0 && data.empty())) {
        why = "a block of " + std::to_string(data.size()) + " bytes cannot have the size " + std::to_string(stated);
        return false;
      }
      size = static_cast<int32_t>(stated);
    }
    return true;
  }

  bool AddRecord(const CJson& record) {
    m_Index = m_File.GetNumRecords();
    if (!record.is_object()) return RecordFail(nullptr, "not a JSON object");
    std::string type;
    if (!record.contains("type") || !ParseTypeCode(record["type"], type)) {
      return RecordFail(nullptr, "'type' is not four characters");
    }
    const EsmType code = MakeEsmType(type.c_str());
    const bool unknownType = record.contains("unknown_type") && record["unknown_type"] == true;
    if (!IsKnownKitType(code) && !unknownType) {
      return RecordFail(nullptr, "unknown record type '" + record["type"].get<std::string>() +
                                     "' (a type of the game's files, or \"unknown_type\": true)");
    }
    int64_t flags = 0, word = 0;
    if (record.contains("flags") && !GetInteger(record["flags"], INT32_MIN, UINT32_MAX, flags)) {
      return RecordFail(nullptr, "'flags' is not a 32-bit whole number");
    }
    if (record.contains("header_word") && !GetInteger(record["header_word"], INT32_MIN, UINT32_MAX, word)) {
      return RecordFail(nullptr, "'header_word' is not a 32-bit whole number");
    }
    const auto subs = record.find("subrecords");
    if (subs == record.end() || !subs->is_array()) return RecordFail(nullptr, "'subrecords' is not an array");

    // The record as a file holds it, after its type code.
    m_Bytes.assign(4, '\0');  // the size, once known
    AppendLE(m_Bytes, static_cast<uint32_t>(word), 4);
    AppendLE(m_Bytes, static_cast<uint32_t>(flags), 4);
    m_SizeStated.clear();
    std::string data;
    for (size_t j = 0; j < subs->size(); ++j) {
      const CJson& sub = (*subs)[j];
      std::string subType;
      if (!sub.is_object() || !sub.contains("type") || !ParseTypeCode(sub["type"], subType)) {
        return RecordFail(nullptr, "subrecord " + std::to_string(j) + ": 'type' is not four characters");
      }
      int32_t size = 0;
      bool stated = false;
      std::string why;
      data.clear();
      if (!SubRecordBytes(sub, data, size, stated, why)) {
        return RecordFail(nullptr, "subrecord " + std::to_string(j) + " (" + subType + "): " + why);
      }
      m_Bytes += subType;
      AppendLE(m_Bytes, static_cast<uint32_t>(size), 4);
      m_Bytes += data;
      m_SizeStated.push_back(stated);
    }
    const size_t body = m_Bytes.size() - 12;
    if (body > static_cast<size_t>(INT32_MAX)) return RecordFail(nullptr, "the record is too large");
    std::string head;
    AppendLE(head, static_cast<uint32_t>(body), 4);
    m_Bytes.replace(0, 4, head);

    CEsmRecord* pRecord = m_File.AllocNewRecord(code);
    if (pRecord == nullptr) return RecordFail(nullptr, "cannot add a record");
    if (code == EsmTypes::DIAL) m_pTopic = pRecord;
    if (auto* pInfo = dynamic_cast<CEsmTopicRecord*>(pRecord); pInfo != nullptr && code == EsmTypes::INFO) {
      pInfo->SetTopic(m_pTopic);
    }
    CGenFile memory;
    memory.AttachMemory(reinterpret_cast<const uint8_t*>(m_Bytes.data()), m_Bytes.size());
    SystemErrorHandler.ClearErrors();
    const bool loaded = pRecord->Load(memory);
    // The subrecords keep copies of their bytes, which go with the next record.
    for (CEsmSubRecord* pSub : pRecord->GetSubRecords()) pSub->HoldBlock();
    if (!loaded) {
      const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
      const std::string why = pIncident != nullptr && pIncident->pMessage != nullptr ? pIncident->pMessage : "";
      SystemErrorHandler.ClearErrors();
      return RecordFail(pRecord, "the record cannot be read" + (why.empty() ? std::string() : ": " + why));
    }
    return CheckBlockSizes(pRecord) && ApplyEdits(pRecord, record);
  }

  // A data block of another size than its layout's is taken only with its size
  // stated: a block cut or grown by mistake is refused.
  bool CheckBlockSizes(CEsmRecord* pRecord) {
    std::vector<CEsmSubRecord*>& subs = m_Objects;
    FlatKitSubRecords(pRecord, subs);
    if (subs.size() != m_SizeStated.size()) return true;
    for (size_t j = 0; j < subs.size(); ++j) {
      const auto* pData = dynamic_cast<const CEsmSubData*>(subs[j]);
      if (pData == nullptr || m_SizeStated[j]) continue;
      const int32_t expected = pData->GetLayout().Size;
      if (pData->GetSize() == expected) continue;
      return RecordFail(pRecord, "subrecord " + std::to_string(j) + " (" + KitTypeText(pData->GetType()) +
                                     ") has " + std::to_string(pData->GetSize()) + " bytes where its layout has " +
                                     std::to_string(expected) + " (state \"size\" to keep such a block)");
    }
    return true;
  }

  // The ID and fields of the JSON that differ from what the rebuilt record shows
  // are set: an edited field wins over the subrecords.
  bool ApplyEdits(CEsmRecord* pRecord, const CJson& record) {
    if (const auto id = record.find("id"); id != record.end()) {
      if (!id->is_string()) return RecordFail(pRecord, "'id' is not a text");
      const std::string& text = id->get_ref<const std::string&>();
      if (text != m_CodePage->ToUtf8(pRecord->GetID())) {
        const std::string why = SetKitField(pRecord, ESM_FIELD_ID, text, m_Encoding);
        if (!why.empty()) return RecordFail(pRecord, why);
      }
    }
    const auto fields = record.find("fields");
    if (fields == record.end()) return true;
    if (!fields->is_object()) return RecordFail(pRecord, "'fields' is not an object");
    std::string text;
    for (const auto& [name, value] : fields->items()) {
      int32_t fieldID = 0;
      if (!FindEsmFieldID(name.c_str(), fieldID)) {
        SystemErrorHandler.ClearErrors();
        return RecordFail(pRecord, "unknown field '" + name + "'");
      }
      if (!FieldText(value, text)) return RecordFail(pRecord, "field '" + name + "' is not a text or number");
      const std::string shown = m_CodePage->ToUtf8(pRecord->GetFieldString(fieldID));
      if (value.is_string() ? text == shown : IsSameKitValue(text, shown)) continue;
      const std::string why = SetKitField(pRecord, fieldID, text, m_Encoding);
      if (!why.empty()) return RecordFail(pRecord, why);
    }
    return true;
  }

  CKitEncoding m_Encoding;
  std::unique_ptr<CCodePage> m_CodePage;
  CEsmFile m_File;
  CEsmRecord* m_pTopic = nullptr;
  std::string m_Error;

  int m_Level = 0;
  bool m_InRecords = false;
  bool m_SawRecords = false;
  std::string m_TopKey;
  std::string m_Key;
  CJson m_Root;
  std::vector<CJson*> m_Stack;

  int32_t m_Index = 0;
  std::string m_Bytes;
  std::vector<bool> m_SizeStated;
  std::vector<CEsmSubRecord*> m_Objects;
};
}  // namespace

namespace {
// A file's bytes, mapped read-only; empty when the file cannot be mapped.
class CMappedFile {
 public:
  explicit CMappedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      void* pMap = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (pMap != MAP_FAILED) {
        m_pData = static_cast<const char*>(pMap);
        m_Size = static_cast<size_t>(info.st_size);
      }
    }
    close(fd);
  }
  ~CMappedFile() {
    if (m_pData != nullptr) munmap(const_cast<char*>(m_pData), m_Size);
  }
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;
  std::string_view Bytes() const { return std::string_view(m_pData, m_Size); }

 private:
  const char* m_pData = nullptr;
  size_t m_Size = 0;
};

// Walks the file's bytes record by record beside the records read from them: the
// bytes of each record while the two agree (type and size), none after that.
class CRecordBytes {
 public:
  explicit CRecordBytes(std::string_view file) : m_File(file) {}

  std::string_view Next(CEsmRecord* pRecord) {
    if (m_Lost || m_At + RECORD_HEADER_SIZE > m_File.size()) return Lose();
    const auto* p = reinterpret_cast<const uint8_t*>(m_File.data()) + m_At;
    const int32_t size = LoadI32(p + 4);
    // A record whose subrecords ran past its stated end was read beyond it.
    if (LoadU32(p) != pRecord->GetType() || size < 0 || pRecord->CalculateSize() != size ||
        m_File.size() - m_At - RECORD_HEADER_SIZE < static_cast<size_t>(size)) {
      return Lose();
    }
    const std::string_view bytes = m_File.substr(m_At, RECORD_HEADER_SIZE + static_cast<size_t>(size));
    m_At += bytes.size();
    return bytes;
  }

 private:
  std::string_view Lose() {
    m_Lost = true;
    return std::string_view();
  }

  std::string_view m_File;
  size_t m_At = 0;
  bool m_Lost = false;
};
}  // namespace

int RunKitExport(CKitContext& context, const std::string& path, const std::string& outPath) {
  const std::unique_ptr<CKitSource> source = LoadKitSource(path, context.Load);
  if (!source->Complete) {
    std::fprintf(context.pErr, "esmkit: %s\n", DescribeKitFailure(*source).c_str());
    std::fprintf(context.pErr, "esmkit: a file not read whole is not exported\n");
    return KIT_EXIT_FAILURE;
  }
  FILE* pFile = context.pOut;
  std::string temporary;
  if (!outPath.empty()) {
    // The JSON goes to a file beside the target that replaces it once complete.
    temporary = outPath + ".esmkit-tmp";
    pFile = std::fopen(temporary.c_str(), "wb");
    if (pFile == nullptr) {
      std::fprintf(context.pErr, "esmkit: cannot write '%s': %s\n", outPath.c_str(), std::strerror(errno));
      return KIT_EXIT_FAILURE;
    }
  }
  // Each record's subrecords are taken from the bytes it was read from; the records
  // write them back unchanged (which roundtrip checks), and the file's own bytes are
  // cheaper to have than a second writing.
  const CMappedFile mapped(path);
  CRecordBytes walk(mapped.Bytes());
  CJsonOut out(pFile);
  CExporter exporter(context, out);
  out.Raw("{\"encoding\": ");
  out.String(context.Encoding.GetName());
  out.Raw(",\n\"format\": \"esmkit\",\n\"version\": ");
  out.Number(JSON_VERSION);
  const CEsmFile& file = source->File;
  int32_t first = 0;
  bool ok = true;
  if (file.GetNumRecords() > 0 && file.GetRecord(0)->IsType(EsmTypes::TES3)) {
    out.Raw(",\n\"header\":\n");
    ok = exporter.Record(file.GetRecord(0), walk.Next(file.GetRecord(0)));
    first = 1;
  }
  out.Raw(",\n\"records\": [");
  for (int32_t i = first; ok && i < file.GetNumRecords(); ++i) {
    out.Raw(i == first ? "\n" : ",\n");
    ok = exporter.Record(file.GetRecord(i), walk.Next(file.GetRecord(i)));
  }
  out.Raw("\n]}\n");
  if (!ok) std::fprintf(context.pErr, "esmkit: a record of '%s' cannot be written\n", path.c_str());
  bool written = out.Flush();
  if (!outPath.empty()) {
    written = std::fclose(pFile) == 0 && written;
    if (ok && written && std::rename(temporary.c_str(), outPath.c_str()) != 0) written = false;
    if (!ok || !written) std::remove(temporary.c_str());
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

int RunKitImport(CKitContext& context, const std::string& jsonPath, const std::string& outPath) {
  // A file is mapped; standard input is read whole.
  std::unique_ptr<CMappedFile> mapped;
  std::string input;
  std::string_view text;
  if (jsonPath == "-") {
    char buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), stdin)) > 0;) input.append(buffer, got);
    text = input;
  } else {
    FILE* pFile = std::fopen(jsonPath.c_str(), "rb");
    if (pFile == nullptr) {
      std::fprintf(context.pErr, "esmkit: cannot open '%s': %s\n", jsonPath.c_str(), std::strerror(errno));
      return KIT_EXIT_FAILURE;
    }
    std::fclose(pFile);
    mapped = std::make_unique<CMappedFile>(jsonPath);
    text = mapped->Bytes();
  }

  auto importer = std::make_unique<CImporter>(context);
  const bool parsed = CJson::sax_parse(text.data(), text.data() + text.size(), importer.get());
  mapped.reset();
  input.clear();
  std::string error = importer->Error();
  if (parsed && error.empty() && !importer->SawRecords()) error = "no 'records' array";
  if (!parsed || !error.empty()) {
    if (error.empty()) error = "not JSON";
    std::fprintf(context.pErr, "esmkit: '%s': %s; nothing written\n", jsonPath.c_str(), error.c_str());
    return KIT_EXIT_FAILURE;
  }
  return SaveKitFile(context, importer->File(), outPath) ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
