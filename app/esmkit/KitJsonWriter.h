// The JSON text of the export: numbers, strings, texts of the code page, type codes
// and base64 blocks, written onto the one buffered output.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "app/esmkit/KitBuffer.h"
#include "esm/core/EsmValues.h"

class CJsonOut {
 public:
  explicit CJsonOut(CKitBuffer& buffer) : m_Buffer(buffer) {}

  void Raw(std::string_view text) { m_Buffer.Append(text); }
  // Space for n more characters, and where the writing into it ended.
  char* Room(size_t n) { return m_Buffer.Room(n); }
  void Advance(char* pEnd) { m_Buffer.Advance(pEnd); }
  void Number(int64_t value);
  // A UTF-8 text as a JSON string.
  void String(std::string_view text) { Text(text, nullptr); }
  // A text of the code page as a JSON string of its UTF-8; the code page must have
  // a character for every byte of it (see CKitEncoding::IsExact).
  void Text(std::string_view text, const std::string* pUtf8);
  // A type code: its four bytes as the characters of the same numbers.
  void Type(std::string_view bytes);
  void Base64(std::string_view bytes);
  // The end of a part of the JSON: the buffer may hand what it holds over.
  void EndPart() { m_Buffer.EndPart(); }

 private:
  CKitBuffer& m_Buffer;
};

// A float in the shortest decimal that reads back as the same bits, with a point
// or exponent so that it reads as a decimal; "" when there is none (not finite).
std::string KitFloatText(float value);

// A named value of a data block as JSON: numbers as numbers, a yes/no as true or
// false, an array of numbers as a JSON array, a flag word as the array of its bit names, names and texts as strings (a
// text of the code page through `pUtf8`, see CJsonOut::Text), bytes as hex pairs.
void WriteKitBlockValue(CJsonOut& out, const CEsmBlockValue& value, const std::string* pUtf8);
