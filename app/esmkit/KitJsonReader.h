// The JSON text of an import, read with simdjson's On-Demand parser over the whole
// text, led by the shape the caller expects: it asks for what may come next. The
// first fault found is kept with its line and column.
#pragma once
#include <simdjson.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// A string of the JSON text, escapes decoded; it lives as long as the reader.
struct CJsonString {
  std::string_view Raw;
  std::string_view View() const { return Raw; }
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

class CJsonReader {
 public:
  // The text must stay, with simdjson's padding behind it, while the reader reads.
  explicit CJsonReader(simdjson::padded_string_view text) : m_Text(text) {}
  CJsonReader(const CJsonReader&) = delete;
  CJsonReader& operator=(const CJsonReader&) = delete;

  const std::string& Error() const { return m_Error; }
  // False when the fault was found before any value was read: the error names no
  // place.
  bool Placed() const { return m_Placed; }
  // Keeps the first fault, where the parser stands.
  bool Fail(const std::string& message);

  // True when nothing but white space follows: the parser stands past the last token.
  bool AtEnd() {
    const char* pAt = nullptr;
    return m_Started && m_Document.current_location().get(pAt) == simdjson::OUT_OF_BOUNDS;
  }

  // The members of an object (the whole document first): calls member(key) with the
  // reader at the value.
  template <class Member>
  bool Object(Member member) {
    simdjson::ondemand::object object;
    simdjson::error_code code;
    if (!m_Started) {
      if (!Start()) return false;
      code = m_Document.get_object().get(object);
    } else {
      code = m_Value.get_object().get(object);
    }
    if (code != simdjson::SUCCESS) return Fail(code, "expected '{'");
    for (auto entry : object) {
      simdjson::ondemand::field field;
      if ((code = std::move(entry).get(field)) != simdjson::SUCCESS) return Fail(code, "expected a string");
      std::string_view key = PlainString(field.key().raw());
      if (key.data() == nullptr && (code = field.unescaped_key().get(key)) != simdjson::SUCCESS) {
        return Fail(code, "expected a string");
      }
      m_Value = field.value();
      if (!member(CJsonString{key})) return false;
    }
    return true;
  }
  // The elements of an array: calls element() with the reader at each.
  template <class Element>
  bool Array(Element element) {
    simdjson::ondemand::array array;
    simdjson::error_code code = m_Value.get_array().get(array);
    if (code != simdjson::SUCCESS) return Fail(code, "expected '['");
    for (auto item : array) {
      if ((code = item.get(m_Value)) != simdjson::SUCCESS) return Fail(code, "expected a value");
      if (!element()) return false;
    }
    return true;
  }

  bool String(CJsonString& string) {
    // A string without escapes is taken where it stands in the text: most of the
    // text is such strings, and copying them would touch as much memory again. Its
    // token runs to the next structural character, so its closing quote is the last
    // character but white space.
    const std::string_view token = TrimSpace(m_Value.raw_json_token());
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"' &&
        std::memchr(token.data() + 1, '\\', token.size() - 2) == nullptr) {
      string.Raw = token.substr(1, token.size() - 2);
      return true;
    }
    const simdjson::error_code code = m_Value.get_string().get(string.Raw);
    return code == simdjson::SUCCESS || Fail(code, "expected a string");
  }
  // A string, number, true, false or null.
  bool Scalar(CScalar& value);

 private:
  // The string that starts at p (after its opening quote) when it has no escape;
  // a null view when it has one.
  static std::string_view PlainString(const char* pStart) {
    const char* pEnd = pStart;
    while (*pEnd != '"' && *pEnd != '\\') ++pEnd;
    if (*pEnd == '\\') return std::string_view();
    return std::string_view(pStart, static_cast<size_t>(pEnd - pStart));
  }
  static std::string_view TrimSpace(std::string_view token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' ||
                              token.back() == '\t')) {
      token.remove_suffix(1);
    }
    return token;
  }
  bool Start();
  // The parser's report, or `expected` when the value is of another kind.
  bool Fail(simdjson::error_code code, const char* pExpected) {
    return Fail(code == simdjson::INCORRECT_TYPE ? pExpected : simdjson::error_message(code));
  }
  bool Number(CScalar& value);

  simdjson::padded_string_view m_Text;
  simdjson::ondemand::parser m_Parser;
  simdjson::ondemand::document m_Document;
  simdjson::ondemand::value m_Value;
  bool m_Started = false;
  bool m_Placed = true;
  std::string m_Error;
};
