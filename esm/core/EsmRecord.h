// CEsmRecord: the base of every record class, and the class of records whose type
// has none of its own. It holds the record header, owns the subrecords in file order
// and answers the questions every record answers.
#pragma once
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "esm/core/EsmFields.h"
#include "esm/core/EsmSubName.h"
#include "support/PrtArray.h"

class CEsmFile;
using CEsmSubRecArray = TPrtArray<CEsmSubRecord>;

enum : int32_t {
  ESM_RECORD_FLAG_PERSIST = 0x400,
  ESM_RECORD_FLAG_BLOCKED = 0x2000,
};

// GetClassType bits: every record, then the three item bases.
enum : int32_t {
  ESM_CLASSTYPE_RECORD = 1,
  ESM_CLASSTYPE_ITEM1 = 2,
  ESM_CLASSTYPE_ITEM2 = 4,
  ESM_CLASSTYPE_ITEM3 = 8,
};

class CEsmRecord {
 public:
  ESM_POOLED_CLASS
  CEsmRecord() = default;
  CEsmRecord(const CEsmRecord&) = delete;
  CEsmRecord& operator=(const CEsmRecord&) = delete;

  // The virtual operations, in slot order.
  //
  // The remembering protocol. A class keeps pointers to subrecords of its list that
  // it reads often (its name, its data block ...); those pointers are its only state
  // besides the list. The subrecords a class remembers are the rows of its table
  // (TEsmSubTable in esm/core/EsmSubTable.h), which gives OnAddSubRecord, Destroy and
  // the text fields of those rows; a class writes these by hand only for what is not
  // table-shaped, and then follows the same rules:
  // - OnAddSubRecord sees every subrecord that joins the list (read, added or copied),
  //   after it joined. A class remembers those of its types and hands every other
  //   type to its base, so that the base still remembers NAME and DELE. Of two
  //   subrecords of one type the last to join is remembered, unless the class says
  //   otherwise (a cell keeps its first NAME and DATA).
  // - Destroy forgets every remembered pointer, then calls the base's Destroy, which
  //   deletes the subrecords. It forgets no link that is not to a subrecord of the
  //   list: a response keeps its topic, which is the file's.
  // - RebindSubRecords runs after subrecords left the list (DeleteSubRecords,
  //   RemoveSubRecord, DeleteSubRecord): it runs Destroy over an emptied list and
  //   then OnAddSubRecord for each remaining subrecord, so no pointer outlives its
  //   subrecord and a class need not null one by hand after a deletion.
  // - CreateNew calls its base's CreateNew first (the record base clears the record
  //   and adds NAME), then adds the class's default subrecords in file order; they
  //   are remembered as they join.
  virtual const CEsmSubCreate* GetSubRecordCreateTable() const;
  virtual bool Read(CGenFile& file);
  virtual bool ReadHeader(CGenFile& file);
  virtual bool WriteHeader(CGenFile& file);
  virtual bool Write(CGenFile& file);
  // The subrecords as the file holds them, in order: a cell's references give theirs
  // one by one.
  void GetFileSubRecords(std::vector<CEsmSubRecord*>& subs) const;
  // Appends the record as a file holds it (the 16-byte header, then the subrecords)
  // to `bytes`, its size brought up to date first; false when it cannot be written.
  bool WriteTo(std::string& bytes);
  virtual ~CEsmRecord();
  virtual void Destroy();
  virtual int32_t AddSubRecord(CEsmSubRecord* pSubRecord);
  virtual CEsmSubRecord* AllocNewSubRecord(EsmType type, int32_t size);
  virtual void Copy(const CEsmRecord* pOther);
  virtual void CreateNew(CEsmFile* pFile);
  virtual int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther);
  virtual void ToggleDelete();
  virtual int32_t DeleteSubRecords(EsmType type);
  virtual void RemoveSubRecord(CEsmSubRecord* pSubRecord);
  virtual bool Find(const CEsmFindData& data);
  virtual int32_t GetClassType() const;
  virtual const char* GetItemType() const;
  virtual const char* GetFieldString(int32_t fieldID);
  // What the field's text stands for. A value of one of the record's data blocks is
  // a number (Int, UInt, Float rows) or a yes/no (Bool, Flag, Bit rows), as are the
  // header flags Persist and Blocked; a class that shows other yes/no fields says so.
  virtual EsmFieldType GetFieldType(int32_t fieldID) const;
  virtual const char* GetID() const;
  virtual void SetID(const char* pID);
  virtual bool IsSame(CEsmRecord* pOther);
  virtual bool IsID(const char* pID);
  virtual bool IsUsed(const char* pID);
  virtual void OnAddSubRecord(CEsmSubRecord* pSubRecord);
  virtual bool SetFieldValue(int32_t fieldID, const char* pText);

  // Reads the header after the type code, then the subrecords.
  bool Load(CGenFile& file);
  CEsmSubRecord* AddNewSubRecord(EsmType type, int32_t size = 0);
  bool DeleteSubRecord(CEsmSubRecord* pSubRecord);
  CEsmSubRecord* FindFirstSubRecord(EsmType type, int32_t& position) const;
  CEsmSubRecord* FindNextSubRecord(EsmType type, int32_t& position) const;
  void SetDelete(bool deleted);
  void SetPersist(bool persist);
  void SetBlocked(bool blocked);

  // The record size that the current subrecords need: the sum of each one's
  // GetWriteSize(). A writer of whole records stores it before WriteHeader.
  int32_t CalculateSize() const;
  void SetSize(int32_t size) { m_RecordSize = size; }

  EsmType GetType() const { return m_Type; }
  bool IsType(EsmType type) const { return m_Type == type; }
  void SetType(EsmType type) { m_Type = type; }
  int32_t GetFlags() const { return m_Flags; }
  void SetFlags(int32_t flags) { m_Flags = flags; }
  int32_t GetHeader() const { return m_Header; }
  int32_t GetSize() const { return m_RecordSize; }
  int32_t GetCount() const { return m_Count; }
  int32_t GetUserData() const { return m_UserData; }
  CEsmFile* GetFile() const { return m_pFile; }
  void SetFile(CEsmFile* pFile) { m_pFile = pFile; }
  bool IsPersist() const { return (m_Flags & ESM_RECORD_FLAG_PERSIST) != 0; }
  bool IsBlocked() const { return (m_Flags & ESM_RECORD_FLAG_BLOCKED) != 0; }
  bool IsDeleted() const { return m_pDelete != nullptr; }
  int32_t GetNumSubRecords() const { return m_SubRecords.GetSize(); }
  CEsmSubRecord* GetSubRecord(int32_t index) const { return m_SubRecords.GetAt(index); }
  const CEsmSubRecArray& GetSubRecords() const { return m_SubRecords; }

 protected:
  // Brings every remembered subrecord pointer in line with the subrecord list after
  // subrecords left it.
  void RebindSubRecords();

  // Sets the text of an optional name subrecord, adding it when absent; a null text
  // (or, unless `keepEmpty`, an empty one) deletes it instead. The class's
  // OnAddSubRecord remembers an added subrecord in `pSubRecord`.
  void SetOptionalName(CEsmSubName*& pSubRecord, EsmType type, const char* pText, bool keepEmpty = false);

  // The base handling of CompareFields for an id no class answers: the two field
  // texts compared ignoring case, the other's text taken first and kept.
  int32_t CompareFieldTexts(int32_t fieldID, CEsmRecord* pOther);
  bool IsActiveFile() const;

  CEsmFile* m_pFile = nullptr;
  EsmType m_Type = 0;
  int32_t m_Header = 0;
  int32_t m_Flags = 0;
  int32_t m_RecordSize = 0;
  int32_t m_Count = 0;
  int32_t m_UserData = 0;
  CEsmSubRecArray m_SubRecords;
  CEsmSubLong* m_pDelete = nullptr;
  CEsmSubName* m_pName = nullptr;
};

using EsmRecordCreateFunc = CEsmRecord* (*)();

// A row of the record factory table; the table ends with a row whose type is null
// and whose create function makes a plain record. The shape is the type's table of
// subrecords (esm/core/EsmShape.h), null in the end row.
struct CEsmRecordCreate {
  CEsmTableType Type;
  EsmRecordCreateFunc Create;
  const struct CEsmRecordShape* pShape;
};

template <class T>
CEsmRecord* CreateEsmRecord() {
  return NewObject<T>();
}

// The base subrecord factory table: NAME and DELE, then raw subrecords.
extern const CEsmSubCreate g_EsmBaseSubCreate[];

// The subrecord factory tables of the record types read as plain records whose blocks
// have layouts all the same (landscape textures, path grids): a plain record of such a
// type makes its subrecords from its table. The table ends with a row whose type is
// null; it stands beside the record factory table, above the class folders.
struct CEsmPlainSubCreate {
  CEsmTableType Type;
  const CEsmSubCreate* pSubCreate;
};
extern const CEsmPlainSubCreate g_EsmPlainSubCreate[];

// Remembers a subrecord in a pointer slot when it is of the slot's class; one of
// another class (a raw subrecord where a table gave no kind) leaves the slot alone.
template <class T>
void RememberSubRecord(T*& pSlot, CEsmSubRecord* pSubRecord) {
  if (pSubRecord == nullptr) return;
  // Nearly every subrecord is of the very class of its slot: one comparison of class
  // identities spares the walk of the class tree that a cast costs on every read.
  if (typeid(*pSubRecord) == typeid(T)) {
    pSlot = static_cast<T*>(pSubRecord);
  } else if (T* pKnown = dynamic_cast<T*>(pSubRecord)) {
    pSlot = pKnown;
  }
}

// The text of a remembered name subrecord, "" when it is absent.
inline const char* EsmSubText(const CEsmSubName* pSubRecord) {
  return pSubRecord != nullptr ? pSubRecord->GetName() : "";
}
// Replaces the text of a remembered name subrecord; nothing when it is absent.
inline void SetEsmSubText(CEsmSubName* pSubRecord, const char* pText) {
  if (pSubRecord != nullptr) pSubRecord->SetName(pText);
}
