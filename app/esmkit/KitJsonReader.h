// A reader of JSON text in memory, led by the shape the caller expects: it asks for
// what may come next, and the first fault found is kept with its line and column.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/esmkit/KitBase64.h"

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
      const int digit = KitHexDigit(m_Text[m_At++]);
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
