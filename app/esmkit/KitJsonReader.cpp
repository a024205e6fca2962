#include "app/esmkit/KitJsonReader.h"

#include <algorithm>
#include <type_traits>

#include "app/esmkit/KitTable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The processor's 64-byte vectors read the numbers where it has them; the build
// asks for none of it, so the code is compiled for them alone and picked at run time.
#define WIDE_NUMBERS __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
#endif

namespace {
// The text of a value's token, up to the next token.
std::string_view TokenOf(simdjson::ondemand::value& value) { return value.raw_json_token(); }
std::string_view TokenOf(simdjson::ondemand::document& document) {
  std::string_view token;
  return document.raw_json_token().get(token) == simdjson::SUCCESS ? token : std::string_view();
}

// Bit i set where p[i] is a quote, a backslash or a bracket, for sixteen characters.
uint64_t MarkBlock16(const char* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Setting bit 0x20 makes '[' and ']' of '{' and '}', and nothing else of them.
  const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
  const __m128i marks = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
      _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))));
  return static_cast<uint32_t>(_mm_movemask_epi8(marks));
#else
  uint64_t mask = 0;
  for (int i = 0; i < 16; ++i) {
    const char c = static_cast<char>(p[i] | 0x20);
    if (p[i] == '"' || p[i] == '\\' || c == '{' || c == '}') mask |= uint64_t{1} << i;
  }
  return mask;
#endif
}

// The line ends in n characters, sixteen at a time.
size_t CountLineEnds(const char* p, size_t n) {
  size_t count = 0, i = 0;
#if defined(__SSE2__)
  const __m128i lineEnd = _mm_set1_epi8('\n');
  while (n - i >= 16) {
    // Each byte of `sums` counts up to 255 line ends, then they are added up.
    __m128i sums = _mm_setzero_si128();
    const size_t blocks = std::min<size_t>((n - i) / 16, 255);
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(v, lineEnd));
    }
    const __m128i halves = _mm_sad_epu8(sums, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si64(halves)) + static_cast<size_t>(_mm_extract_epi16(halves, 4));
  }
#endif
  for (; i < n; ++i) count += p[i] == '\n' ? 1 : 0;
  return count;
}

// The same for 64 characters: long strings pass a block at a time.
uint64_t MarkBlock(const char* p) {
  return MarkBlock16(p) | MarkBlock16(p + 16) << 16 | MarkBlock16(p + 32) << 32 | MarkBlock16(p + 48) << 48;
}

// The classes of 64 characters, a bit for each character of the class: commas, minus
// signs, digits, and zeros among the digits.
struct CClasses {
  uint64_t Comma = 0, Minus = 0, Digit = 0, Zero = 0;
};
CClasses Classify(const char* p) {
  CClasses classes;
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(','), minus = _mm_set1_epi8('-'), zero = _mm_set1_epi8('0');
  const __m128i below = _mm_set1_epi8('0' - 1), above = _mm_set1_epi8('9' + 1);
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto bits = [i](__m128i marks) {
      return uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(marks))} << (16 * i);
    };
    classes.Comma |= bits(_mm_cmpeq_epi8(v, comma));
    classes.Minus |= bits(_mm_cmpeq_epi8(v, minus));
    classes.Zero |= bits(_mm_cmpeq_epi8(v, zero));
    classes.Digit |= bits(_mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above)));
  }
#else
  for (int i = 0; i < 64; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    classes.Comma |= p[i] == ',' ? bit : 0;
    classes.Minus |= p[i] == '-' ? bit : 0;
    classes.Zero |= p[i] == '0' ? bit : 0;
    classes.Digit |= p[i] >= '0' && p[i] <= '9' ? bit : 0;
  }
#endif
  return classes;
}

// The number of a token of one to WIDTH (4 or 8) digits, after its minus when
// `negative`, read at once without a branch (the text is padded behind its end): the
// digits moved to the top of the word, the first the most significant, put together
// in pairs, fours and eights.
template <int WIDTH>
int32_t ReadDigits(const char* pDigits, size_t count, uint32_t negative) {
  uint32_t value;
  if constexpr (WIDTH == 4) {
    uint32_t digits;
    std::memcpy(&digits, pDigits, 4);
    digits = (digits << (8 * ((4 - count) & 3))) & 0x0F0F0F0F;
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF;
    value = (digits * 100 + (digits >> 16)) & 0x0000FFFF;
  } else {
    uint64_t digits;
    std::memcpy(&digits, pDigits, 8);
    digits = (digits << (8 * ((8 - count) & 7))) & 0x0F0F0F0F0F0F0F0F;
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
    value = static_cast<uint32_t>((digits * 10000 + (digits >> 32)) & 0xFFFFFFFF);
  }
  return static_cast<int32_t>((value ^ (0U - negative)) + negative);
}

// The same read carefully, up to ten digits: false when the token is no whole number
// of 32 bits written as the export writes it.
bool ReadPlainToken(const char* p, const char* pEnd, int32_t& value) {
  const bool negative = *p == '-';
  const char* const pDigits = p + (negative ? 1 : 0);
  const auto count = static_cast<size_t>(pEnd - pDigits);
  if (count - 1 >= 10 || (*pDigits == '0' && (count > 1 || negative))) return false;
  int64_t wide = 0;
  for (const char* q = pDigits; q < pEnd; ++q) wide = wide * 10 + (*q - '0');
  wide = negative ? -wide : wide;
  if (wide < INT32_MIN || wide > INT32_MAX) return false;
  value = static_cast<int32_t>(wide);
  return true;
}

// Reads the text of an array from pStart (behind its '[') as whole numbers of 32
// bits written as the export writes them, a comma and nothing else between them, up
// to its ']' (left at pClose); appends them to `numbers` and returns their count, or
// -1 (nothing appended) for any other text. The characters are sorted 64 at a time,
// so each number's end is known before it is read and the numbers are read side by
// side; the reading stops at the first character that is none of them, so it never
// reads past the array (the text is padded behind its end). What could make a token
// no such number (a minus without a digit, a leading zero, "-0", more than eight
// digits) is found for the whole block from its classes, and only then are its
// tokens read one by one carefully; a block of tokens of four digits at most is read
// four digits at a time.
int64_t ReadPlainNumbers(const char* pStart, CJsonPieces::CNumbers& numbers, const char*& pClose) {
  const size_t first = numbers.size();
  const auto refuse = [&] {
    numbers.Resize(first);
    return int64_t{-1};
  };
  const char* pToken = pStart;
  uint64_t carry = 1;        // a token starts at the first character
  uint64_t minusCarry = 0;   // the block before ended in a token's minus
  uint64_t zeroCarry = 0;    // the block before ended in a token's first digit, a zero
  uint64_t runBefore = 0;    // the digits at the end of the block before
  bool carefulNext = false;  // a doubt about the token the block before left open
  for (const char* pBlock = pStart;; pBlock += 64) {
    const CClasses c = Classify(pBlock);
    const uint64_t others = ~(c.Comma | c.Minus | c.Digit);
    // What comes before the first other character; it must be the closing bracket,
    // which ends the last token.
    const uint64_t stop = others & (0 - others);
    if (stop != 0 && pBlock[__builtin_ctzll(stop)] != ']') return refuse();
    const uint64_t before = stop - 1;  // every bit when there is no stop
    const uint64_t ends = (c.Comma & before) | stop;
    const uint64_t starts = (ends << 1) | carry;
    carry = ends >> 63;
    // A minus only first in a token; no token empty.
    if ((c.Minus & before & ~starts) != 0 || (starts & ends) != 0) return refuse();
    // The characters after the block's last end are of a token that ends later.
    const uint64_t open = ends == 0 ? ~uint64_t{0} : ~uint64_t{0} << 1 << (63 - __builtin_clzll(ends));
    // The doubts: a minus with no digit after it, a first digit zero with a digit
    // after it or a minus before it.
    const uint64_t minusStarts = starts & c.Minus & before;
    const uint64_t afterMinus = ((minusStarts << 1) | minusCarry) & (before | stop);
    const uint64_t zeroFirst = ((starts & ~c.Minus & before) | afterMinus) & c.Zero;
    const uint64_t doubts =
        (afterMinus & ~c.Digit) | (zeroFirst & ((c.Digit >> 1) | afterMinus)) | (zeroCarry & c.Digit & 1);
    minusCarry = minusStarts >> 63;
    zeroCarry = zeroFirst >> 63;
    // Runs of digits: five or more are read eight digits at a time, nine or more
    // carefully. The run the block before ended in goes on into this one.
    const bool allDigits = c.Digit == ~uint64_t{0};
    const uint64_t openRun = runBefore + (allDigits ? 64 : static_cast<uint64_t>(__builtin_ctzll(~c.Digit)));
    const uint64_t run5 = c.Digit & (c.Digit >> 1) & (c.Digit >> 2) & (c.Digit >> 3) & (c.Digit >> 4) & ~open;
    const uint64_t run9 = run5 & (run5 >> 4);
    runBefore = allDigits ? openRun : static_cast<uint64_t>(__builtin_clzll(~c.Digit));
    const bool careful = (doubts & ~open) != 0 || carefulNext || run9 != 0 || openRun > 8;
    carefulNext = (doubts & open) != 0 || (carefulNext && ends == 0);
    const bool wide = run5 != 0 || openRun > 4;
    // The block's tokens (at most one in two characters, and the last).
    int32_t* const pBlockOut = numbers.Room(33);
    int32_t* pOut = pBlockOut;
    const auto readAll = [&](auto width) {
      for (uint64_t left = ends; left != 0; left &= left - 1) {
        const char* const pTokenEnd = pBlock + __builtin_ctzll(left);
        const uint32_t negative = *pToken == '-' ? 1 : 0;
        const char* const pDigits = pToken + negative;
        *pOut++ = ReadDigits<decltype(width)::value>(pDigits, static_cast<size_t>(pTokenEnd - pDigits), negative);
        pToken = pTokenEnd + 1;
      }
    };
    if (careful) {
      for (uint64_t left = ends; left != 0; left &= left - 1) {
        const char* const pTokenEnd = pBlock + __builtin_ctzll(left);
        if (!ReadPlainToken(pToken, pTokenEnd, *pOut++)) return refuse();
        pToken = pTokenEnd + 1;
      }
    } else if (wide) {
      readAll(std::integral_constant<int, 8>());
    } else {
      readAll(std::integral_constant<int, 4>());
    }
    numbers.Keep(static_cast<size_t>(pOut - pBlockOut));
    if (stop != 0) {
      pClose = pBlock + __builtin_ctzll(stop);
      return static_cast<int64_t>(numbers.size() - first);
    }
  }
}

#if defined(WIDE_NUMBERS)
// The bytes of `v` at the places `at` gives (GCC's plain form warns of a value it
// leaves unset).
WIDE_NUMBERS __m512i Permute(__m512i at, __m512i v) { return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, at, v); }

// Sixteen tokens of the window `v` into numbers: token k (of those whose last
// characters lie at `endAt`, their first digits at `firstAt`) takes the four bytes
// `which` gives it, its digits right-aligned; negated where `negative` says.
WIDE_NUMBERS __m512i WideSlots(__m512i v, __m512i which, __m512i endAt, __m512i firstAt, uint32_t negative) {
  const __m512i back = _mm512_set1_epi32(static_cast<int32_t>(0xFFFEFDFCu));  // -4, -3, -2, -1
  const __m512i from = _mm512_add_epi8(Permute(which, endAt), back);
  const __mmask64 inside = _mm512_cmpge_epi8_mask(from, Permute(which, firstAt));
  const __m512i digits = _mm512_maskz_sub_epi8(inside, Permute(from, v), _mm512_set1_epi8('0'));
  // Pairs (10, 1), then pairs of pairs (100, 1).
  const __m512i value =
      _mm512_madd_epi16(_mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A)), _mm512_set1_epi32(0x00010064));
  return _mm512_mask_sub_epi32(value, static_cast<__mmask16>(negative), _mm512_setzero_si512(), value);
}

// Reads the numbers of the array from pStart as ReadPlainNumbers does, a window of 64
// characters at a time, each step one vector instruction for the whole window: the
// window starts at a token and takes the tokens that end in it, each of at most four
// digits after an optional minus, none with a leading zero. Any other window (a longer token, a
// doubt, the closing bracket) and what follows it is read by ReadPlainNumbers.
WIDE_NUMBERS int64_t ReadPlainNumbersWide(const char* pStart, CJsonPieces::CNumbers& numbers, const char*& pClose) {
  const size_t first = numbers.size();
  const char* pToken = pStart;
  const __m512i comma = _mm512_set1_epi8(','), minus = _mm512_set1_epi8('-'), zero = _mm512_set1_epi8('0');
  const __m512i nine = _mm512_set1_epi8(9);
  const __m512i iota =
      _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40,
                      39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                      15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  // Slot k of four bytes takes token k (k+16 in the upper half): its last byte the
  // token's last digit.
  const __m512i lowSlots = _mm512_set_epi8(15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 13, 12, 12, 12, 12, 11, 11, 11,
                                           11, 10, 10, 10, 10, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5,
                                           5, 4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
  const __m512i highSlots = _mm512_add_epi8(lowSlots, _mm512_set1_epi8(16));
  for (;;) {
    const __m512i v = _mm512_loadu_si512(pToken);
    const uint64_t commas = _mm512_cmpeq_epi8_mask(v, comma);
    const uint64_t minuses = _mm512_cmpeq_epi8_mask(v, minus);
    const uint64_t digits = _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, zero), nine);
    const uint64_t zeros = _mm512_cmpeq_epi8_mask(v, zero);
    if ((commas | minuses | digits) != ~uint64_t{0} || commas == 0) break;
    // The tokens that end in the window: up to its last comma.
    const uint64_t region = (uint64_t{2} << (63 - __builtin_clzll(commas))) - 1;
    const uint64_t starts = ((commas << 1) | 1) & region;
    const uint64_t signs = starts & minuses;
    const uint64_t firsts = ((starts & ~minuses) | (signs << 1)) & region;
    const uint64_t run5 = digits & (digits >> 1) & (digits >> 2) & (digits >> 3) & (digits >> 4);
    // An empty token, a minus inside one or without a digit, a leading zero, "-0" or
    // five digits: read carefully.
    if ((starts & commas) != 0 || (minuses & region & ~starts) != 0 || (firsts & ~digits) != 0 ||
        ((firsts & zeros) & ((digits >> 1) | (signs << 1))) != 0 || (run5 & region) != 0) {
      break;
    }
    const uint64_t ends = commas & region;
    const auto count = static_cast<size_t>(__builtin_popcountll(ends));
    const __m512i endAt = _mm512_maskz_compress_epi8(ends, iota);
    const __m512i firstAt = _mm512_maskz_compress_epi8(firsts, iota);
    const uint32_t negative = static_cast<uint32_t>(_pext_u64(signs, starts));
    int32_t* const pOut = numbers.Room(32);
    _mm512_storeu_si512(pOut, WideSlots(v, lowSlots, endAt, firstAt, negative & 0xFFFF));
    if (count > 16) _mm512_storeu_si512(pOut + 16, WideSlots(v, highSlots, endAt, firstAt, negative >> 16));
    numbers.Keep(count);
    pToken += 64 - __builtin_clzll(commas);
  }
  const int64_t rest = ReadPlainNumbers(pToken, numbers, pClose);
  if (rest < 0) {
    numbers.Resize(first);
    return -1;
  }
  return static_cast<int64_t>(numbers.size() - first);
}
#endif
}  // namespace

bool HasWideNumberReader() {
#if defined(WIDE_NUMBERS)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
}

int64_t ReadJsonPlainNumbers(const char* pStart, CJsonPieces::CNumbers& numbers, const char*& pClose, bool wide) {
#if defined(WIDE_NUMBERS)
  if (wide) return ReadPlainNumbersWide(pStart, numbers, pClose);
#endif
  (void)wide;
  return ReadPlainNumbers(pStart, numbers, pClose);
}

bool CJsonReader::Fail(const std::string& message) {
  if (!m_Error.empty()) return false;
  // Where the parser stands in its document (past the last token, the document's
  // end), else where the reader stands.
  size_t at = m_At;
  if (m_InPiece) {
    at = m_PieceEnd;
    const char* pAt = nullptr;
    if (m_Document.current_location().get(pAt) == simdjson::SUCCESS && pAt >= m_pText && pAt <= m_pText + m_Size) {
      at = static_cast<size_t>(pAt - m_pText);
    }
  }
  size_t line = 1 + m_LinesBefore, column = 1 + m_ColumnBefore;
  for (size_t i = 0; i < at && i < m_Size; ++i) {
    if (m_pText[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  m_Error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
  return false;
}

bool CJsonReader::More() {
  if (m_pStream == nullptr || m_StreamEnded) return false;
  // The text before the reader is done with: its line ends are counted.
  CountLinesTo(m_At);
  m_LinesBefore = m_LinesCounted;
  m_ColumnBefore = m_ColumnCounted;
  m_CountedTo = 0;
  const size_t held = m_Size - m_At;
  // The window takes at least as many new bytes as it holds, and a step.
  const size_t wanted = 2 * std::max(held, WINDOW_STEP);
  if (wanted > m_WindowSize) {
    CHugeBytes pWider(wanted + simdjson::SIMDJSON_PADDING);
    if (held > 0) std::memcpy(pWider.get(), m_pText + m_At, held);
    m_pWindow = std::move(pWider);
    m_WindowSize = wanted;
  } else if (held > 0) {
    std::memmove(m_pWindow.get(), m_pText + m_At, held);
  }
  m_pText = m_pWindow.get();
  m_At = 0;
  const size_t got = std::fread(m_pWindow.get() + held, 1, m_WindowSize - held, m_pStream);
  if (got < m_WindowSize - held) {
    m_StreamEnded = true;
    if (std::ferror(m_pStream) != 0) m_StreamError = errno != 0 ? errno : EIO;
  }
  m_Size = held + got;
  // The padding is zeros: the scans look at whole blocks past the end.
  std::memset(m_pWindow.get() + m_Size, 0, simdjson::SIMDJSON_PADDING);
  m_Capacity = m_Size + simdjson::SIMDJSON_PADDING;
  return got > 0;
}

void CJsonReader::CountLinesTo(size_t at) {
  if (at <= m_CountedTo) return;
  const char* const pFrom = m_pText + m_CountedTo;
  const size_t length = at - m_CountedTo;
  const size_t lines = CountLineEnds(pFrom, length);
  if (lines == 0) {
    m_ColumnCounted += length;
  } else {
    m_LinesCounted += lines;
    const auto* pLast = static_cast<const char*>(memrchr(pFrom, '\n', length));
    m_ColumnCounted = static_cast<size_t>(m_pText + at - (pLast + 1));
  }
  m_CountedTo = at;
}

bool CJsonReader::TakeValue(CJsonPieces& pieces) {
  SkipSpace();
  m_Opens.clear();
  size_t end = ValueEnd(m_At, &m_Opens);
  // A value that runs to the end of the window may go on in the stream (which moves
  // the window: the arrays are found again).
  while (end == m_Size && More()) {
    m_Opens.clear();
    end = ValueEnd(m_At, &m_Opens);
  }
  if (end == m_At) return Fail("expected a value");
  CountLinesTo(m_At);
  CJsonPieces::CPiece piece;
  piece.At = pieces.Text.size();
  piece.Size = end - m_At;
  piece.Lines = m_LinesCounted;
  piece.Column = m_ColumnCounted;
  piece.FirstOpen = pieces.Opens.size();
  piece.NumOpens = m_Opens.size();
  for (const size_t open : m_Opens) pieces.Opens.push_back(open - m_At);
  pieces.Text.append(m_pText + m_At, piece.Size);
  pieces.Text.append(simdjson::SIMDJSON_PADDING, '\0');
  pieces.Pieces.push_back(piece);
  m_At = end;
  return true;
}

void CJsonReader::Lift(CJsonPieces& pieces, const CJsonPieces::CPiece& piece, size_t open) {
  char* const pText = pieces.Text.data() + piece.At;
  // Only the value of a member, and not of the keys whose arrays are read element by
  // element: its key, without escapes, stands before it.
  size_t at = open;
  while (at > 0 && IsSpace(pText[at - 1])) --at;
  if (at == 0 || pText[--at] != ':') return;
  while (at > 0 && IsSpace(pText[at - 1])) --at;
  if (at == 0 || pText[--at] != '"') return;
  const auto* pQuote = static_cast<const char*>(memrchr(pText, '"', at));
  if (pQuote == nullptr || (pQuote > pText && pQuote[-1] == '\\')) return;
  const std::string_view key(pQuote + 1, static_cast<size_t>(pText + at - (pQuote + 1)));
  if (key == "subrecords" || key == "texts" || key.find('\\') != std::string_view::npos) return;

  // Whole numbers of 32 bits, a comma and nothing else between them, no leading
  // zero and no "-0" (each number's text is then the one it is written as).
  char* const pOpen = pText + open;
  const size_t first = pieces.Numbers.size();
  const char* pClose = nullptr;
  static const bool s_Wide = HasWideNumberReader();
  const int64_t read = ReadJsonPlainNumbers(pOpen + 1, pieces.Numbers, pClose, s_Wide);
  if (read < static_cast<int64_t>(CJsonPieces::MIN_LIFT)) {
    pieces.Numbers.Resize(first);
    return;
  }
  pieces.Lifts.push_back({piece.At + open, first, static_cast<size_t>(read)});
  std::memset(pOpen + 1, ' ', static_cast<size_t>(pClose - pOpen) - 1);
}

void CJsonReader::Open(CJsonPieces& pieces, size_t index) {
  CJsonPieces::CPiece& piece = pieces.Pieces[index];
  piece.FirstLift = pieces.Lifts.size();
  for (size_t i = 0; i < piece.NumOpens; ++i) Lift(pieces, piece, pieces.Opens[piece.FirstOpen + i]);
  piece.NumLifts = pieces.Lifts.size() - piece.FirstLift;
  m_pText = pieces.Text.data() + piece.At;
  m_Size = piece.Size;
  m_Capacity = piece.Size + simdjson::SIMDJSON_PADDING;
  m_At = 0;
  m_pStream = nullptr;
  m_LinesBefore = piece.Lines;
  m_ColumnBefore = piece.Column;
  m_Outer = EOuter::Element;
  m_InPiece = m_ScalarPiece = false;
  m_Error.clear();
  m_pPieces = &pieces;
  m_NextLift = piece.FirstLift;
  m_EndLift = piece.FirstLift + piece.NumLifts;
}

bool CJsonReader::OpenPiece() {
  SkipSpace();
  // A piece cut out is one value whole.
  m_PieceEnd = m_pPieces != nullptr && m_At == 0 ? m_Size : ValueEnd(m_At);
  // A value that runs to the end of the window may go on in the stream.
  while (m_PieceEnd == m_Size && More()) m_PieceEnd = ValueEnd(m_At);
  if (m_PieceEnd == m_At) return Fail("expected a value");
  // The rest of the text and its padding lie behind the value.
  const char* const pStart = m_pText + m_At;
  const simdjson::padded_string_view piece(pStart, m_PieceEnd - m_At, m_Capacity - m_At);
  simdjson::error_code code = m_Parser.iterate(piece).get(m_Document);
  if (code != simdjson::SUCCESS) return Fail(simdjson::error_message(code));
  m_InPiece = true;
  m_ScalarPiece = *pStart != '{' && *pStart != '[';
  if (!m_ScalarPiece && (code = m_Document.get_value().get(m_Value)) != simdjson::SUCCESS) {
    return Fail(code, "expected a value");
  }
  return true;
}

size_t CJsonReader::ValueEnd(size_t at, std::vector<size_t>* pOpen) const {
  const char* const pText = m_pText;
  const size_t size = m_Size;
  if (at >= size) return at;
  if (pText[at] != '{' && pText[at] != '[' && pText[at] != '"') {
    // A number or a word runs to what may follow a value.
    while (at < size && pText[at] != ',' && pText[at] != ':' && pText[at] != '}' && pText[at] != ']' &&
           !IsSpace(pText[at])) {
      ++at;
    }
    return at;
  }
  // Sixty-four characters at a time, only quotes, backslashes and brackets looked at;
  // the padding behind the text makes a whole block readable at its end.
  size_t depth = 0;
  bool inString = false;
  uint64_t escaped = 0;  // the first character of the next block follows a backslash
  for (size_t block = at; block < size; block += 64) {
    uint64_t mask = MarkBlock(pText + block) & ~escaped;
    escaped = 0;
    if (size - block < 64) mask &= (uint64_t{1} << (size - block)) - 1;
    while (mask != 0) {
      const int bit = __builtin_ctzll(mask);
      mask &= mask - 1;
      const size_t i = block + static_cast<size_t>(bit);
      const char c = pText[i];
      if (inString) {
        if (c == '\\') {
          // The character after a backslash is part of the string, whatever it is.
          if (bit == 63) {
            escaped = 1;
          } else {
            mask &= ~(uint64_t{2} << bit);
          }
        } else if (c == '"') {
          inString = false;
          if (depth == 0) return i + 1;
        }
      } else if (c == '"') {
        inString = true;
      } else if (c == '{' || c == '[') {
        if (c == '[' && pOpen != nullptr) pOpen->push_back(i);
        ++depth;
      } else if (c == '}' || c == ']') {
        // At depth 0 the bracket closes what holds the value.
        if (depth == 0) return i;
        if (--depth == 0) return i + 1;
      }
    }
  }
  return size;
}

bool CJsonReader::OuterKey(CJsonString& key) {
  if (!String(key)) return false;
  // A key with escapes is decoded in the parser's buffer, which the value's document
  // takes over, and the window may move on before the value: the key is kept.
  m_Key.assign(key.Raw);
  key.Raw = m_Key;
  return true;
}

bool CJsonReader::ScalarText(CScalar& value) {
  if (!m_InPiece || m_ScalarPiece) return Scalar(value);
  simdjson::ondemand::json_type type;
  if (m_Value.type().get(type) != simdjson::SUCCESS || type != simdjson::ondemand::json_type::number) {
    return Scalar(value);
  }
  const std::string_view token = TrimSpace(TokenOf(m_Value));
  bool whole = false;
  if (!IsJsonNumberText(token, &whole)) return Fail("expected a value");
  value.Kind = whole ? CScalar::EKind::Integer : CScalar::EKind::Float;
  value.Integer = 0;
  value.Float = 0;
  value.Text.Raw = token;
  return true;
}

namespace {
// Copies the numbers between pStart and pEnd (an array's text without its brackets)
// to pOut, a space between them, when they are whole numbers without a leading zero
// with one comma and nothing else between them; the end of the copy, or null (some
// of it copied) for any other text. Nothing between the brackets is no number.
char* CopyPlainNumbers(const char* pStart, const char* pEnd, char* pOut) {
  const char* p = pStart;
  while (p < pEnd) {
    if (*p == '-') *pOut++ = *p++;
    const char* const pDigits = p;
    while (p < pEnd && static_cast<unsigned char>(*p - '0') < 10) *pOut++ = *p++;
    if (p == pDigits || (*pDigits == '0' && p - pDigits > 1)) return nullptr;
    if (p == pEnd) break;
    if (*p != ',' || ++p == pEnd) return nullptr;
    *pOut++ = ' ';
  }
  return pOut;
}
}  // namespace

bool CJsonReader::NumberArray(std::string& text, bool& taken, std::string& bad, const CJsonPieces::CLift*& pLift) {
  taken = false;
  pLift = nullptr;
  if (!m_InPiece || m_ScalarPiece) return true;
  const std::string_view token = m_Value.raw_json_token();
  if (token.empty() || token.front() != '[') return true;
  if (m_NextLift < m_EndLift) {
    // The lifted arrays come in the order of the text.
    const auto at = static_cast<size_t>(token.data() - m_pPieces->Text.data());
    while (m_NextLift < m_EndLift && m_pPieces->Lifts[m_NextLift].At < at) ++m_NextLift;
    if (m_NextLift < m_EndLift && m_pPieces->Lifts[m_NextLift].At == at) {
      pLift = &m_pPieces->Lifts[m_NextLift++];
      return SkipArray(taken);
    }
  }
  // The array's text lies whole in the window: it is read here up to its first ']'
  // before the parser is asked, and an array of anything but numbers is left to be
  // read element by element (nothing of it taken).
  const char* pStart = token.data() + 1;
  const char* pWindowEnd = m_pText + m_Size;
  if (pStart < m_pText || pStart >= pWindowEnd) return true;
  const auto* p = static_cast<const char*>(std::memchr(pStart, ']', static_cast<size_t>(pWindowEnd - pStart)));
  if (p == nullptr) return true;
  // The tokens between the commas, copied with a space between them. A whole number
  // without a leading zero is checked here as it is copied; any other token by the
  // JSON grammar.
  const size_t start = text.size();
  text.resize(start + static_cast<size_t>(p - pStart) + 1);
  char* pOut = text.data() + start;
  std::string_view firstBad;
  const auto notNumbers = [&] {
    text.resize(start);
    return true;
  };
  // The export's own form first: whole numbers without a leading zero, a comma and
  // nothing else between them, copied in one pass; anything else is read again below.
  if (char* pEnd = CopyPlainNumbers(pStart, p, pOut); pEnd != nullptr) {
    text.resize(static_cast<size_t>(pEnd - text.data()));
    return SkipArray(taken);
  }
  for (const char* pAt = pStart; pAt < p;) {
    while (pAt < p && IsSpace(*pAt)) ++pAt;
    const char* pToken = pAt;
    bool numberish = true;
    for (; pAt < p && *pAt != ',' && !IsSpace(*pAt); ++pAt) {
      const char c = *pAt;
      numberish = numberish && ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E');
    }
    if (!numberish) return notNumbers();
    const std::string_view number(pToken, static_cast<size_t>(pAt - pToken));
    while (pAt < p && IsSpace(*pAt)) ++pAt;
    const bool last = pAt >= p;
    if (!last && *pAt != ',') {
      // Two tokens without a comma between them: no JSON.
      const char* pNext = pAt;
      while (pNext < p && *pNext != ',') ++pNext;
      if (firstBad.empty()) firstBad = std::string_view(pToken, static_cast<size_t>(pNext - pToken));
      pAt = pNext;
      continue;
    }
    if (pAt < p && ++pAt == p && firstBad.empty()) firstBad = "(nothing)";  // a comma, and nothing after it
    if (number.empty() && last && pOut == text.data() + start) break;       // []
    size_t digit = !number.empty() && number[0] == '-' ? 1 : 0;
    const size_t first = digit;
    while (digit < number.size() && number[digit] >= '0' && number[digit] <= '9') ++digit;
    const bool plain = digit == number.size() && digit > first && (number[first] != '0' || digit == first + 1);
    if (!plain && !IsJsonNumberText(number)) {
      if (firstBad.empty()) firstBad = number.empty() ? std::string_view("(nothing)") : number;
      continue;
    }
    if (pOut > text.data() + start) *pOut++ = ' ';
    std::memcpy(pOut, number.data(), number.size());
    pOut += number.size();
  }
  text.resize(static_cast<size_t>(pOut - text.data()));
  if (bad.empty()) bad.assign(firstBad);
  return SkipArray(taken);
}

bool CJsonReader::SkipArray(bool& taken) {
  simdjson::ondemand::array array;
  std::string_view raw;
  if (m_Value.get_array().get(array) != simdjson::SUCCESS || array.raw_json().get(raw) != simdjson::SUCCESS) {
    return Fail("expected '['");
  }
  taken = true;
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
  // The parser found a number: whole unless it has a point or an exponent.
  const bool whole = std::none_of(token.begin(), token.end(), [](char c) { return c == '.' || (c | 0x20) == 'e'; });
  // Most numbers are whole and fit 64 bits: the parser reads those itself.
  if (whole && source.get_int64().get(value.Integer) == simdjson::SUCCESS) {
    value.Kind = CScalar::EKind::Integer;
    value.Text.Raw = token;
    value.Float = static_cast<double>(value.Integer);
    return true;
  }
  double wide = 0;
  const simdjson::error_code code = source.get_double().get(wide);
  if (code != simdjson::SUCCESS) return Fail(code, "expected a value");
  value.Text.Raw = token;
  value.Float = wide;
  if (whole) {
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
