/*
 * Keeps each string as one pooled block, two counts followed by the characters, with m_pText
 * pointing at the characters so that it serves directly as a C string. Strings without storage of
 * their own share one static empty text, so a method that changes a string returns early or
 * allocates before it would write there. Growth takes the new block first, copies, and only then
 * frees the old one. The free functions after the class compare, search, copy, format and parse
 * plain character texts and need no SString.
 */
#include "support/SString.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/MemAlloc.h"
#include "support/Pool.h"

namespace {
// The shared empty text: length 0, capacity 0, terminator. Never freed.
struct {
  // The order of these fields matters: Header()[-2] and Header()[-1] must find the length and the
  // capacity directly before Text, as in a pooled block.
  int32_t Length = 0;
  int32_t Capacity = 0;
  char Text[4] = {0, 0, 0, 0};
} s_EmptyString;

char* EmptyText() { return s_EmptyString.Text; }
}  // namespace

SString::SString() : m_pText(EmptyText()) {}
SString::SString(const char* pText) : m_pText(EmptyText()) { Assign(pText); }
// Copies through the C string, so characters after an embedded zero are not taken over.
SString::SString(const SString& other) : m_pText(EmptyText()) { Assign(other.c_str()); }
SString& SString::operator=(const SString& other) {
  if (this != &other) Assign(other.c_str());
  return *this;
}
SString::~SString() { Free(); }

bool SString::IsShared() const { return m_pText == s_EmptyString.Text; }

namespace {
// Must agree with the size Allocate requests, because PoolFree is given it. For 5 characters
// Allocate asks for 8 + 5 + 33 = 46 bytes and stores capacity 37; here 8 + 37 + 1 is 46 again.
size_t BlockBytes(int32_t capacity) { return 2 * sizeof(int32_t) + static_cast<size_t>(capacity) + 1; }
}  // namespace

// Frees the storage of a text that this string no longer points to.
void SString::FreeText(char* pText) {
  if (pText == s_EmptyString.Text) return;
  int32_t capacity;
  // The size comes from the capacity, not the length: the length shrinks in place, while the
  // capacity stays as allocated.
  std::memcpy(&capacity, pText - sizeof(int32_t), sizeof(capacity));
  PoolFree(pText - 2 * sizeof(int32_t), BlockBytes(capacity));
}

void SString::Free() {
  FreeText(m_pText);
  m_pText = EmptyText();
}

// A block for `length` characters: the two counts, the characters, 32 spare and the
// terminator.
void SString::Allocate(int32_t length) {
  const size_t bytes = 2 * sizeof(int32_t) + static_cast<size_t>(length) + 33;
  char* pBlock = static_cast<char*>(PoolAllocate(bytes));
  if (pBlock == nullptr) OutOfMemory(bytes);
  int32_t counts[2] = {length, length + 32};
  std::memcpy(pBlock, counts, sizeof(counts));
  // Overwrites the pointer without freeing the old block; a caller that grows a string saves
  // m_pText first and frees it after copying.
  m_pText = pBlock + sizeof(counts);
  m_pText[0] = '\0';
}

void SString::Assign(const char* pText) {
  if (pText == nullptr) {
    Free();
    return;
  }
  const size_t length = std::strlen(pText);
  // Without this return an empty text would reach the in-place branch and write to the static text
  // that other strings share.
  if (length == 0 && IsShared()) return;
  // A string on the shared text has length 0, so a non-empty text takes this branch and gets a
  // block of its own.
  if (static_cast<size_t>(GetLength()) < length) {
    // The text may live inside our own block; copy before freeing it.
    char* pOld = m_pText;
    Allocate(static_cast<int32_t>(length));
    std::memcpy(m_pText, pText, length + 1);
    FreeText(pOld);
  } else {
    // The source may overlap the destination: assigning c_str() + 2 to a string holding "abcdef"
    // leaves "cdef".
    std::memmove(m_pText, pText, length + 1);
  }
  SetLengthField(static_cast<int32_t>(length));
}

// The length is taken as given, without looking for a terminator, so a non-null pText must have
// that many readable bytes.
void SString::AssignPart(const char* pText, int32_t length) {
  if (length <= 0) {
    Free();
    return;
  }
  if (GetLength() < length) {
    char* pOld = m_pText;
    Allocate(length);
    // A null pText with a positive length only makes room: the length and terminator are set, the
    // characters are left for the caller to fill.
    if (pText != nullptr) std::memcpy(m_pText, pText, static_cast<size_t>(length));
    FreeText(pOld);
  } else if (pText != nullptr) {
    std::memmove(m_pText, pText, static_cast<size_t>(length));
  }
  m_pText[length] = '\0';
  SetLengthField(length);
}

void SString::SetLength(int32_t length) {
  if (length < 0) length = 0;
  // Tests the capacity, so growth into the spare room stays in place: with capacity 37, a length
  // of 37 keeps the block, and 38 takes a new one with capacity 70.
  if (GetCapacity() < length) {
    const int32_t oldLength = GetLength();
    char* pOld = m_pText;
    Allocate(length);
    std::memcpy(m_pText, pOld, static_cast<size_t>(oldLength) + 1);
    FreeText(pOld);
  }
  if (IsShared()) return;  // length 0 on the shared empty text
  SetLengthField(length);
  m_pText[length] = '\0';
}

void SString::TrimLeft() {
  const int32_t length = GetLength();
  int32_t start = 0;
  while (start < length && std::isspace(static_cast<unsigned char>(m_pText[start]))) ++start;
  if (start == 0) return;
  // The extra byte moves the terminator along with the text.
  std::memmove(m_pText, m_pText + start, static_cast<size_t>(length - start) + 1);
  SetLengthField(length - start);
}

void SString::TrimRight() {
  int32_t length = GetLength();
  while (length > 0 && std::isspace(static_cast<unsigned char>(m_pText[length - 1]))) --length;
  if (length == GetLength()) return;
  m_pText[length] = '\0';
  SetLengthField(length);
}

int32_t CompareText(const char* a, const char* b, bool caseSensitive) {
  if (a == nullptr || b == nullptr || !caseSensitive) {
    if (a != nullptr && b != nullptr) return strcasecmp(a, b);
    if (a != nullptr) return static_cast<unsigned char>(*a);
    // A null text and an empty one compare equal, since the first byte of "" is 0.
    if (b != nullptr) return -static_cast<int32_t>(static_cast<unsigned char>(*b));
    return 0;
  }
  const int result = std::strcmp(a, b);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

const char* FindText(const char* pText, const char* pPattern) {
  if (pText == nullptr || pPattern == nullptr || *pPattern == '\0') return nullptr;
  for (const char* pStart = pText; *pStart != '\0'; ++pStart) {
    const char* t = pStart;
    const char* p = pPattern;
    // The cast keeps bytes above 127 from reaching toupper as negative values, which it does not
    // accept.
    while (*t != '\0' && std::toupper(static_cast<unsigned char>(*t)) == std::toupper(static_cast<unsigned char>(*p))) {
      ++t;
      ++p;
      if (*p == '\0') return pStart;
    }
  }
  return nullptr;
}

int32_t FindBytes(const uint8_t* pBlock, const uint8_t* pPattern, int32_t blockLength, int32_t patternLength,
                  int32_t start) {
  if (pBlock == nullptr || pPattern == nullptr || patternLength <= 0 || start < 0 || start > blockLength) return -1;
  if (blockLength - start < patternLength) return -1;
  const int first = std::tolower(pPattern[0]);
  // The last start that still fits is included: 10 bytes and a pattern of 3 give starts up to 7.
  for (int32_t i = start; i <= blockLength - patternLength; ++i) {
    if (std::tolower(pBlock[i]) != first) continue;
    int32_t j = 1;
    while (j < patternLength && std::tolower(pBlock[i + j]) == std::tolower(pPattern[j])) ++j;
    if (j == patternLength) return i;
  }
  return -1;
}

void CopyText(char* pDest, const char* pSource, size_t n) {
  size_t i = 0;
  if (pSource != nullptr) {
    for (; i < n && pSource[i] != '\0'; ++i) pDest[i] = pSource[i];
  }
  pDest[i] = '\0';
}

char* DuplicateText(const char* pText) {
  if (pText == nullptr) return nullptr;
  const size_t length = std::strlen(pText);
  char* pCopy = NewArray<char>(length + 1);
  std::memcpy(pCopy, pText, length + 1);
  return pCopy;
}

bool ReplaceText(char*& pOwned, const char* pText) {
  if (pOwned == nullptr && pText == nullptr) return false;
  // Both null was handled above, so this is the same non-null text; deleting it would destroy the
  // source as well.
  if (pOwned == pText) return true;
  // Copied before the delete, so pText may point into the old text. A null pText releases the old
  // text and returns false.
  char* pCopy = DuplicateText(pText);
  delete[] pOwned;
  pOwned = pCopy;
  return pCopy != nullptr;
}

int FormatText(char* pBuffer, size_t n, const char* pFormat, ...) {
  va_list args;
  va_start(args, pFormat);
  const int result = std::vsnprintf(pBuffer, n + 1, pFormat, args);
  va_end(args);
  pBuffer[n] = '\0';
  // A cut text stays in the buffer but returns -1: with n = 4, "12345" leaves "1234" and -1, while
  // "1234" returns 4.
  return (result < 0 || static_cast<size_t>(result) > n) ? -1 : result;
}

bool ParseBoolean(const char* pText) {
  if (pText == nullptr || *pText == '\0') return false;
  if (strcasecmp(pText, "TRUE") == 0 || strcasecmp(pText, "YES") == 0) return true;
  if (strcasecmp(pText, "FALSE") == 0 || strcasecmp(pText, "NO") == 0) return false;
  char* pEnd = nullptr;
  // Base 0 reads the prefix: "0x10" is 16 and "010" is 8, both true. "12abc" stops early and is
  // refused below.
  const long long value = std::strtoll(pText, &pEnd, 0);
  if (pEnd == pText || *pEnd != '\0') return false;
  // strtoll accepts a bare "0x" as the number 0 followed by "x"; that text is no
  // whole integer, and the check above already refused it.
  return value != 0;
}

int32_t ParseLong(const char* pText) {
  if (pText == nullptr) return 0;
  // Read in 64 bits and then clamped: "3000000000" becomes 2147483647.
  const long long value = std::strtoll(pText, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

float ParseFloat(const char* pText) {
  if (pText == nullptr) return 0.0f;
  return static_cast<float>(std::strtod(pText, nullptr));
}
