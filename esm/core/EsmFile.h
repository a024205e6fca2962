// CEsmFile: one loaded record file, its records in file order and the record
// factory table.
#pragma once
#include <cstdint>

#include "esm/core/EsmRecord.h"
#include "esm/core/EsmRecordReader.h"
#include "support/SString.h"

using CEsmRecArray = TPrtArray<CEsmRecord>;

// Called while reading with code 1, a text naming the record type and count, the
// percentage read and the caller's data; the result is ignored.
using CEsmFileProgress = int (*)(int32_t code, const char* pText, float percent, void* pUserData);

class CEsmFile {
 public:
  static constexpr int32_t PROGRESS_STEP = 25;

  CEsmFile() = default;
  CEsmFile(const CEsmFile&) = delete;
  CEsmFile& operator=(const CEsmFile&) = delete;

  virtual ~CEsmFile();
  virtual void Destroy();
  virtual CEsmRecord* CreateRecord(EsmType type);
  virtual CEsmRecord* AllocNewRecord(EsmType type);
  virtual CEsmRecord* CreateNewRecord(EsmType type);

  // Loads the file at the path, replacing the current records. True when the whole
  // file was read; otherwise the records read before the stop are kept (the one that
  // failed last among them) and GetReadFailure() says where it stopped and why.
  bool Read(const char* pPath);
  // Writes every record, with its size brought up to date, to the path. A header
  // record with a header block states the count of the records after it. The bytes
  // go to a new file beside it that replaces the target only when all are written;
  // on failure the target is untouched.
  bool Write(const char* pPath);
  // Brings the count of records the header record states (when the file opens with
  // one that has a header block) in line with the records after it; true when it
  // changed. Write does it; a writer of its own calls it before writing.
  bool UpdateRecordCount();

  CEsmRecord* FindFirst(EsmType type, int32_t& position) const;
  CEsmRecord* FindNext(EsmType type, int32_t& position) const;

  const char* GetFileName() const { return m_FileName.c_str(); }
  int32_t GetFileSize() const { return m_FileSize; }
  int32_t GetNumRecords() const { return m_Records.GetSize(); }
  CEsmRecord* GetRecord(int32_t index) const { return m_Records.GetAt(index); }
  const CEsmRecArray& GetRecords() const { return m_Records; }
  // Where and why the last Read stopped early; no fault after a whole read or a
  // failed open.
  const CEsmReadFailure& GetReadFailure() const { return m_ReadFailure; }
  bool IsActive() const { return m_IsActive; }
  void SetActive(bool active) { m_IsActive = active; }
  void SetCallback(CEsmFileProgress callback, void* pUserData) {
    m_Callback = callback;
    m_pUserData = pUserData;
  }

 private:
  void ReadContent(CGenFile& file);
  static void OnRecordStart(const CEsmRecordReader& reader, CEsmRecord* pRecord, void* pUserData);

  SString m_FileName;
  int32_t m_FileSize = 0;
  bool m_IsActive = false;
  CEsmRecArray m_Records;
  CEsmReadFailure m_ReadFailure;
  CEsmFileProgress m_Callback = nullptr;
  void* m_pUserData = nullptr;
  // The bytes of the file last read (a shared block): raw and data subrecords read
  // from them keep their blocks there instead of copies. The file holds them while
  // it holds its records; a subrecord that leaves its record takes its own hold.
  uint8_t* m_pContent = nullptr;
};

// The record factory table: 41 record types and the plain-record end row. It is
// defined above the class folders (esm/EsmRecordTable.cpp).
extern const CEsmRecordCreate g_EsmRecordCreate[];
