#include "app/esmkit/KitBase64.h"

#include <cstring>

namespace {
const char s_Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each base64 character; -1 for any other byte.
struct CBase64Values {
  int8_t Of[256];
  CBase64Values() {
    std::memset(Of, -1, sizeof(Of));
    for (int i = 0; i < 64; ++i) Of[static_cast<unsigned char>(s_Base64[i])] = static_cast<int8_t>(i);
  }
};

// The value of a hex digit, -1 for any other character.
int KitHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

char* EncodeKitBase64(const uint8_t* pIn, size_t size, char* p) {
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
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = static_cast<uint32_t>(pIn[i]) << 16 | static_cast<uint32_t>(pIn[i + 1]) << 8 | pIn[i + 2];
    std::memcpy(p, s_Pairs.Of[v >> 12], 2);
    std::memcpy(p + 2, s_Pairs.Of[v & 0xFFF], 2);
    p += 4;
  }
  if (i < size) {
    uint32_t v = static_cast<uint32_t>(pIn[i]) << 16;
    if (i + 1 < size) v |= static_cast<uint32_t>(pIn[i + 1]) << 8;
    p[0] = s_Base64[v >> 18];
    p[1] = s_Base64[(v >> 12) & 63];
    p[2] = i + 1 < size ? s_Base64[(v >> 6) & 63] : '=';
    p[3] = '=';
    p += 4;
  }
  return p;
}

bool DecodeKitBase64(std::string_view text, std::string& bytes) {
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

bool DecodeKitHex(std::string_view text, std::string& bytes) {
  int high = -1;
  for (const char c : text) {
    if (c == ' ') continue;
    const int digit = KitHexDigit(c);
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
