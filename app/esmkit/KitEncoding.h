// The code page of the files' texts: one converter between the Windows code page a
// file's texts are stored in and the UTF-8 of every output and every value a user
// gives, for the commands and the JSON form alike.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The code page as two tables, built once from the system's converter when the code
// page is chosen: each byte's UTF-8, and each character's byte. A table answers the
// many texts of a file far faster than a conversion call per text.
class CKitEncoding {
 public:
  CKitEncoding();
  CKitEncoding(const CKitEncoding&) = delete;
  CKitEncoding& operator=(const CKitEncoding&) = delete;

  // "win1252", "win1251" or "win1250"; false for any other name.
  bool Open(const std::string& name);
  const std::string& GetName() const { return m_Name; }

  // A text of the file as UTF-8. A byte the code page leaves undefined becomes
  // U+FFFD, so the output stays valid UTF-8 whatever the file holds.
  std::string ToUtf8(std::string_view text) const;
  // The same, appended; false when a byte had no character.
  bool AppendUtf8(std::string& out, std::string_view text) const;
  // True when every byte of the text has a character.
  bool IsExact(std::string_view text) const;
  // The UTF-8 of each of the 256 bytes (U+FFFD for one without a character).
  const std::string* Utf8Table() const { return m_Utf8; }

  // A text given by the user (UTF-8) in the file's code page; characters the code
  // page lacks (and bytes that are no UTF-8) become '?'.
  std::string FromUtf8(std::string_view text) const;
  // The same, appended; false when a character became '?'.
  bool AppendFromUtf8(std::string& out, std::string_view text) const;

 private:
  std::string m_Name;
  std::string m_Utf8[256];
  bool m_Defined[256] = {};
  // The byte of each character of the Basic Multilingual Plane, -1 for none; the
  // three code pages hold no character beyond it.
  std::vector<int16_t> m_ByteOf;
};

// The names --encoding accepts, for help texts.
extern const char* const g_KitEncodingNames[];
