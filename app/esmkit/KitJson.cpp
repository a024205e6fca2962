#include "app/esmkit/KitJson.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeinfo>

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

// ---- writing ----

// The JSON text, written to a stream through a buffer.
class CJsonOut {
 public:
  explicit CJsonOut(FILE* pFile) : m_pFile(pFile) { m_Text.reserve(FLUSH_SIZE + 65536); }

  void Raw(std::string_view text) {
    m_Text.append(text);
    if (m_Text.size() >= FLUSH_SIZE) Flush();
  }
  void Number(int64_t value) { Raw(std::to_string(value)); }

  // A UTF-8 text as a JSON string.
  void String(std::string_view text) {
    static const char s_Hex[] = "0123456789abcdef";
    m_Text += '"';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      m_Text.append(text.data() + run, i - run);
      run = i + 1;
      switch (c) {
        case '"': m_Text += "\\\""; break;
        case '\\': m_Text += "\\\\"; break;
        case '\n': m_Text += "\\n"; break;
        case '\r': m_Text += "\\r"; break;
        case '\t': m_Text += "\\t"; break;
        default:
          m_Text += "\\u00";
          m_Text += s_Hex[c >> 4];
          m_Text += s_Hex[c & 15];
      }
    }
    m_Text.append(text.data() + run, text.size() - run);
    m_Text += '"';
    if (m_Text.size() >= FLUSH_SIZE) Flush();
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
    m_Text += '"';
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
      const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                         static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                         static_cast<uint8_t>(bytes[i + 2]);
      const char quad[4] = {s_Base64[v >> 18], s_Base64[(v >> 12) & 63], s_Base64[(v >> 6) & 63], s_Base64[v & 63]};
      m_Text.append(quad, 4);
    }
    if (i < bytes.size()) {
      uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
      if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
      m_Text += s_Base64[v >> 18];
      m_Text += s_Base64[(v >> 12) & 63];
      m_Text += i + 1 < bytes.size() ? s_Base64[(v >> 6) & 63] : '=';
      m_Text += '=';
    }
    m_Text += '"';
    if (m_Text.size() >= FLUSH_SIZE) Flush();
  }

  bool Flush() {
    if (!m_Text.empty() && std::fwrite(m_Text.data(), 1, m_Text.size(), m_pFile) != m_Text.size()) m_Failed = true;
    m_Text.clear();
    return !m_Failed;
  }
  bool Failed() const { return m_Failed; }

 private:
  FILE* m_pFile;
  std::string m_Text;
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

class CExporter {
 public:
  CExporter(CKitContext& context, CJsonOut& out) : m_Context(context), m_Out(out) {}

  bool Record(CEsmRecord* pRecord, const char* pIndent) {
    std::string_view bytes;
    if (!m_Writer.Write(pRecord, bytes)) return false;
    const std::vector<CKitSubView> subs = SplitKitSubRecords(bytes);
    std::vector<CEsmSubRecord*> objects = FlatKitSubRecords(pRecord);
    // Subrecords that do not line up with the bytes are written as plain blocks.
    if (objects.size() != subs.size()) objects.assign(subs.size(), nullptr);

    const CKitEncoding& encoding = m_Context.Encoding;
    m_Out.Raw(pIndent);
    m_Out.Raw("{\"type\": ");
    m_Out.Type(bytes.substr(0, 4));
    m_Out.Raw(", \"id\": ");
    m_Out.String(encoding.ToUtf8(pRecord->GetID()));
    m_Out.Raw(", \"flags\": ");
    m_Out.Number(LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 12));
    const uint32_t word = LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 8);
    if (word != 0) {
      m_Out.Raw(", \"header_word\": ");
      m_Out.Number(word);
    }
    if (!IsKnownKitType(pRecord->GetType())) m_Out.Raw(", \"unknown_type\": true");

    m_Out.Raw(",\n");
    m_Out.Raw(pIndent);
    m_Out.Raw(" \"fields\": {");
    bool first = true;
    for (const int32_t id : KitFieldIDs()) {
      if (id == ESM_FIELD_ID || id == ESM_FIELD_DELETE) continue;
      const char* pText = pRecord->GetFieldString(id);
      if (pText == nullptr || *pText == '\0') continue;
      m_Out.Raw(first ? "\"" : ", \"");
      m_Out.Raw(GetEsmFieldName(id));
      m_Out.Raw("\": ");
      m_Text.clear();
      encoding.AppendUtf8(m_Text, pText);
      m_Out.String(m_Text);
      first = false;
    }
    m_Out.Raw("},\n");
    m_Out.Raw(pIndent);
    m_Out.Raw(" \"subrecords\": [");
    for (size_t i = 0; i < subs.size(); ++i) {
      m_Out.Raw(i == 0 ? "\n" : ",\n");
      m_Out.Raw(pIndent);
      m_Out.Raw("  ");
      SubRecord(subs[i], objects[i]);
    }
    m_Out.Raw("]}");
    return true;
  }

 private:
  // A text the JSON can hold: the bytes before the zeros that end the block, with
  // no zero among them, that come back the same from UTF-8.
  bool TextForm(const CKitSubView& sub, bool raw, size_t& zeros) {
    const std::string_view data = sub.Data;
    size_t end = data.size();
    while (end > 0 && data[end - 1] == '\0') --end;
    zeros = data.size() - end;
    const std::string_view body = data.substr(0, end);
    if (body.find('\0') != std::string_view::npos) return false;
    // A plain block is taken for a text only when it reads as one.
    if (raw && !IsKitText(data)) return false;
    m_Text.clear();
    m_Context.Encoding.AppendUtf8(m_Text, body);
    return m_Context.Encoding.FromUtf8(m_Text) == body;
  }

  void SubRecord(const CKitSubView& sub, const CEsmSubRecord* pObject) {
    m_Out.Raw("{\"type\": ");
    m_Out.Type(sub.Type);
    const auto* pData = reinterpret_cast<const uint8_t*>(sub.Data.data());
    const size_t size = sub.Data.size();
    // The declared size is stated where the block alone does not give it: a
    // negative size, or a data block of another size than its layout's.
    bool stateSize = sub.Size != static_cast<int32_t>(size);
    if (const auto* pLayout = dynamic_cast<const CEsmSubData*>(pObject)) {
      stateSize = stateSize || pLayout->GetLayout().Size != static_cast<int32_t>(size);
    }
    if (stateSize) {
      m_Out.Raw(", \"size\": ");
      m_Out.Number(sub.Size);
    }

    const bool isName = dynamic_cast<const CEsmSubName*>(pObject) != nullptr ||
                        dynamic_cast<const CEsmSubName32*>(pObject) != nullptr;
    const bool isRaw = pObject != nullptr && typeid(*pObject) == typeid(CEsmSubRecord);
    size_t zeros = 0;
    if ((isName || isRaw) && (size > 0 || isName) && TextForm(sub, isRaw, zeros)) {
      m_Out.Raw(", \"text\": ");
      m_Out.String(m_Text);
      if (zeros != 1) {
        m_Out.Raw(", \"zeros\": ");
        m_Out.Number(static_cast<int64_t>(zeros));
      }
      m_Out.Raw("}");
      return;
    }
    if (size == 4 && dynamic_cast<const TEsmSubNumber<int32_t>*>(pObject) != nullptr) {
      m_Out.Raw(", \"long\": ");
      m_Out.Number(LoadI32(pData));
    } else if (size == 2 && dynamic_cast<const TEsmSubNumber<int16_t>*>(pObject) != nullptr) {
      m_Out.Raw(", \"short\": ");
      m_Out.Number(static_cast<int16_t>(LoadU16(pData)));
    } else if (size == 1 && dynamic_cast<const TEsmSubNumber<uint8_t>*>(pObject) != nullptr) {
      m_Out.Raw(", \"byte\": ");
      m_Out.Number(pData[0]);
    } else if (size == 8 && dynamic_cast<const TEsmSubNumber<CEsmLongPair, 8>*>(pObject) != nullptr) {
      m_Out.Raw(", \"longs\": [");
      m_Out.Number(LoadI32(pData));
      m_Out.Raw(", ");
      m_Out.Number(LoadI32(pData + 4));
      m_Out.Raw("]");
    } else if (const std::string text = size == 4 && dynamic_cast<const TEsmSubNumber<float>*>(pObject) != nullptr
                                            ? FloatText(LoadF32(pData))
                                            : std::string();
               !text.empty()) {
      m_Out.Raw(", \"float\": ");
      m_Out.Raw(text);
    } else {
      m_Out.Raw(", \"base64\": ");
      m_Out.Base64(sub.Data);
    }
    m_Out.Raw("}");
  }

  CKitContext& m_Context;
  CJsonOut& m_Out;
  CKitRecordWriter m_Writer;
  std::string m_Text;
};

// ---- reading ----

using CJson = nlohmann::json;

// A JSON text as bytes of the code page, false when it does not convert exactly.
bool ToCodePage(const CKitEncoding& encoding, const std::string& text, std::string& bytes) {
  bytes = encoding.FromUtf8(text);
  return encoding.ToUtf8(bytes) == text;
}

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
  explicit CImporter(const CKitContext& context) { m_Encoding.Open(context.Encoding.GetName()); }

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
    int kinds = 0;
    for (const char* pKind : {"text", "base64", "hex", "long", "short", "byte", "float", "longs"}) {
      kinds += sub.contains(pKind) ? 1 : 0;
    }
    if (kinds != 1) {
      why = "give exactly one of text, base64, hex, long, short, byte, float, longs";
      return false;
    }
    int64_t number = 0;
    if (const auto found = sub.find("text"); found != sub.end()) {
      int64_t zeros = 1;
      if (sub.contains("zeros") && !GetInteger(sub["zeros"], 0, MAX_ZEROS, zeros)) {
        why = "'zeros' is not a count from 0 to " + std::to_string(MAX_ZEROS);
        return false;
      }
      if (!found->is_string() || !ToCodePage(m_Encoding, found->get<std::string>(), data)) {
        why = "the text has characters that " + m_Encoding.GetName() + " lacks";
        return false;
      }
      data.append(static_cast<size_t>(zeros), '\0');
    } else if (const auto found = sub.find("base64"); found != sub.end()) {
      if (!found->is_string() || !DecodeBase64(found->get<std::string>(), data)) {
        why = "'base64' is not base64";
        return false;
      }
    } else if (const auto found = sub.find("hex"); found != sub.end()) {
      if (!found->is_string() || !DecodeHex(found->get<std::string>(), data)) {
        why = "'hex' is not pairs of hex digits";
        return false;
      }
    } else if (const auto found = sub.find("long"); found != sub.end()) {
      if (!GetInteger(*found, INT32_MIN, UINT32_MAX, number)) {
        why = "'long' is not a 32-bit whole number";
        return false;
      }
      AppendLE(data, static_cast<uint32_t>(number), 4);
    } else if (const auto found = sub.find("short"); found != sub.end()) {
      if (!GetInteger(*found, INT16_MIN, UINT16_MAX, number)) {
        why = "'short' is not a 16-bit whole number";
        return false;
      }
      AppendLE(data, static_cast<uint32_t>(number), 2);
    } else if (const auto found = sub.find("byte"); found != sub.end()) {
      if (!GetInteger(*found, INT8_MIN, UINT8_MAX, number)) {
        why = "'byte' is not a number from -128 to 255";
        return false;
      }
      AppendLE(data, static_cast<uint32_t>(number), 1);
    } else if (const auto found = sub.find("float"); found != sub.end()) {
      if (!found->is_number()) {
        why = "'float' is not a number";
        return false;
      }
      const double value = found->get<double>();
      const float single = static_cast<float>(value);
      if (!std::isfinite(single)) {
        why = "'float' is out of range";
        return false;
      }
      uint32_t bits;
      std::memcpy(&bits, &single, 4);
      AppendLE(data, bits, 4);
    } else {
      const CJson& pair = sub["longs"];
      int64_t first = 0, second = 0;
      if (!pair.is_array() || pair.size() != 2 || !GetInteger(pair[0], INT32_MIN, UINT32_MAX, first) ||
          !GetInteger(pair[1], INT32_MIN, UINT32_MAX, second)) {
        why = "'longs' is not two 32-bit whole numbers";
        return false;
      }
      AppendLE(data, static_cast<uint32_t>(first), 4);
      AppendLE(data, static_cast<uint32_t>(second), 4);
    }
    size = static_cast<int32_t>(data.size());
    sizeStated = sub.contains("size");
    if (sizeStated) {
      int64_t stated = 0;
      if (!GetInteger(sub["size"], INT32_MIN, INT32_MAX, stated)) {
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
    const std::vector<CEsmSubRecord*> subs = FlatKitSubRecords(pRecord);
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
      if (text != m_Encoding.ToUtf8(pRecord->GetID())) {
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
      const std::string shown = m_Encoding.ToUtf8(pRecord->GetFieldString(fieldID));
      if (value.is_string() ? text == shown : IsSameKitValue(text, shown)) continue;
      const std::string why = SetKitField(pRecord, fieldID, text, m_Encoding);
      if (!why.empty()) return RecordFail(pRecord, why);
    }
    return true;
  }

  CKitEncoding m_Encoding;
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
    ok = exporter.Record(file.GetRecord(0), "");
    first = 1;
  }
  out.Raw(",\n\"records\": [");
  for (int32_t i = first; ok && i < file.GetNumRecords(); ++i) {
    out.Raw(i == first ? "\n" : ",\n");
    ok = exporter.Record(file.GetRecord(i), "");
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
  std::string text;
  FILE* pFile = jsonPath == "-" ? stdin : std::fopen(jsonPath.c_str(), "rb");
  if (pFile == nullptr) {
    std::fprintf(context.pErr, "esmkit: cannot open '%s': %s\n", jsonPath.c_str(), std::strerror(errno));
    return KIT_EXIT_FAILURE;
  }
  char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0;) text.append(buffer, got);
  if (pFile != stdin) std::fclose(pFile);

  auto importer = std::make_unique<CImporter>(context);
  const bool parsed = CJson::sax_parse(text.data(), text.data() + text.size(), importer.get());
  text.clear();
  text.shrink_to_fit();
  std::string error = importer->Error();
  if (parsed && error.empty() && !importer->SawRecords()) error = "no 'records' array";
  if (!parsed || !error.empty()) {
    if (error.empty()) error = "not JSON";
    std::fprintf(context.pErr, "esmkit: '%s': %s; nothing written\n", jsonPath.c_str(), error.c_str());
    return KIT_EXIT_FAILURE;
  }
  return SaveKitFile(context, importer->File(), outPath) ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
