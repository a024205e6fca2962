// CEsmTES3: the header record that opens a record file: the HEDR block and the list
// of master files (MAST, each followed by a DATA pair), kept as read.
#pragma once
#include <string_view>

#include "esm/core/EsmDataRecord.h"

extern const CEsmDataLayout g_EsmHeaderData;
extern const CEsmRecordDef g_EsmTES3Def;

// The 300-byte header block: the version, a float (1.0 in a new header) at offset 0,
// and the count of the records that follow the header record, an integer (1 in a new
// header) at offset 296; the bytes between are kept but not interpreted.
class CEsmSubHEDR : public TEsmSubData<g_EsmHeaderData> {};

class CEsmTES3 : public TEsmDataRecord<CEsmRecord, g_EsmTES3Def> {
 public:
  CEsmSubRecord* GetHeader() const { return m_pData; }
  float GetVersion() const;
  // The count the header states; 0 without a block that reaches it.
  int32_t GetRecordCount() const;
  // Nothing happens without a block that reaches the count.
  void SetRecordCount(int32_t count);
  // 0 a plugin, 1 a master, 32 a saved game; 0 without a block that reaches it.
  int32_t GetFileType() const;
  // The author (32 bytes) and description (256 bytes) as stored, in the file's code
  // page: up to the first zero or the block's end; they point into the block.
  std::string_view GetAuthor() const;
  std::string_view GetDescription() const;
};
