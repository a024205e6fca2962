/*
 * Converts texts between a Windows code page and UTF-8 by table lookup. Open asks iconv for each
 * byte from 0x80 up and fills three tables that belong together: the UTF-8 of a byte, the byte of
 * a character, and whether a byte survives the way there and back. The conversions only read these
 * tables, copy ASCII in runs and report by their result whether anything was replaced. Open
 * rewrites the tables in place, so it must not run while another thread converts.
 */
#include "app/esmkit/KitEncoding.h"

#include <iconv.h>

#include <cstring>

// The null ends the list for callers that walk it; each name here needs its line in CodePageOf, or
// Open refuses it.
const char* const g_KitEncodingNames[] = {"win1252", "win1251", "win1250", nullptr};

namespace {
constexpr const char* REPLACEMENT = "\xEF\xBF\xBD";

const char* CodePageOf(const std::string& name) {
  if (name == "win1252") return "WINDOWS-1252";
  if (name == "win1251") return "WINDOWS-1251";
  if (name == "win1250") return "WINDOWS-1250";
  return nullptr;
}

// The code point of one character's UTF-8.
uint32_t CodePoint(const std::string& utf8) {
  // Expects exactly one well-formed character, not empty. The lead's mask follows from the length:
  // for E2 82 AC it is 0x0F, leaving 2, and the two following bytes make 0x82 and then 0x20AC.
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const int length = static_cast<int>(utf8.size());
  if (length == 1) return lead;
  uint32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) code = code << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return code;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

CKitEncoding::CKitEncoding() { Open("win1252"); }

// Both early returns come before any table is touched, so a refused name leaves the former code
// page in use.
bool CKitEncoding::Open(const std::string& name) {
  const char* pCodePage = CodePageOf(name);
  if (pCodePage == nullptr) return false;
  iconv_t to = iconv_open("UTF-8", pCodePage);
  if (to == reinterpret_cast<iconv_t>(-1)) return false;
  m_ByteOf.assign(0x10000, -1);
  for (int byte = 0; byte < 256; ++byte) {
    // Each byte starts as undefined, so the continue after a failed conversion leaves it as
    // U+FFFD.
    m_Defined[byte] = false;
    m_Utf8[byte] = REPLACEMENT;
    if (byte < 0x80) {
      // ASCII, which all three code pages share.
      m_Utf8[byte] = std::string(1, static_cast<char>(byte));
    } else {
      char in = static_cast<char>(byte);
      char out[8];
      char* pIn = &in;
      char* pOut = out;
      size_t inLeft = 1, outLeft = sizeof(out);
      // Puts the converter back in its initial state, so that a byte that failed does not affect
      // the next.
      iconv(to, nullptr, nullptr, nullptr, nullptr);
      if (iconv(to, &pIn, &inLeft, &pOut, &outLeft) == static_cast<size_t>(-1)) continue;
      m_Utf8[byte].assign(out, static_cast<size_t>(pOut - out));
    }
    const uint32_t code = CodePoint(m_Utf8[byte]);
    // The first test keeps the index inside the table. The second gives a character to the lowest
    // byte that has it; a later byte with the same character keeps its UTF-8 but does not count as
    // defined, since it would not come back as itself.
    if (code >= 0x10000 || m_ByteOf[code] >= 0) continue;
    m_ByteOf[code] = static_cast<int16_t>(byte);
    m_Defined[byte] = true;
  }
  iconv_close(to);
  m_Name = name;
  return true;
}

bool CKitEncoding::AppendUtf8(std::string& out, std::string_view text) const {
  bool exact = true;
  // Start of the ASCII not yet copied. For 61 62 E9 63, the first two bytes are appended at E9,
  // then its UTF-8, and run becomes 3; the last byte follows after the loop.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Eight characters at a time while none has its high bit.
    for (uint64_t word;
         text.size() - i >= 8 && (std::memcpy(&word, text.data() + i, 8), (word & 0x8080808080808080u) == 0);) {
      i += 8;
    }
    // The steps of eight can land exactly on the end, where there is no byte to read.
    if (i == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    out += m_Utf8[byte];
    exact = exact && m_Defined[byte];
  }
  out.append(text.data() + run, text.size() - run);
  return exact;
}

std::string CKitEncoding::ToUtf8(std::string_view text) const {
  std::string out;
  AppendUtf8(out, text);
  return out;
}

bool CKitEncoding::IsExact(std::string_view text) const {
  for (const char c : text) {
    if (!m_Defined[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

bool CKitEncoding::AppendFromUtf8(std::string& out, std::string_view text) const {
  // The least code point of each length: a longer form of a smaller one is no UTF-8.
  static const uint32_t s_Least[5] = {0, 0, 0x80, 0x800, 0x10000};
  bool exact = true;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* pEnd = p + text.size();
  while (p < pEnd) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      const auto* pRun = p;
      // Eight characters at a time while none has its high bit.
      for (uint64_t word; pEnd - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0);) p += 8;
      while (p < pEnd && *p < 0x80) ++p;
      out.append(reinterpret_cast<const char*>(pRun), static_cast<size_t>(p - pRun));
      continue;
    }
    // Two bytes, the common case of a code page's letters: taken straight.
    if (lead >= 0xC2 && lead < 0xE0 && pEnd - p >= 2 && IsContinuation(p[1])) {
      // Leads C2 to DF give at most 0x7FF, well inside the table. A character without a byte falls
      // through to the general path, which writes the '?'.
      const int16_t two = m_ByteOf[static_cast<uint32_t>(lead & 0x1F) << 6 | (p[1] & 0x3Fu)];
      if (two >= 0) {
        out += static_cast<char>(two);
        p += 2;
        continue;
      }
    }
    const int length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    int16_t byte = -1;
    // A sequence cut off by the end of the text is not read past it and becomes '?'.
    if (length > 0 && pEnd - p >= length) {
      uint32_t code = lead & (0x7F >> length);
      int i = 1;
      for (; i < length && IsContinuation(p[i]); ++i) code = code << 6 | (p[i] & 0x3F);
      // E0 80 AF decodes to 0x2F, below the 0x800 that three bytes need, so it is refused. The
      // upper bound guards the table index.
      if (i == length && code >= s_Least[length] && code < 0x10000) byte = m_ByteOf[code];
    }
    if (byte >= 0) {
      out += static_cast<char>(byte);
      p += length;
      continue;
    }
    // A character without a byte, or no UTF-8: one '?' for the sequence it starts.
    exact = false;
    out += '?';
    // The lead is passed even when nothing follows it, so the loop always moves on.
    ++p;
    while (p < pEnd && IsContinuation(*p)) ++p;
  }
  return exact;
}

std::string CKitEncoding::FromUtf8(std::string_view text) const {
  std::string out;
  AppendFromUtf8(out, text);
  return out;
}
