#include "app/esmkit/KitJson.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <unordered_map>

#include "app/esmkit/KitRecord.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmBytes.h"
#include "esm/core/EsmSubData.h"
#include "esm/core/EsmTopicRecord.h"
#include "support/ErrorHandler.h"
#include "support/SafeFile.h"

namespace {
constexpr int JSON_VERSION = 1;
constexpr size_t FLUSH_SIZE = 1 << 20;
constexpr size_t RECORD_HEADER_SIZE = ESM_RECORD_HEADER_SIZE;
// A text may be followed by at most this many zero bytes in the JSON form; more is
// no text but a block.
constexpr int64_t MAX_ZEROS = 1 << 16;

const char s_Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The code page as two tables, for the many texts of a file: each byte's UTF-8,
// and each UTF-8 sequence's byte. Built from the converter's own answers, so it
// gives the same texts, only faster.
class CCodePage {
 public:
  explicit CCodePage(const CKitEncoding& encoding) : m_ByteOf(0x10000, -1) {
    for (int code = 0; code < 0x80; ++code) m_ByteOf[code] = static_cast<int16_t>(code);
    for (int byte = 0; byte < 256; ++byte) {
      const std::string one(1, static_cast<char>(byte));
      if (byte < 0x80) {
        m_Utf8[byte] = one;
        m_Defined[byte] = true;
        continue;
      }
      m_Utf8[byte] = encoding.ToUtf8(one);
      m_Defined[byte] = m_Utf8[byte] != REPLACEMENT && encoding.FromUtf8(m_Utf8[byte]) == one;
      if (m_Defined[byte] && CodePoint(m_Utf8[byte]) < 0x10000) {
        m_ByteOf[CodePoint(m_Utf8[byte])] = static_cast<int16_t>(byte);
      } else {
        m_Defined[byte] = false;
      }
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

  // Appends the bytes of a UTF-8 text; false when a character is not in the code
  // page (or the text is no UTF-8).
  bool FromUtf8(std::string_view text, std::string& out) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* pEnd = p + text.size();
    while (p < pEnd) {
      const unsigned char lead = *p;
      if (lead < 0x80) {
        const auto* pRun = p;
        while (p < pEnd && *p < 0x80) ++p;
        out.append(reinterpret_cast<const char*>(pRun), static_cast<size_t>(p - pRun));
        continue;
      }
      const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
      if (length == 0 || pEnd - p < length) return false;
      uint32_t code = lead & (0x7F >> length);
      for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
        code = code << 6 | (p[i] & 0x3F);
      }
      const int16_t byte = code < 0x10000 ? m_ByteOf[code] : -1;
      if (byte < 0) return false;
      out += static_cast<char>(byte);
      p += length;
    }
    return true;
  }

 private:
  static constexpr const char* REPLACEMENT = "\xEF\xBF\xBD";
  std::string m_Utf8[256];
  bool m_Defined[256] = {};
  // The byte of each character of the Basic Multilingual Plane, -1 for none.
  std::vector<int16_t> m_ByteOf;

  // The code point of one character's UTF-8.
  static uint32_t CodePoint(const std::string& utf8) {
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const int length = static_cast<int>(utf8.size());
    uint32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) code = code << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    return code;
  }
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
    // Twelve bits at a time: the two characters of each value from one table.
    static const struct CPairs {
      char Of[4096][2];
      CPairs() {
        for (int v = 0; v < 4096; ++v) {
          Of[v][0] = s_Base64[v >> 6];
          Of[v][1] = s_Base64[v & 63];
        }
      }
    } s_Pairs;
    for (; i + 3 <= bytes.size(); i += 3) {
      const uint32_t v = static_cast<uint32_t>(pIn[i]) << 16 | static_cast<uint32_t>(pIn[i + 1]) << 8 | pIn[i + 2];
      std::memcpy(p, s_Pairs.Of[v >> 12], 2);
      std::memcpy(p + 2, s_Pairs.Of[v & 0xFFF], 2);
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
  switch (pSub->GetSubKind()) {
    case EsmSubKind::Name: return ESubForm::Name;
    case EsmSubKind::Raw: return ESubForm::Raw;
    case EsmSubKind::Long: return ESubForm::Long;
    case EsmSubKind::Short: return ESubForm::Short;
    case EsmSubKind::Byte: return ESubForm::Byte;
    case EsmSubKind::Float: return ESubForm::Float;
    case EsmSubKind::Pair: return ESubForm::Pair;
    case EsmSubKind::Data: return ESubForm::Data;
    case EsmSubKind::Block: break;
  }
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
    if (bytes.size() < RECORD_HEADER_SIZE && !m_Writer.OfRecord(pRecord, bytes)) return false;
    std::vector<CKitSubView>& subs = m_Subs;
    std::vector<CEsmSubRecord*>& objects = m_Objects;
    SplitKitSubRecords(bytes, subs);
    FlatKitSubRecords(pRecord, objects);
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

    m_Out.Raw(",\n \"fields\": {");
    bool first = true;
    for (const auto& [id, name] : m_Fields) {
      const char* pText = pRecord->GetFieldString(id);
      if (pText == nullptr || *pText == '\0') continue;
      m_Out.Raw(first ? "\"" : ", \"");
      m_Out.Raw(name);
      m_Out.Raw("\": ");
      CodePageText(pText);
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
  // A text of the code page as a JSON string; a byte without a character shows as
  // U+FFFD.
  void CodePageText(std::string_view text) {
    if (m_CodePage.IsExact(text)) {
      m_Out.Text(text, m_CodePage.Utf8Table());
    } else {
      m_Out.String(m_CodePage.ToUtf8(text));
    }
  }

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
  CKitBytes m_Writer;
  std::vector<std::pair<int32_t, std::string>> m_Fields;
  std::vector<std::pair<const std::type_info*, ESubForm>> m_Forms;
  std::vector<CKitSubView> m_Subs;
  std::vector<CEsmSubRecord*> m_Objects;
};

// ---- reading ----

// The value of a hex digit, -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A string of the JSON text: the text itself where it has no escapes, else its
// decoded copy.
struct CJsonString {
  std::string_view Raw;
  std::string Decoded;
  bool Escaped = false;
  std::string_view View() const { return Escaped ? std::string_view(Decoded) : Raw; }
};

// A value of the JSON text that is no object or array.
struct CScalar {
  enum class EKind : uint8_t { None, Null, Bool, Integer, Float, String };
  EKind Kind = EKind::None;
  bool Truth = false;
  int64_t Integer = 0;
  double Float = 0;
  CJsonString Text;  // a string's text; a number's token

  bool IsNumber() const { return Kind == EKind::Integer || Kind == EKind::Float; }
};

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
enum class EForm : uint8_t { None, Text, Base64, Hex, Long, Short, Byte, Float, Longs };
const char* const s_FormNames[] = {"", "text", "base64", "hex", "long", "short", "byte", "float", "longs"};

EForm FormOfKey(std::string_view key) {
  for (size_t i = 1; i < std::size(s_FormNames); ++i) {
    if (key == s_FormNames[i]) return static_cast<EForm>(i);
  }
  return EForm::None;
}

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

// Reads JSON text from memory, by the shape of the JSON form: the caller asks for
// what may come next. The first fault found is kept with its line and column.
class CJsonReader {
 public:
  explicit CJsonReader(std::string_view text) : m_Text(text) {}

  const std::string& Error() const { return m_Error; }
  bool Fail(const std::string& message) {
    if (!m_Error.empty()) return false;
    size_t line = 1, column = 1;
    for (size_t i = 0; i < m_At && i < m_Text.size(); ++i) {
      if (m_Text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    m_Error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
    return false;
  }

  void SkipSpace() {
    while (m_At < m_Text.size()) {
      const char c = m_Text[m_At];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
      ++m_At;
    }
  }
  // Takes the character (after white space) when it comes next.
  bool Take(char c) {
    SkipSpace();
    if (m_At < m_Text.size() && m_Text[m_At] == c) {
      ++m_At;
      return true;
    }
    return false;
  }
  bool Expect(char c) { return Take(c) || Fail(std::string("expected '") + c + "'"); }
  bool AtEnd() {
    SkipSpace();
    return m_At >= m_Text.size();
  }

  // The members of an object: calls member(key) with the reader at the value.
  template <class Member>
  bool Object(Member member) {
    if (!Expect('{')) return false;
    if (Take('}')) return true;
    CJsonString key;
    do {
      if (!String(key) || !Expect(':') || !member(key)) return false;
    } while (Take(','));
    return Expect('}');
  }
  // The elements of an array: calls element() with the reader at each.
  template <class Element>
  bool Array(Element element) {
    if (!Expect('[')) return false;
    if (Take(']')) return true;
    do {
      if (!element()) return false;
    } while (Take(','));
    return Expect(']');
  }

  bool String(CJsonString& string) {
    SkipSpace();
    if (m_At >= m_Text.size() || m_Text[m_At] != '"') return Fail("expected a string");
    ++m_At;
    // A string without escapes is a view of the text; one with them is decoded.
    string.Escaped = false;
    std::string& out = string.Decoded;
    for (;;) {
      // Plain characters run up to a quote, a backslash or a control character.
      const char* const pStart = m_Text.data() + m_At;
      const char* const pEnd = m_Text.data() + m_Text.size();
      const char* p = pStart;
      // Eight characters at a time while none of them ends the run.
      constexpr uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;
      while (pEnd - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        const uint64_t quote = v ^ (ONES * '"'), slash = v ^ (ONES * '\\');
        const uint64_t stop = ((quote - ONES) & ~quote) | ((slash - ONES) & ~slash) | ((v - ONES * 0x20) & ~v);
        if ((stop & HIGH) != 0) break;
        p += 8;
      }
      while (p < pEnd && IsPlain(*p)) ++p;
      const std::string_view run(pStart, static_cast<size_t>(p - pStart));
      m_At += run.size();
      if (m_At >= m_Text.size()) return Fail("a string does not end");
      const char c = m_Text[m_At++];
      if (c == '"' && !string.Escaped) {
        string.Raw = run;
        return true;
      }
      if (!string.Escaped) {
        string.Escaped = true;
        out.clear();
      }
      out.append(run);
      if (c == '"') return true;
      if (c != '\\') {
        --m_At;
        return Fail("a control character in a string");
      }
      if (m_At >= m_Text.size()) return Fail("a string does not end");
      switch (m_Text[m_At++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            uint32_t low = 0;
            if (m_At + 2 > m_Text.size() || m_Text[m_At] != '\\' || m_Text[m_At + 1] != 'u') {
              return Fail("a lone surrogate in a string");
            }
            m_At += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low >= 0xE000) return Fail("a lone surrogate in a string");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            return Fail("a lone surrogate in a string");
          }
          AppendCodePoint(out, code);
          break;
        }
        default: --m_At; return Fail("an unknown escape in a string");
      }
    }
  }

  // A string, number, true, false or null.
  bool Scalar(CScalar& value) {
    SkipSpace();
    if (m_At >= m_Text.size()) return Fail("expected a value");
    const char c = m_Text[m_At];
    if (c == '"') {
      value.Kind = CScalar::EKind::String;
      return String(value.Text);
    }
    if (Word("true")) {
      value.Kind = CScalar::EKind::Bool;
      value.Truth = true;
      return true;
    }
    if (Word("false")) {
      value.Kind = CScalar::EKind::Bool;
      value.Truth = false;
      return true;
    }
    if (Word("null")) {
      value.Kind = CScalar::EKind::Null;
      return true;
    }
    return Number(value);
  }

 private:
  static bool IsPlain(char c) {
    static const struct CTable {
      bool Plain[256];
      CTable() {
        for (int i = 0; i < 256; ++i) Plain[i] = i >= 0x20 && i != '"' && i != '\\';
      }
    } s_Table;
    return s_Table.Plain[static_cast<unsigned char>(c)];
  }

  bool Word(const char* pWord) {
    const size_t length = std::strlen(pWord);
    if (m_Text.compare(m_At, length, pWord) != 0) return false;
    m_At += length;
    return true;
  }

  bool Hex4(uint32_t& code) {
    if (m_At + 4 > m_Text.size()) return Fail("a short \\u escape");
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigit(m_Text[m_At++]);
      if (digit < 0) return Fail("a bad \\u escape");
      code = code << 4 | static_cast<uint32_t>(digit);
    }
    return true;
  }

  static void AppendCodePoint(std::string& out, uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // A number by the JSON grammar: whole when it has no fraction or exponent and
  // fits 64 bits.
  bool Number(CScalar& value) {
    const size_t start = m_At;
    auto digits = [&] {
      const size_t from = m_At;
      while (m_At < m_Text.size() && m_Text[m_At] >= '0' && m_Text[m_At] <= '9') ++m_At;
      return m_At > from;
    };
    if (m_At < m_Text.size() && m_Text[m_At] == '-') ++m_At;
    const size_t first = m_At;
    if (!digits()) return Fail("expected a value");
    if (m_Text[first] == '0' && m_At - first > 1) return Fail("a number with a leading zero");
    bool whole = true;
    if (m_At < m_Text.size() && m_Text[m_At] == '.') {
      ++m_At;
      whole = false;
      if (!digits()) return Fail("a number without digits after its point");
    }
    if (m_At < m_Text.size() && (m_Text[m_At] == 'e' || m_Text[m_At] == 'E')) {
      ++m_At;
      whole = false;
      if (m_At < m_Text.size() && (m_Text[m_At] == '+' || m_Text[m_At] == '-')) ++m_At;
      if (!digits()) return Fail("a number without digits in its exponent");
    }
    value.Text.Escaped = false;
    value.Text.Raw = m_Text.substr(start, m_At - start);
    // The token, terminated, for the C library's conversions.
    char token[64];
    std::string longToken;
    const char* pToken = token;
    if (value.Text.Raw.size() < sizeof(token)) {
      std::memcpy(token, value.Text.Raw.data(), value.Text.Raw.size());
      token[value.Text.Raw.size()] = '\0';
    } else {
      longToken.assign(value.Text.Raw);
      pToken = longToken.c_str();
    }
    if (whole) {
      errno = 0;
      value.Integer = std::strtoll(pToken, nullptr, 10);
      if (errno == 0) {
        value.Kind = CScalar::EKind::Integer;
        return true;
      }
      // Past 64 bits: unsigned, or only a decimal.
      errno = 0;
      const unsigned long long big = std::strtoull(pToken, nullptr, 10);
      if (errno == 0 && pToken[0] != '-' && big <= static_cast<unsigned long long>(UINT32_MAX) * 2) {
        value.Kind = CScalar::EKind::Integer;
        value.Integer = static_cast<int64_t>(big);
        return true;
      }
    }
    value.Kind = CScalar::EKind::Float;
    value.Float = std::strtod(pToken, nullptr);
    return true;
  }

  std::string_view m_Text;
  size_t m_At = 0;
  std::string m_Error;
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

// The value of each base64 character; -1 for any other byte.
struct CBase64Values {
  int8_t Of[256];
  CBase64Values() {
    std::memset(Of, -1, sizeof(Of));
    for (int i = 0; i < 64; ++i) Of[static_cast<unsigned char>(s_Base64[i])] = static_cast<int8_t>(i);
  }
};

// Appends the bytes of a base64 text; false when it is not one.
bool DecodeBase64(std::string_view text, std::string& bytes) {
  static const CBase64Values s_Values;
  if (text.size() % 4 != 0) return false;
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  const size_t start = bytes.size();
  bytes.resize(start + text.size() / 4 * 3);
  auto* pOut = reinterpret_cast<uint8_t*>(bytes.data()) + start;
  const auto* pIn = reinterpret_cast<const uint8_t*>(text.data());
  const size_t quads = text.size() / 4;
  for (size_t q = 0; q < quads; ++q, pIn += 4, pOut += 3) {
    const bool last = q + 1 == quads;
    const int a = s_Values.Of[pIn[0]], b = s_Values.Of[pIn[1]];
    const int c = last && pad == 2 ? 0 : s_Values.Of[pIn[2]];
    const int d = last && pad >= 1 ? 0 : s_Values.Of[pIn[3]];
    if ((a | b | c | d) < 0) return false;
    const uint32_t n = static_cast<uint32_t>(a << 18 | b << 12 | c << 6 | d);
    pOut[0] = static_cast<uint8_t>(n >> 16);
    pOut[1] = static_cast<uint8_t>(n >> 8);
    pOut[2] = static_cast<uint8_t>(n);
  }
  bytes.resize(bytes.size() - pad);
  return true;
}

// Appends the bytes of pairs of hex digits; false for any other text.
bool DecodeHex(std::string_view text, std::string& bytes) {
  int high = -1;
  for (const char c : text) {
    if (c == ' ') continue;
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    if (high < 0) {
      high = digit;
    } else {
      bytes += static_cast<char>(high << 4 | digit);
      high = -1;
    }
  }
  return high < 0;
}

void AppendLE(std::string& bytes, uint32_t value, int width) {
  const char le[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                      static_cast<char>(value >> 24)};
  bytes.append(le, static_cast<size_t>(width));
}

// Rebuilds the records of the JSON form one by one into a record file.
class CImporter {
 public:
  CImporter(const CKitContext& context, std::string_view text, CKitOutput& output) : m_Reader(text), m_Output(output) {
    m_Encoding.Open(context.Encoding.GetName());
    m_CodePage = std::make_unique<CCodePage>(m_Encoding);
  }
  CImporter(const CImporter&) = delete;
  CImporter& operator=(const CImporter&) = delete;
  // True when the JSON was refused because the output could not be written.
  bool WriteFailed() const { return m_WriteFailed; }

  // False, with the reason in `error`, when any part of the JSON is refused.
  bool Run(std::string& error) {
    bool sawRecords = false;
    const bool read = m_Reader.Object([&](const CJsonString& name) {
      const std::string_view key = name.View();
      if (key == "records") {
        if (sawRecords) return m_Reader.Fail("'records' is given twice");
        sawRecords = true;
        return m_Reader.Array([&] { return ReadRecord(); });
      }
      if (key == "header") {
        if (sawRecords || m_Count > 0) return m_Reader.Fail("'header' must come first of the records");
        return ReadRecord();
      }
      CScalar value;
      if (!m_Reader.Scalar(value)) return false;
      if (key == "encoding") {
        if (value.Kind != CScalar::EKind::String || !m_Encoding.Open(std::string(value.Text.View()))) {
          return m_Reader.Fail("'encoding' is not one of win1252, win1251, win1250");
        }
        if (m_Count > 0) return m_Reader.Fail("'encoding' must come before the records");
        m_CodePage = std::make_unique<CCodePage>(m_Encoding);
        return true;
      }
      if (key == "format") {
        return (value.Kind == CScalar::EKind::String && value.Text.View() == "esmkit") ||
               m_Reader.Fail("'format' is not \"esmkit\"");
      }
      if (key == "version") {
        int64_t version = 0;
        return (GetInteger(value, 1, JSON_VERSION, version)) ||
               m_Reader.Fail("'version' " + std::string(value.Text.View()) + " is not one this esmkit reads (1)");
      }
      return m_Reader.Fail("unknown key '" + std::string(key) + "' in the top object");
    });
    if (read && !m_Reader.AtEnd()) m_Reader.Fail("more text after the JSON object");
    if (read && m_Reader.Error().empty() && !sawRecords) m_Reader.Fail("no 'records' array");
    if (!m_RecordError.empty()) {
      error = m_RecordError;
    } else if (!m_Reader.Error().empty()) {
      error = "not the JSON form at " + m_Reader.Error();
    }
    return error.empty();
  }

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
      return m_Reader.Fail("unknown key '" + std::string(key) + "' in record " + std::to_string(m_Count));
    });
    return read && AddRecord(record);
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
          return m_Reader.Fail(std::string("a subrecord with both '") + s_FormNames[static_cast<int>(sub.Form)] +
                               "' and '" + std::string(key) + "'");
        }
        sub.Form = form;
        if (form != EForm::Longs) return m_Reader.Scalar(sub.Value);
        int count = 0;
        const bool read = m_Reader.Array([&] { return m_Reader.Scalar(++count == 1 ? sub.Value : sub.Second); });
        return read && (count == 2 || m_Reader.Fail("'longs' is not two numbers"));
      }
      return m_Reader.Fail("unknown key '" + std::string(key) + "' in a subrecord");
    });
  }

  bool RecordFail(CEsmRecord* pRecord, const std::string& message) {
    std::string where = "record " + std::to_string(m_Index);
    if (pRecord != nullptr) where += " (" + KitRecordLabel(pRecord, m_Encoding) + ")";
    if (m_RecordError.empty()) m_RecordError = where + ": " + message;
    return false;
  }

  // Appends the data bytes of one subrecord entry; its declared size.
  bool SubRecordBytes(const CSubInput& sub, std::string& data, int32_t& size, std::string& why) {
    const size_t start = data.size();
    if (sub.Form == EForm::None) {
      why = "give one of text, base64, hex, long, short, byte, float, longs";
      return false;
    }
    if (sub.HasZeros && sub.Form != EForm::Text) {
      why = "'zeros' goes only with 'text'";
      return false;
    }
    const CScalar& value = sub.Value;
    const bool isText = value.Kind == CScalar::EKind::String;
    int64_t number = 0;
    if (sub.Form == EForm::Text) {
      int64_t zeros = 1;
      if (sub.HasZeros && !GetInteger(sub.Zeros, 0, MAX_ZEROS, zeros)) {
        why = "'zeros' is not a count from 0 to " + std::to_string(MAX_ZEROS);
        return false;
      }
      if (!isText || !m_CodePage->FromUtf8(value.Text.View(), data)) {
        why = "the text has characters that " + m_Encoding.GetName() + " lacks";
        return false;
      }
      data.append(static_cast<size_t>(zeros), '\0');
    } else if (sub.Form == EForm::Base64) {
      if (!isText || !DecodeBase64(value.Text.View(), data)) {
        why = "'base64' is not base64";
        return false;
      }
    } else if (sub.Form == EForm::Hex) {
      if (!isText || !DecodeHex(value.Text.View(), data)) {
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

  bool AddRecord(const CRecordInput& record) {
    m_Index = m_Count++;
    std::string type;
    if (!ParseTypeCode(record.Type.View(), type)) return RecordFail(nullptr, "'type' is not four characters");
    const EsmType code = MakeEsmType(type.c_str());
    if (!IsKnownKitType(code) && !record.UnknownType) {
      return RecordFail(nullptr, "unknown record type '" + std::string(record.Type.View()) +
                                     "' (a type of the game's files, or \"unknown_type\": true)");
    }
    int64_t flags = 0, word = 0;
    if (record.HasFlags && !GetInteger(record.Flags, INT32_MIN, UINT32_MAX, flags)) {
      return RecordFail(nullptr, "'flags' is not a 32-bit whole number");
    }
    if (record.HasWord && !GetInteger(record.Word, INT32_MIN, UINT32_MAX, word)) {
      return RecordFail(nullptr, "'header_word' is not a 32-bit whole number");
    }
    if (!record.HasSubs) return RecordFail(nullptr, "no 'subrecords' array");

    // The record as a file holds it.
    m_Bytes.assign(type);
    m_Bytes.append(4, '\0');  // the size, once known
    AppendLE(m_Bytes, static_cast<uint32_t>(word), 4);
    AppendLE(m_Bytes, static_cast<uint32_t>(flags), 4);
    m_SizeStated.clear();
    std::string subType;
    std::string why;
    for (size_t j = 0; j < record.NumSubs; ++j) {
      const CSubInput& sub = record.Subs[j];
      if (!ParseTypeCode(sub.Type.View(), subType)) {
        return RecordFail(nullptr, "subrecord " + std::to_string(j) + ": 'type' is not four characters");
      }
      int32_t size = 0;
      m_Bytes += subType;
      const size_t sizeAt = m_Bytes.size();
      m_Bytes.append(4, '\0');
      if (!SubRecordBytes(sub, m_Bytes, size, why)) {
        return RecordFail(nullptr,
                          "subrecord " + std::to_string(j) + " (" + std::string(sub.Type.View()) + "): " + why);
      }
      for (int i = 0; i < 4; ++i) {
        m_Bytes[sizeAt + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(size) >> (8 * i)) & 0xFF);
      }
      m_SizeStated.push_back(sub.HasSize);
    }
    const size_t body = m_Bytes.size() - RECORD_HEADER_SIZE;
    if (body > static_cast<size_t>(INT32_MAX)) return RecordFail(nullptr, "the record is too large");
    for (size_t i = 0; i < 4; ++i) m_Bytes[4 + i] = static_cast<char>((body >> (8 * i)) & 0xFF);

    // Each record is read from its bytes, checked, written and let go; only the
    // last topic stays, for the responses after it.
    std::unique_ptr<CEsmRecord> owned(m_File.CreateRecord(code));
    CEsmRecord* pRecord = owned.get();
    if (auto* pInfo = dynamic_cast<CEsmTopicRecord*>(pRecord); pInfo != nullptr && EsmTypeMatches(code, "INFO")) {
      pInfo->SetTopic(m_Topic.get());
    }
    // Loading starts after the type code. The subrecords keep their blocks in the
    // bytes, which stay as they are until the record is written.
    CGenFile memory;
    memory.AttachMemory(reinterpret_cast<const uint8_t*>(m_Bytes.data()) + 4, m_Bytes.size() - 4);
    SystemErrorHandler.ClearErrors();
    if (!pRecord->Load(memory)) {
      const CErrorIncident* pIncident = SystemErrorHandler.GetLastError();
      const std::string reason = pIncident != nullptr && pIncident->pMessage != nullptr ? pIncident->pMessage : "";
      SystemErrorHandler.ClearErrors();
      return RecordFail(pRecord, "the record cannot be read" + (reason.empty() ? std::string() : ": " + reason));
    }
    bool edited = false;
    if (!CheckBlockSizes(pRecord) || !ApplyEdits(pRecord, record, edited)) return false;
    // A record no field edit touched is written as the bytes the JSON gives, which
    // it was read from whole; an edited one as it writes itself.
    if (!(edited ? m_Output.WriteRecord(pRecord) : m_Output.WriteBytes(m_Bytes))) {
      m_WriteFailed = true;
      return RecordFail(pRecord, "cannot be written");
    }
    if (EsmTypeMatches(code, "DIAL")) {
      for (CEsmSubRecord* pSub : pRecord->GetSubRecords()) pSub->HoldBlock();
      m_Topic = std::move(owned);
    }
    return true;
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
  bool CheckBlockSizes(CEsmRecord* pRecord) {
    std::vector<CEsmSubRecord*>& subs = m_Objects;
    FlatKitSubRecords(pRecord, subs);
    if (subs.size() != m_SizeStated.size()) return true;
    for (size_t j = 0; j < subs.size(); ++j) {
      if (m_SizeStated[j]) continue;
      const int32_t expected = LayoutSize(subs[j]);
      if (expected < 0 || subs[j]->GetSize() == expected) continue;
      const CEsmSubRecord* pData = subs[j];
      return RecordFail(pRecord, "subrecord " + std::to_string(j) + " (" + KitTypeText(pData->GetType()) + ") has " +
                                     std::to_string(pData->GetSize()) + " bytes where its layout has " +
                                     std::to_string(expected) + " (state \"size\" to keep such a block)");
    }
    return true;
  }

  // The ID and fields of the JSON that differ from what the rebuilt record shows
  // are set: an edited field wins over the subrecords.
  bool ApplyEdits(CEsmRecord* pRecord, const CRecordInput& record, bool& edited) {
    if (record.HasID && record.ID.View() != m_CodePage->ToUtf8(pRecord->GetID())) {
      edited = true;
      const std::string why = SetKitField(pRecord, ESM_FIELD_ID, std::string(record.ID.View()), m_Encoding);
      if (!why.empty()) return RecordFail(pRecord, why);
    }
    std::string text;
    for (size_t i = 0; i < record.NumFields; ++i) {
      const std::string name(record.Fields[i].first.View());
      const CScalar& value = record.Fields[i].second;
      int32_t fieldID = 0;
      if (const auto known = m_FieldIDs.find(name); known != m_FieldIDs.end()) {
        fieldID = known->second;
      } else if (FindEsmFieldID(name.c_str(), fieldID)) {
        m_FieldIDs.emplace(name, fieldID);
      } else {
        SystemErrorHandler.ClearErrors();
        return RecordFail(pRecord, "unknown field '" + name + "'");
      }
      if (!FieldText(value, text)) return RecordFail(pRecord, "field '" + name + "' is not a text or number");
      m_Shown.clear();
      m_CodePage->AppendUtf8(m_Shown, pRecord->GetFieldString(fieldID));
      if (value.Kind == CScalar::EKind::String ? text == m_Shown : IsSameKitValue(text, m_Shown)) continue;
      edited = true;
      const std::string why = SetKitField(pRecord, fieldID, text, m_Encoding);
      if (!why.empty()) return RecordFail(pRecord, why);
    }
    return true;
  }

  CJsonReader m_Reader;
  CKitEncoding m_Encoding;
  std::unique_ptr<CCodePage> m_CodePage;
  CKitOutput& m_Output;
  // The owner of the records, which it does not list: each is let go once written.
  CEsmFile m_File;
  std::unique_ptr<CEsmRecord> m_Topic;
  int32_t m_Count = 0;
  bool m_WriteFailed = false;
  std::string m_RecordError;

  int32_t m_Index = 0;
  CRecordInput m_Record;
  std::string m_Bytes;
  std::string m_Shown;
  std::vector<bool> m_SizeStated;
  std::vector<CEsmSubRecord*> m_Objects;
  std::unordered_map<std::string, int32_t> m_FieldIDs;
  std::vector<std::pair<const std::type_info*, int32_t>> m_Layouts;
};
}  // namespace

namespace {
// The records of a file one by one with the bytes each was read from. A file that
// can be read into memory is read a record at a time from its bytes by the library's
// reader, each record let go once the next is asked for. Any other (a stream) is
// read whole, and its records give their bytes by writing themselves.
class CRecordStream {
 public:
  CRecordStream(CKitContext& context, const std::string& path)
      : m_FileBytes(path), m_Path(path), m_Reader(m_Owner, false) {
    const std::string_view bytes = m_FileBytes.Bytes();
    if (!bytes.empty()) {
      const auto* pBytes = reinterpret_cast<const uint8_t*>(bytes.data());
      m_Memory.AttachMemory(pBytes, bytes.size());
      m_Reader.Attach(m_Memory, static_cast<int64_t>(bytes.size()), pBytes);
      return;
    }
    // The reader measures a file before it reads it: a stream would read as empty.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      m_Error = "'" + path + "' is not a file (a stream cannot be read)";
      return;
    }
    m_Source = LoadKitSource(path, context.Load);
    if (!m_Source->Complete) m_Error = DescribeKitFailure(*m_Source);
  }

  // Why the file could not be read whole; "" while it could.
  const std::string& Error() const { return m_Error; }

  // The next record and its bytes (empty when it must write them itself); null at
  // the end of the file or when a record cannot be read.
  CEsmRecord* Next(std::string_view& bytes) {
    bytes = std::string_view();
    if (!m_Error.empty()) return nullptr;
    if (m_Source != nullptr) {
      const CEsmFile& file = m_Source->File;
      return m_Index < file.GetNumRecords() ? file.GetRecord(m_Index++) : nullptr;
    }
    SystemErrorHandler.ClearErrors();
    CEsmRecord* pRecord = m_Reader.Next();
    SystemErrorHandler.ClearErrors();
    if (pRecord == nullptr && m_Reader.Failed()) {
      CKitSource failed;
      failed.Path = m_Path;
      TakeKitReadFailure(failed.Failure, m_Reader.GetFailure());
      // Stray bytes are named without the reader's report of the short read.
      if (m_Reader.GetFailure().Fault == EsmReadFault::StrayBytes) failed.Failure.Message.clear();
      m_Error = DescribeKitFailure(failed);
      return nullptr;
    }
    bytes = m_Reader.GetSpan();
    return pRecord;
  }

 private:
  CKitFileBytes m_FileBytes;
  std::string m_Path;
  // Makes the records; it lists none of them.
  CEsmFile m_Owner;
  CGenFile m_Memory;
  CEsmRecordReader m_Reader;
  int32_t m_Index = 0;
  std::unique_ptr<CKitSource> m_Source;
  std::string m_Error;
};
}  // namespace

int RunKitExport(CKitContext& context, const std::string& path, const std::string& outPath) {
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
  CJsonOut out(pFile);
  CExporter exporter(context, out);
  out.Raw("{\"encoding\": ");
  out.String(context.Encoding.GetName());
  out.Raw(",\n\"format\": \"esmkit\",\n\"version\": ");
  out.Number(JSON_VERSION);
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
  bool written = out.Flush();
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

int RunKitImport(CKitContext& context, const std::string& jsonPath, const std::string& outPath) {
  // A file or standard input is read whole.
  std::unique_ptr<CKitFileBytes> fileBytes;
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
    fileBytes = std::make_unique<CKitFileBytes>(jsonPath);
    text = fileBytes->Bytes();
  }

  // The records are written as they are read, to a file beside the output that
  // takes its place only when the whole JSON was taken.
  CKitOutput output;
  SystemErrorHandler.ClearErrors();
  if (!output.Open(outPath)) {
    ReportKitWriteFailure(context, outPath);
    return KIT_EXIT_FAILURE;
  }
  auto importer = std::make_unique<CImporter>(context, text, output);
  std::string error;
  const bool read = importer->Run(error);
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
