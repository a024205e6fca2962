// CEsmSubRecord: the base of every subrecord and, used directly, the raw subrecord
// that keeps its data as an opaque byte block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "esm/core/EsmType.h"
#include "support/GenFile.h"
#include "support/MemAlloc.h"
#include "support/Pool.h"

// The file format puts a fixed header before every record: type code, size of the
// subrecords, a header word and the flags, 4 bytes each.
constexpr int32_t ESM_RECORD_HEADER_SIZE = 16;
// And before every subrecord: type code and size of the data, 4 bytes each.
constexpr int32_t ESM_SUBRECORD_HEADER_SIZE = 8;

// The form of the data a subrecord class holds, for a caller that treats the forms
// alike across classes (an export, a dump): a text, the raw block of a subrecord of
// no class, a number of one width, a pair of integers, a fixed data block of a
// layout, or a block of a form of its own (a group of others, data in two forms).
enum class EsmSubKind : uint8_t { Block, Name, Raw, Long, Short, Byte, Float, Pair, Data };

// The argument of every Find: the bytes searched for. Text-holding subrecords use
// them as a zero-terminated text.
struct CEsmFindData {
  const uint8_t* pData = nullptr;
  int32_t Length = 0;
};

class CEsmSubRecord {
 public:
  ESM_POOLED_CLASS
  CEsmSubRecord() = default;
  CEsmSubRecord(const CEsmSubRecord&) = delete;
  CEsmSubRecord& operator=(const CEsmSubRecord&) = delete;

  virtual bool ReadData(CGenFile& file);
  virtual bool WriteData(CGenFile& file);
  virtual bool WriteHeader(CGenFile& file);
  virtual ~CEsmSubRecord();
  virtual void Destroy();
  virtual void Copy(const CEsmSubRecord* pOther);
  virtual void SetData(const uint8_t* pData, int32_t size);
  virtual void AllocateData(int32_t size);
  virtual void CreateNew();
  virtual bool Find(const CEsmFindData& data);
  virtual int32_t GetRecordSize() const;
  virtual bool IsUsed(const char* pID);
  virtual bool Read(CGenFile& file);
  virtual bool Write(CGenFile& file);
  // The number of the cell reference a group of subrecords is, -1 for any other
  // subrecord.
  virtual int64_t GetReferenceIndex() const { return -1; }
  // The layout of the block's values by name (EsmValues.h), null for a subrecord
  // that has none.
  virtual const struct CEsmDataLayout* GetValueLayout() const { return nullptr; }
  // Appends the subrecords a file holds for this one, in file order: itself, or for
  // one that writes a group of others, those.
  virtual void AppendFileSubRecords(std::vector<CEsmSubRecord*>& subs) { subs.push_back(this); }
  // Appends the subrecord as a file holds it (the header, then the data) to `bytes`;
  // false when it cannot be written.
  bool WriteTo(std::string& bytes);
  // The bytes Write puts in a file: the 8 of the header and the data (none for a
  // negative size). A subrecord that writes a group of others instead counts theirs.
  virtual int32_t GetWriteSize() const;
  // The form of the class's data. The base answers Raw for a subrecord of no class
  // and Block for a class that does not name its form.
  virtual EsmSubKind GetSubKind() const;

  EsmType GetType() const { return m_Type; }
  bool IsType(EsmType type) const { return m_Type == type; }
  void SetType(EsmType type) { m_Type = type; }
  int32_t GetSize() const { return m_RecordSize; }
  void SetSize(int32_t size) { m_RecordSize = size; }
  const uint8_t* GetData() const { return m_pData; }
  uint8_t* GetData() { return m_pData; }
  // Bytes of the data block that can be read and written: 0 without a block.
  int32_t GetDataSize() const { return m_pData != nullptr && m_RecordSize > 0 ? m_RecordSize : 0; }

  // Makes the block independent of the file it was read from: a block lent by a
  // file's bytes takes a hold on those bytes (the data pointer stays the same). A
  // record calls it when the subrecord leaves its list or joins one, the moments at
  // which it may come to outlive its file. A subrecord that holds others holds
  // theirs.
  virtual void HoldBlock();

 protected:
  // Takes type, size and value from a subrecord of another kind through the file
  // form: the other writes its data, this subrecord reads them.
  void CopyFromOtherKind(const CEsmSubRecord* pOther);

  EsmType m_Type = MakeEsmType("????");
  int32_t m_RecordSize = 0;
  uint8_t* m_pData = nullptr;
  // Who keeps the block alive. A block read from a file in memory lies in the file's
  // bytes: lent while the subrecord is in a record of that file (the file frees its
  // bytes only after its records), pinned once it has left (it holds those bytes
  // itself then, so neither it nor a pointer to its data outlives them).
  enum class EBlockHold : uint8_t { Owned, Lent, Pinned };
  EBlockHold m_Hold = EBlockHold::Owned;

 private:
  void FreeBlock();
};

using EsmSubCreateFunc = CEsmSubRecord* (*)();

// A row of a subrecord factory table; tables end with a row whose type is null.
struct CEsmSubCreate {
  CEsmTableType Type;
  EsmSubCreateFunc Create;
};

// The create function of a factory table row for subrecord class T.
template <class T>
CEsmSubRecord* CreateEsmSub() {
  return NewObject<T>();
}

// A factory table row for a subrecord holding a text.
#define ESM_NAME_ROW(type) \
  { type, CreateEsmSub<CEsmSubName> }

// Writes a 4-byte little-endian integer and reports a short write; shared by the
// header writers of records and subrecords.
bool WriteEsmLong(CGenFile& file, int32_t value);
bool ReadEsmLong(CGenFile& file, int32_t& value);
