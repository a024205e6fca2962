/*
 * Converts between bytes and their two text forms with lookup tables built on first use. Base64
 * works on groups of three bytes and four characters held in one 24-bit number, with the padded
 * last group handled apart from the rest. Both decoders append to the caller's string, and on
 * false the bytes already appended stay there.
 */
#include "app/esmkit/KitBase64.h"

#include <cstring>

namespace {
const char s_Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each base64 character at each of the four places of a group, shifted
// into place; a byte that is no base64 character has the high byte set.
struct CBase64Values {
  // Values fill the low 24 bits, so this mark survives when the four lookups of a group are joined
  // with OR, and one test covers them together.
  static constexpr uint32_t BAD = 0xFF000000u;
  uint32_t At[4][256];
  CBase64Values() {
    for (auto& place : At) {
      for (uint32_t& value : place) value = BAD;
    }
    for (uint32_t i = 0; i < 64; ++i) {
      const auto c = static_cast<unsigned char>(s_Base64[i]);
      At[0][c] = i << 18;
      At[1][c] = i << 12;
      At[2][c] = i << 6;
      At[3][c] = i;
    }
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
    // The bytes 4D 61 6E make 0x4D616E; its halves 0x4D6 and 0x16E give TW and Fu.
    std::memcpy(p, s_Pairs.Of[v >> 12], 2);
    std::memcpy(p + 2, s_Pairs.Of[v & 0xFFF], 2);
    p += 4;
  }
  if (i < size) {
    uint32_t v = static_cast<uint32_t>(pIn[i]) << 16;
    if (i + 1 < size) v |= static_cast<uint32_t>(pIn[i + 1]) << 8;
    // A single byte 4D gives TQ and two padding signs.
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
  // Room for three bytes per group, padding included; the surplus is cut at the end. The pointer
  // is taken after this, as resizing may move the data.
  bytes.resize(start + text.size() / 4 * 3);
  auto* pOut = reinterpret_cast<uint8_t*>(bytes.data()) + start;
  const auto* pIn = reinterpret_cast<const uint8_t*>(text.data());
  const size_t quads = text.size() / 4;
  // Every group but the last has no padding.
  const size_t whole = quads - (pad > 0 ? 1 : 0);
  for (size_t q = 0; q < whole; ++q, pIn += 4, pOut += 3) {
    const uint32_t n =
        s_Values.At[0][pIn[0]] | s_Values.At[1][pIn[1]] | s_Values.At[2][pIn[2]] | s_Values.At[3][pIn[3]];
    if ((n & CBase64Values::BAD) != 0) return false;
    pOut[0] = static_cast<uint8_t>(n >> 16);
    pOut[1] = static_cast<uint8_t>(n >> 8);
    pOut[2] = static_cast<uint8_t>(n);
  }
  if (whole < quads) {
    // Padding counts as zero bits here. A padding sign anywhere else is found in the table as BAD
    // and refused.
    const uint32_t n = s_Values.At[0][pIn[0]] | s_Values.At[1][pIn[1]] | (pad == 2 ? 0 : s_Values.At[2][pIn[2]]);
    if ((n & CBase64Values::BAD) != 0) return false;
    pOut[0] = static_cast<uint8_t>(n >> 16);
    pOut[1] = static_cast<uint8_t>(n >> 8);
    pOut[2] = static_cast<uint8_t>(n);
  }
  bytes.resize(bytes.size() - pad);
  return true;
}

bool DecodeKitHex(std::string_view text, std::string& bytes) {
  // The first digit of a pair waiting for its second, or -1. A text ending with one waiting, such
  // as 4D 6, is refused.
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
