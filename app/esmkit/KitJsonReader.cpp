#include "app/esmkit/KitJsonReader.h"

bool CJsonReader::Start() {
  m_Started = true;
  const simdjson::error_code code = m_Parser.iterate(m_Text).get(m_Document);
  if (code == simdjson::SUCCESS) return true;
  // The text was refused before any value was read: there is no place to name.
  m_Started = false;
  if (m_Error.empty()) {
    m_Placed = false;
    m_Error = simdjson::error_message(code);
  }
  return false;
}

bool CJsonReader::Fail(const std::string& message) {
  if (!m_Error.empty()) return false;
  // Where the parser stands; past the last value, the end of the text.
  size_t at = m_Text.size();
  const char* pAt = nullptr;
  if (m_Started && m_Document.current_location().get(pAt) == simdjson::SUCCESS && pAt >= m_Text.data() &&
      pAt <= m_Text.data() + m_Text.size()) {
    at = static_cast<size_t>(pAt - m_Text.data());
  }
  size_t line = 1, column = 1;
  for (size_t i = 0; i < at; ++i) {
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

bool CJsonReader::Scalar(CScalar& value) {
  simdjson::ondemand::json_type type;
  simdjson::error_code code = m_Value.type().get(type);
  if (code != simdjson::SUCCESS) return Fail(code, "expected a value");
  switch (type) {
    case simdjson::ondemand::json_type::string:
      value.Kind = CScalar::EKind::String;
      return String(value.Text);
    case simdjson::ondemand::json_type::boolean:
      value.Kind = CScalar::EKind::Bool;
      code = m_Value.get_bool().get(value.Truth);
      return code == simdjson::SUCCESS || Fail(code, "expected a value");
    case simdjson::ondemand::json_type::null: {
      value.Kind = CScalar::EKind::Null;
      bool isNull = false;
      code = m_Value.is_null().get(isNull);
      return (code == simdjson::SUCCESS && isNull) || Fail(code, "expected a value");
    }
    case simdjson::ondemand::json_type::number: return Number(value);
    default: return Fail("expected a value");
  }
}

// A number by the JSON grammar (the parser checks it): whole when it has no fraction
// or exponent and fits 64 bits, its token kept as the text.
bool CJsonReader::Number(CScalar& value) {
  const std::string_view token = TrimSpace(m_Value.raw_json_token());
  double wide = 0;
  const simdjson::error_code code = m_Value.get_double().get(wide);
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
