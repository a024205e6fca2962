/*
 * Turns values into JSON text and appends it to the buffer behind CJsonOut. The string and base64
 * writers ask for room for the longest possible result, write through a bare pointer and hand its
 * end back with Advance, so the room asked for is a bound the writing must keep.
 * WriteKitBlockValue picks the JSON form by the kind of a value and falls back on a quoted string.
 */
#include "app/esmkit/KitJsonWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/esmkit/KitBase64.h"
#include "app/esmkit/KitTable.h"

void CJsonOut::Number(int64_t value) {
  char text[24];
  char* p = text + sizeof(text);
  // Negating after the cast to unsigned keeps the lowest int64_t defined: its magnitude,
  // 9223372036854775808, has no signed form.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Digits are laid down from the back, the lowest first; the test at the end lets 0 still give
  // one digit.
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  Raw(std::string_view(p, static_cast<size_t>(text + sizeof(text) - p)));
}

void CJsonOut::Text(std::string_view text, const std::string* pUtf8) {
  static const char s_Hex[] = "0123456789abcdef";
  // Six characters at most for a byte: an escape, or a code page character.
  char* p = m_Buffer.Room(text.size() * 6 + 2);
  *p++ = '"';
  for (size_t i = 0; i < text.size(); ++i) {
    // Plain characters eight at a time: none below 0x20 or from 0x80, no quote and no
    // backslash (each test sets a byte's high bit where it fails).
    for (uint64_t word; text.size() - i >= 8; i += 8) {
      std::memcpy(&word, text.data() + i, 8);
      constexpr uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
      // A byte 0x1F gives 0xFF here, while 'A' (0x41) gives 0x21. A borrow can only come from a
      // lower byte that failed itself, so it may stop a word early but never lets a bad byte
      // through.
      const uint64_t control = word - ONES * 0x20;
      const uint64_t quote = (word ^ (ONES * '"')) - ONES;
      const uint64_t backslash = (word ^ (ONES * '\\')) - ONES;
      // On a stop one byte is written singly below, then the eights are tried again from the next.
      if (((control | quote | backslash | word) & HIGH) != 0) break;
      std::memcpy(p, &word, 8);
      p += 8;
    }
    // The eights may have used up the text, and text[i] would then lie past its end.
    if (i >= text.size()) break;
    const char c = text[i];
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
  m_Buffer.Advance(p);
}

void CJsonOut::Type(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      // A byte 0xE9 becomes the two bytes 0xC3 0xA9.
      text += static_cast<char>(0xC0 | byte >> 6);
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  String(text);
}

void CJsonOut::Base64(std::string_view bytes) {
  // Four bytes give 1 * 4 + 8 = 12: eight characters of base64, the two quotes and two to spare.
  char* p = m_Buffer.Room(bytes.size() / 3 * 4 + 8);
  *p++ = '"';
  p = EncodeKitBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), p);
  *p++ = '"';
  m_Buffer.Advance(p);
}

std::string KitFloatText(float value) {
  if (!std::isfinite(value)) return std::string();
  char text[32];
  // Nine digits are enough for any float; 16777216 stops at eight, as six and seven read back as
  // other numbers. The sign is compared too because -0 equals 0.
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

void WriteKitBlockValue(CJsonOut& out, const CEsmBlockValue& value, const std::string* pUtf8) {
  switch (value.Kind) {
    case EsmValueKind::Number:
    case EsmValueKind::Float:
      if (const std::string_view typed = KitTypedJson(value.Text, true, true); !typed.empty()) {
        out.Raw(typed);
        return;
      }
      break;
    case EsmValueKind::Flags: {
      // The names joined by ", ", as the library lists them.
      out.Raw("[");
      std::string_view rest = value.Text;
      for (bool first = true; !rest.empty(); first = false) {
        const size_t end = rest.find(", ");
        if (!first) out.Raw(", ");
        out.String(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
      }
      out.Raw("]");
      return;
    }
    case EsmValueKind::Text: out.Text(value.Text, pUtf8); return;
    case EsmValueKind::Numbers: {
      // The numbers separated by single spaces: the same with commas, bracketed.
      const size_t size = value.Text.size();
      char* p = out.Room(size + 2);
      *p++ = '[';
      std::memcpy(p, value.Text.data(), size);
      // "1 2 3" becomes [1,2,3]: the length stays the same, so the two brackets are all the extra
      // room needed.
      for (size_t i = 0; i < size; ++i) p[i] = p[i] == ' ' ? ',' : p[i];
      p += size;
      *p++ = ']';
      out.Advance(p);
      return;
    }
    default: break;
  }
  out.String(value.Text);
}
