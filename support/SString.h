// SString, the system's string class, and the shared text helpers.
#pragma once
#include <cstddef>
#include <cstdint>

// One pointer to zero-terminated characters, preceded in its storage block by the
// length and the capacity. An empty string points at a shared static empty text.
class SString {
 public:
  SString();
  explicit SString(const char* pText);
  SString(const SString& other);
  SString& operator=(const SString& other);
  ~SString();

  void Assign(const char* pText);
  void AssignPart(const char* pText, int32_t length);
  // Grows the storage to hold `length` characters when needed and terminates the
  // text there; the characters between the old and the new length are unspecified.
  void SetLength(int32_t length);
  void TrimLeft();
  void TrimRight();

  const char* c_str() const { return m_pText; }
  char* GetBuffer() { return m_pText; }
  int32_t GetLength() const { return Header()[-2]; }
  int32_t GetCapacity() const { return Header()[-1]; }
  bool IsEmpty() const { return GetLength() == 0; }
  operator const char*() const { return m_pText; }

 private:
  const int32_t* Header() const { return reinterpret_cast<const int32_t*>(m_pText); }
  int32_t* Header() { return reinterpret_cast<int32_t*>(m_pText); }
  bool IsShared() const;
  void Free();
  static void FreeText(char* pText);
  void Allocate(int32_t length);
  void SetLengthField(int32_t length) { Header()[-2] = length; }

  char* m_pText;
};

// Compares two texts. Without case sensitivity (or when either is null) this is a
// case-insensitive comparison where a null text sorts before any other; with case
// sensitivity it compares unsigned bytes and gives -1, 0 or 1.
int32_t CompareText(const char* a, const char* b, bool caseSensitive = false);

// First place in `text` where `pattern` occurs, ignoring letter case; null when the
// pattern is empty or absent.
const char* FindText(const char* pText, const char* pPattern);

// Index of the first occurrence of `pattern` in `block` at or after `start`,
// comparing bytes ignoring letter case; -1 when there is none.
int32_t FindBytes(const uint8_t* pBlock, const uint8_t* pPattern, int32_t blockLength, int32_t patternLength,
                  int32_t start);

// Copies at most n characters and terminates; the destination holds n + 1 chars.
void CopyText(char* pDest, const char* pSource, size_t n);
char* DuplicateText(const char* pText);
bool ReplaceText(char*& pOwned, const char* pText);

// printf into a buffer of n + 1 characters, cutting the result at n characters.
int FormatText(char* pBuffer, size_t n, const char* pFormat, ...) __attribute__((format(printf, 3, 4)));

// The boolean word rule: TRUE/YES and FALSE/NO in any case, else a whole C integer
// (decimal, 0x hexadecimal or 0 octal) that is not zero; anything else is false.
bool ParseBoolean(const char* pText);

// Integer and float readers with the 32-bit C library's rules: leading white space,
// optional sign, the leading number only, 0 when there is none. Integers saturate at
// the 32-bit range as a 32-bit atol does.
int32_t ParseLong(const char* pText);
float ParseFloat(const char* pText);
