#include "app/esmkit/KitJsonReader.h"

namespace {
// The text of a value's token, up to the next token.
std::string_view TokenOf(simdjson::ondemand::value& value) { return value.raw_json_token(); }
std::string_view TokenOf(simdjson::ondemand::document& document) {
  std::string_view token;
  return document.raw_json_token().get(token) == simdjson::SUCCESS ? token : std::string_view();
}

// Past the quote that closes the string whose text starts at p; the end when none does.
const char* StringEnd(const char* p, const char* pEnd) {
  constexpr uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;
  while (p < pEnd) {
    // Eight characters at a time while none of them is a quote or a backslash.
    while (pEnd - p >= 8) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      const uint64_t quote = v ^ (ONES * '"'), slash = v ^ (ONES * '\\');
      if ((((quote - ONES) & ~quote) | ((slash - ONES) & ~slash)) & HIGH) break;
      p += 8;
    }
    if (p >= pEnd) break;
    const char c = *p++;
    if (c == '"') return p;
    if (c == '\\') ++p;
  }
  return pEnd;
}
}  // namespace

bool CJsonReader::Fail(const std::string& message) {
  if (!m_Error.empty()) return false;
  // Where the parser stands in its document (past the last token, the document's
  // end), else where the reader stands.
  size_t at = m_At;
  if (m_InPiece) {
    at = m_PieceEnd;
    const char* pAt = nullptr;
    if (m_Document.current_location().get(pAt) == simdjson::SUCCESS && pAt >= m_Text.data() &&
        pAt <= m_Text.data() + m_Text.size()) {
      at = static_cast<size_t>(pAt - m_Text.data());
    }
  }
  size_t line = 1, column = 1;
  for (size_t i = 0; i < at && i < m_Text.size(); ++i) {
    if (m_Text.data()[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  m_Error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
  return false;
}

bool CJsonReader::OpenPiece() {
  SkipSpace();
  m_PieceEnd = ValueEnd(m_At);
  if (m_PieceEnd == m_At) return Fail("expected a value");
  // The rest of the text and its padding lie behind the value.
  const char* const pStart = m_Text.data() + m_At;
  const simdjson::padded_string_view piece(pStart, m_PieceEnd - m_At, m_Text.capacity() - m_At);
  simdjson::error_code code = m_Parser.iterate(piece).get(m_Document);
  if (code != simdjson::SUCCESS) return Fail(simdjson::error_message(code));
  m_InPiece = true;
  m_ScalarPiece = *pStart != '{' && *pStart != '[';
  if (!m_ScalarPiece && (code = m_Document.get_value().get(m_Value)) != simdjson::SUCCESS) {
    return Fail(code, "expected a value");
  }
  return true;
}

size_t CJsonReader::ValueEnd(size_t at) const {
  const char* const pText = m_Text.data();
  const char* const pEnd = pText + m_Text.size();
  const char* p = pText + at;
  size_t depth = 0;
  while (p < pEnd) {
    const char c = *p;
    if (c == '"') {
      p = StringEnd(p + 1, pEnd);
      if (depth == 0) break;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // At depth 0 the bracket closes what holds the value.
      if (depth == 0) break;
      if (--depth == 0) {
        ++p;
        break;
      }
    } else if (depth == 0 && (c == ',' || c == ':' || IsSpace(c))) {
      break;
    }
    ++p;
  }
  return static_cast<size_t>(p - pText);
}

bool CJsonReader::OuterKey(CJsonString& key) {
  if (!String(key)) return false;
  // A key with escapes is decoded in the parser's buffer, which the value's document
  // takes over.
  if (key.Raw.data() < m_Text.data() || key.Raw.data() >= m_Text.data() + m_Text.size()) {
    m_Key.assign(key.Raw);
    key.Raw = m_Key;
  }
  return true;
}

bool CJsonReader::Scalar(CScalar& value) {
  const bool opened = !m_InPiece;
  if (opened && !OpenPiece()) return false;
  const bool read = m_ScalarPiece ? ScalarOf(m_Document, value) : ScalarOf(m_Value, value);
  return read && (!opened || ClosePiece());
}

template <class Source>
bool CJsonReader::ScalarOf(Source& source, CScalar& value) {
  simdjson::ondemand::json_type type;
  simdjson::error_code code = source.type().get(type);
  if (code != simdjson::SUCCESS) return Fail(code, "expected a value");
  switch (type) {
    case simdjson::ondemand::json_type::string:
      value.Kind = CScalar::EKind::String;
      return StringOf(source, value.Text);
    case simdjson::ondemand::json_type::boolean:
      value.Kind = CScalar::EKind::Bool;
      code = source.get_bool().get(value.Truth);
      return code == simdjson::SUCCESS || Fail(code, "expected a value");
    case simdjson::ondemand::json_type::null: {
      value.Kind = CScalar::EKind::Null;
      bool isNull = false;
      code = source.is_null().get(isNull);
      return (code == simdjson::SUCCESS && isNull) || Fail(code, "expected a value");
    }
    case simdjson::ondemand::json_type::number: return NumberOf(source, value);
    default: return Fail("expected a value");
  }
}

// A number by the JSON grammar (the parser checks it): whole when it has no fraction
// or exponent and fits 64 bits, its token kept as the text.
template <class Source>
bool CJsonReader::NumberOf(Source& source, CScalar& value) {
  const std::string_view token = TrimSpace(TokenOf(source));
  double wide = 0;
  const simdjson::error_code code = source.get_double().get(wide);
  if (code != simdjson::SUCCESS) return Fail(code, "expected a value");
  value.Text.Raw = token;
  value.Float = wide;
  if (token.find_first_of(".eE") == std::string_view::npos) {
    // The token, terminated, for the C library's conversions.
    char text[32];
    if (token.size() < sizeof(text)) {
      std::memcpy(text, token.data(), token.size());
      text[token.size()] = '\0';
      errno = 0;
      value.Integer = std::strtoll(text, nullptr, 10);
      if (errno == 0) {
        value.Kind = CScalar::EKind::Integer;
        return true;
      }
      // Past 64 bits: unsigned, or only a decimal.
      errno = 0;
      const unsigned long long big = std::strtoull(text, nullptr, 10);
      if (errno == 0 && text[0] != '-' && big <= static_cast<unsigned long long>(UINT32_MAX) * 2) {
        value.Kind = CScalar::EKind::Integer;
        value.Integer = static_cast<int64_t>(big);
        return true;
      }
    }
  }
  value.Kind = CScalar::EKind::Float;
  return true;
}
