// Text helpers of esmkit: the code page of the files' texts, ID patterns, and the
// width of what a terminal shows.
#pragma once
#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

// Converts between the Windows code page that a file's texts are stored in and the
// UTF-8 that every output is written in.
class CKitEncoding {
 public:
  CKitEncoding() = default;
  CKitEncoding(const CKitEncoding&) = delete;
  CKitEncoding& operator=(const CKitEncoding&) = delete;
  ~CKitEncoding();

  // "win1252", "win1251" or "win1250"; false for any other name.
  bool Open(const std::string& name);
  const std::string& GetName() const { return m_Name; }

  // A text of the file as UTF-8. A byte the code page leaves undefined becomes
  // U+FFFD, so the output stays valid UTF-8 whatever the file holds.
  std::string ToUtf8(std::string_view text) const;
  void AppendUtf8(std::string& out, std::string_view text) const;
  // A text given by the user (UTF-8) in the file's code page; characters the code
  // page lacks become '?'.
  std::string FromUtf8(std::string_view text) const;

 private:
  void Close();

  std::string m_Name = "win1252";
  iconv_t m_ToUtf8 = reinterpret_cast<iconv_t>(-1);
  iconv_t m_FromUtf8 = reinterpret_cast<iconv_t>(-1);
};

// The names --encoding accepts, for help texts.
extern const char* const g_KitEncodingNames[];

// True when the ID matches the shell-style pattern (*, ?, [...]) ignoring letter case.
bool MatchKitPattern(const std::string& pattern, const char* pID);

// The ID in a form that compares as the game matches IDs: ASCII letters folded.
std::string FoldKitID(const char* pID);

// The four characters of a type code, for output.
std::string KitTypeText(uint32_t type);
// A type code named by the user: up to four characters, upper case. False for a
// name longer than four characters or an empty one.
bool ParseKitType(const std::string& text, uint32_t& type);

// The number of characters a terminal shows for a UTF-8 text (one per code point).
size_t KitDisplayWidth(std::string_view text);
// The text cut to at most `width` shown characters, ending in "~" when it was cut.
std::string KitTruncate(std::string_view text, size_t width);

// The width of the terminal that standard output goes to: its window size when it
// is a terminal, else the COLUMNS variable, else 0 (no limit).
size_t KitTerminalWidth();

// Bytes as "4e 41 4d 45 ..." with at most `limit` bytes shown and the rest counted.
std::string KitHexDump(std::string_view bytes, size_t limit);
// True when the bytes read as a text: printable characters, optionally followed by
// zero bytes only.
bool IsKitText(std::string_view bytes);
