// CEsmTES3: the header record that opens a record file: the HEDR block and the list
// of master files (MAST, each followed by a DATA pair), kept as read.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmHeaderData;
extern const CEsmRecordDef g_EsmTES3Def;

// The 300-byte header block: the version, a float (1.0 in a new header) at offset 0,
// and the count of the records that follow the header record, an integer (1 in a new
// header) at offset 296; the bytes between are kept but not interpreted.
class CEsmSubHEDR : public TEsmSubData<g_EsmHeaderData> {};

// The header's file type word.
enum : int32_t { ESM_FILE_PLUGIN = 0, ESM_FILE_MASTER = 1, ESM_FILE_SAVE = 32 };

class CEsmSubLongPair;

// A master file named by a header: its name as stored (in the file's code page) and
// the size recorded for it; Size is -1 and pSize null when no DATA follows the MAST.
struct CEsmMasterEntry {
  std::string_view Name;
  int64_t Size = -1;
  CEsmSubLongPair* pSize = nullptr;
};

class CEsmTES3 : public TEsmDataRecord<CEsmRecord, g_EsmTES3Def> {
 public:
  // Widths of the fixed text fields of the block.
  static constexpr int32_t AUTHOR_SIZE = 32;
  static constexpr int32_t DESCRIPTION_SIZE = 256;

  CEsmSubRecord* GetHeader() const { return m_pData; }
  float GetVersion() const;
  // The count the header states; 0 without a block that reaches it.
  int32_t GetRecordCount() const;
  // True when the block reaches the count.
  bool HasRecordCount() const;
  // Nothing happens without a block that reaches the count.
  void SetRecordCount(int32_t count);
  // 0 a plugin, 1 a master, 32 a saved game; 0 without a block that reaches it.
  int32_t GetFileType() const;
  // The author (32 bytes) and description (256 bytes) as stored, in the file's code
  // page: up to the first zero or the block's end; they point into the block.
  std::string_view GetAuthor() const;
  std::string_view GetDescription() const;

  // Nothing happens without a block that reaches the word.
  void SetFileType(int32_t type);
  // Store a text (in the file's code page) in its fixed field, zero-filled after it; a
  // text may fill the whole field, without a zero. False, with nothing changed, for a
  // text longer than the field, one holding a zero byte, or a block that does not
  // reach the field.
  bool SetAuthor(std::string_view text);
  bool SetDescription(std::string_view text);

  // The masters in file order: each MAST with the size in the DATA right after it, a
  // 64-bit number in two 32-bit halves, low first.
  std::vector<CEsmMasterEntry> GetMasters() const;
  // Records `size` for a master; false, with nothing changed, without its DATA or
  // for a negative size.
  static bool SetMasterSize(const CEsmMasterEntry& master, int64_t size);
  // Adds a master after the others: a MAST with the name (in the file's code page)
  // and a DATA with its size. False, with nothing added, for a name holding a zero
  // byte or a negative size.
  bool AddMaster(std::string_view name, int64_t size);
  // "plugin", "master", "saved game" or "unknown".
  static const char* FileTypeName(int32_t type);
};
