/*
 * Reads, edits, compares and writes a record as a small header plus an owned list of subrecords.
 * Load runs ReadHeader and then Read, which picks a class for each subrecord from the factory
 * tables, lists it and passes it to OnAddSubRecord before its bytes are read. Copy, CreateNew and
 * ToggleDelete add through AddNewSubRecord, which takes the same steps without the reading.
 * Removals end in RebindSubRecords, which keeps m_pName and m_pDelete in step with the list. The
 * record's type must be set before subrecords are made, because it chooses the table.
 */
#include "esm/core/EsmRecord.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>

#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmSubData.h"
#include "support/ErrorHandler.h"

using namespace EsmTypes;

// clang-format off
const CEsmSubCreate g_EsmBaseSubCreate[] = {
    {"NAME", CreateEsmSub<CEsmSubName>},
    {"DELE", CreateEsmSub<CEsmSubLong>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

namespace {
// GetFieldString formats its numbers here, one buffer per thread, so a caller that needs two such
// texts at once must copy the first.
thread_local CEsmTextBuffer s_RecordText;

// Matches on the folded type, so the case of the letters does not matter. The result is never
// null: a type without a row gets the end row, which the caller detects with IsEnd.
const CEsmSubCreate* FindSubCreate(const CEsmSubCreate* pTable, EsmType type) {
  const EsmType folded = FoldEsmType(type);
  for (; !pTable->Type.IsEnd(); ++pTable) {
    if (pTable->Type.Folded == folded) return pTable;
  }
  return pTable;  // the end row
}

// Only reports; Read carries on with the negative position after calling this.
void ReportPositionFailure() {
  SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to retrieve the current file position!");
}
}  // namespace

// Only the list is deleted: m_pDelete and m_pName point at subrecords in it and own nothing.
CEsmRecord::~CEsmRecord() {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) delete pSubRecord;
}

// The answer depends on m_Type, so the type must be set before the first subrecord is allocated.
const CEsmSubCreate* CEsmRecord::GetSubRecordCreateTable() const {
  const EsmType folded = FoldEsmType(m_Type);
  for (const CEsmPlainSubCreate* pRow = g_EsmPlainSubCreate; !pRow->Type.IsEnd(); ++pRow) {
    if (pRow->Type.Folded == folded) return pRow->pSubCreate;
  }
  return g_EsmBaseSubCreate;
}

// Destroy comes first because it zeroes the size and flags that ReadHeader then fills in. It
// leaves m_Type alone, which the caller has set from the type code it already read.
bool CEsmRecord::Load(CGenFile& file) {
  Destroy();
  if (!ReadHeader(file)) return false;
  return Read(file);
}

bool CEsmRecord::ReadHeader(CGenFile& file) {
  // Each result is kept in its own variable so that all three values are read even when an earlier
  // one fails; joining the calls with && would stop at the first failure.
  const bool sizeOk = ReadEsmLong(file, m_RecordSize);
  const bool headerOk = ReadEsmLong(file, m_Header);
  const bool flagsOk = ReadEsmLong(file, m_Flags);
  return sizeOk && headerOk && flagsOk;
}

bool CEsmRecord::Read(CGenFile& file) {
  int64_t start = file.Tell();
  if (start < 0) ReportPositionFailure();
  // The size counts from the first subrecord, not from the record header. With a size of 40 and a
  // start at 116 the end is 156; a size of 0 returns true at once with no subrecords.
  const int64_t end = start + m_RecordSize;

  for (;;) {
    const int64_t position = file.Tell();
    if (position < 0) ReportPositionFailure();
    if (position >= end) return true;

    uint8_t header[ESM_SUBRECORD_HEADER_SIZE];
    const size_t got = file.Read(header, ESM_SUBRECORD_HEADER_SIZE);
    // With 6 bytes received the type was complete and the message says 2 of 4; with 3 bytes it
    // says 3 of 4.
    if (got < ESM_SUBRECORD_HEADER_SIZE) {
      // The type and the size are two reads of 4 bytes each.
      SystemErrorHandler.AddError(ERR_SYSTEM, errno, "Failed to read section from file, only %u of %u bytes received!",
                                  static_cast<unsigned>(got < 4 ? got : got - 4), 4u);
      return false;
    }
    const EsmType type = MakeEsmType(reinterpret_cast<const char*>(header));
    const int32_t size = static_cast<int32_t>(LoadU32(header + 4));

    CEsmSubRecord* pSubRecord = AllocNewSubRecord(type, size);
    if (AddSubRecord(pSubRecord) < 0) {
      // The list could not take it (already reported): read past it and drop it.
      const bool ok = pSubRecord->Read(file);
      delete pSubRecord;
      if (!ok) return false;
      continue;
    }
    // The subrecord is listed and remembered before its bytes are read, so if Read fails the
    // record already owns it and frees it later. An OnAddSubRecord override therefore cannot look
    // at the contents here.
    OnAddSubRecord(pSubRecord);
    if (!pSubRecord->Read(file)) return false;
  }
}

// Writes 16 bytes in the order ReadHeader expects after the type. The stored m_RecordSize goes out
// as it is, so it must be set beforehand.
bool CEsmRecord::WriteHeader(CGenFile& file) {
  char type[4];
  EsmTypeToBytes(m_Type, type);
  const bool typeOk = file.WriteBlock(type, 4);
  const bool sizeOk = WriteEsmLong(file, m_RecordSize);
  const bool headerOk = WriteEsmLong(file, m_Header);
  const bool flagsOk = WriteEsmLong(file, m_Flags);
  return typeOk && sizeOk && headerOk && flagsOk;
}

bool CEsmRecord::Write(CGenFile& file) {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) {
    if (!pSubRecord->Write(file)) return false;
  }
  return true;
}

// The list can be longer than GetNumSubRecords, since one entry may append several. The pointers
// still belong to the record.
void CEsmRecord::GetFileSubRecords(std::vector<CEsmSubRecord*>& subs) const {
  subs.clear();
  for (CEsmSubRecord* pSubRecord : m_SubRecords) pSubRecord->AppendFileSubRecords(subs);
}

bool CEsmRecord::WriteTo(std::string& bytes) {
  SetSize(CalculateSize());
  CGenFile out;
  out.AttachOutput(bytes);
  return WriteHeader(out) && Write(out);
}

// Type, header value, file and user data survive, so the record can be filled again as the same
// type. Clear does not delete the subrecords, hence the loop before it.
void CEsmRecord::Destroy() {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) delete pSubRecord;
  m_SubRecords.Clear();
  m_RecordSize = 0;
  m_Flags = 0;
  m_Count = 0;
  m_pDelete = nullptr;
  m_pName = nullptr;
}

int32_t CEsmRecord::AddSubRecord(CEsmSubRecord* pSubRecord) {
  // A list that cannot take the subrecord reports it; the result is then -1 and the
  // caller still owns the subrecord.
  const int32_t before = m_SubRecords.GetSize();
  const int32_t index = m_SubRecords.Add(pSubRecord);
  if (m_SubRecords.GetSize() == before) return -1;
  // A subrecord moved here from a record of another file must not depend on that
  // file's bytes (one read into this record has no block yet: nothing to do).
  pSubRecord->HoldBlock();
  return index;
}

CEsmSubRecord* CEsmRecord::AllocNewSubRecord(EsmType type, int32_t size) {
  const CEsmSubCreate* pTable = GetSubRecordCreateTable();
  const CEsmSubCreate* pRow = FindSubCreate(pTable, type);
  // A type that the class's table lacks gets a second chance in the base table, so NAME and DELE
  // need no row in every table. If that fails too, the base end row makes a raw subrecord.
  if (pRow->Type.IsEnd() && pTable != g_EsmBaseSubCreate) pRow = FindSubCreate(g_EsmBaseSubCreate, type);
  CEsmSubRecord* pSubRecord = pRow->Create();
  pSubRecord->SetType(type);
  pSubRecord->SetSize(size);
  return pSubRecord;
}

// A null result means the list refused the subrecord, which has then been deleted. Otherwise the
// record owns it and the pointer is only for filling it in.
CEsmSubRecord* CEsmRecord::AddNewSubRecord(EsmType type, int32_t size) {
  CEsmSubRecord* pSubRecord = AllocNewSubRecord(type, size);
  if (AddSubRecord(pSubRecord) < 0) {
    delete pSubRecord;
    return nullptr;
  }
  OnAddSubRecord(pSubRecord);
  return pSubRecord;
}

void CEsmRecord::Copy(const CEsmRecord* pOther) {
  // Copying a record onto itself would otherwise destroy the source before it is read.
  if (pOther == this) return;
  Destroy();
  m_pFile = pOther->m_pFile;
  m_Type = pOther->m_Type;
  m_Header = pOther->m_Header;
  m_Flags = pOther->m_Flags;
  m_RecordSize = pOther->m_RecordSize;
  m_Count = pOther->m_Count;
  m_SubRecords.ReserveSize(pOther->m_SubRecords.GetSize());
  for (CEsmSubRecord* pOtherSub : pOther->m_SubRecords) {
    // The new subrecord is made by this record's own table, which is why m_Type was copied above.
    // It also passes through OnAddSubRecord, so the remembered pointers refer to the copies and
    // not to the other record's subrecords.
    CEsmSubRecord* pSubRecord = AddNewSubRecord(pOtherSub->GetType(), 0);
    if (pSubRecord != nullptr) pSubRecord->Copy(pOtherSub);
  }
}

void CEsmRecord::CreateNew(CEsmFile* pFile) {
  Destroy();
  m_pFile = pFile;
  m_Header = 0;
  m_Flags = 0;
  m_RecordSize = 0;
  m_Count = 0;
  // Only types marked WithName start with a NAME; for others m_pName stays null and GetID gives an
  // empty text.
  if (GetEsmNewRecord(m_Type) == EsmNewRecord::WithName) AddNewSubRecord(NAME, 0);
}

int32_t CEsmRecord::CompareFieldTexts(int32_t fieldID, CEsmRecord* pOther) {
  // Copied because both texts may come from the same thread buffer, where the second call would
  // overwrite the first.
  const SString otherText(pOther->GetFieldString(fieldID));
  return CompareText(GetFieldString(fieldID), otherText.c_str());
}

bool CEsmRecord::IsActiveFile() const { return m_pFile != nullptr && m_pFile->IsActive(); }

int32_t CEsmRecord::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  switch (fieldID) {
    case ESM_FIELD_COUNT: return CompareEsmLongs(m_Count, pOther->m_Count);
    case ESM_FIELD_PERSIST: return static_cast<int32_t>(IsPersist()) - static_cast<int32_t>(pOther->IsPersist());
    case ESM_FIELD_BLOCKED: return static_cast<int32_t>(IsBlocked()) - static_cast<int32_t>(pOther->IsBlocked());
    case ESM_FIELD_CHANGED:
      // Deleted records sort first, then those of the active file. The factor 10 lets deletion
      // outweigh the file: a deleted record of an inactive file against an undeleted one of the
      // active file gives (0 - 1) * 10 + 1 - 0 = -9.
      return (static_cast<int32_t>(pOther->IsDeleted()) - static_cast<int32_t>(IsDeleted())) * 10 +
             static_cast<int32_t>(pOther->IsActiveFile()) - static_cast<int32_t>(IsActiveFile());
    case ESM_FIELD_ITEMTYPE: return CompareText(GetItemType(), pOther->GetItemType());
    case ESM_FIELD_USERDATA: return CompareEsmLongs(m_UserData, pOther->m_UserData);
    case ESM_FIELD_ID: return CompareText(GetID(), pOther->GetID());
    default: return CompareFieldTexts(fieldID, pOther);
  }
}

void CEsmRecord::ToggleDelete() {
  if (m_pDelete != nullptr) {
    DeleteSubRecords(DELE);
    m_pDelete = nullptr;
    return;
  }
  CEsmSubRecord* pSubRecord = AddNewSubRecord(DELE, 0);
  if (pSubRecord == nullptr) return;
  pSubRecord->CreateNew();
  // The game's files hold the mark right after the NAME that gives the ID. A record
  // without one (the ID is another subrecord, or there is none) keeps it last, and
  // one whose AddSubRecord put it elsewhere (a cell before its references) keeps it
  // there.
  CEsmSubRecord** ppFirst = m_SubRecords.begin();
  CEsmSubRecord** ppEnd = m_SubRecords.end();
  // The pointers are taken after the addition, since adding may move the array. The list holds at
  // least the new mark, so ppEnd[-1] is valid.
  if (ppEnd[-1] != pSubRecord) return;
  CEsmSubRecord** ppName = std::find_if(ppFirst, ppEnd - 1, [](CEsmSubRecord* p) { return p->IsType(NAME); });
  // Turns NAME FNAM DATA DELE into NAME DELE FNAM DATA. The others keep their order, and
  // remembered pointers stay valid because only places in the list change.
  if (ppName != ppEnd - 1) std::rotate(ppName + 1, ppEnd - 1, ppEnd);
}

int32_t CEsmRecord::DeleteSubRecords(EsmType type) {
  int32_t deleted = 0;
  for (int32_t i = 0; i < m_SubRecords.GetSize();) {
    CEsmSubRecord* pSubRecord = m_SubRecords.GetAt(i);
    if (pSubRecord->IsType(type)) {
      // The next subrecord slides into index i, so i advances only when nothing was removed;
      // otherwise the second of two neighbours of this type would be skipped.
      m_SubRecords.RemoveAt(i);
      delete pSubRecord;
      ++deleted;
    } else {
      ++i;
    }
  }
  if (deleted > 0) RebindSubRecords();
  return deleted;
}

// Takes the subrecord out of the list without deleting it. One that is not in the list is left
// untouched.
void CEsmRecord::RemoveSubRecord(CEsmSubRecord* pSubRecord) {
  const int32_t before = m_SubRecords.GetSize();
  m_SubRecords.Remove(pSubRecord);
  if (m_SubRecords.GetSize() == before) return;
  // The caller owns it now and may keep it after this record's file is gone.
  pSubRecord->HoldBlock();
  RebindSubRecords();
}

bool CEsmRecord::DeleteSubRecord(CEsmSubRecord* pSubRecord) {
  if (pSubRecord == nullptr) return false;
  const int32_t before = m_SubRecords.GetSize();
  m_SubRecords.Remove(pSubRecord);
  if (m_SubRecords.GetSize() == before) return false;  // not one of ours
  delete pSubRecord;
  RebindSubRecords();
  return true;
}

// Every class forgets its remembered subrecords in Destroy and learns them again in
// OnAddSubRecord; running both over the remaining list leaves no pointer to a
// subrecord that has left it.
void CEsmRecord::RebindSubRecords() {
  // The pointers are set aside and the list emptied first, so that the virtual Destroy forgets the
  // remembered ones without deleting any subrecord.
  const int32_t count = m_SubRecords.GetSize();
  CEsmSubRecord** ppKept = NewArray<CEsmSubRecord*>(static_cast<size_t>(count > 0 ? count : 1));
  for (int32_t i = 0; i < count; ++i) ppKept[i] = m_SubRecords.GetAt(i);
  m_SubRecords.Clear();
  // Destroy zeroes these three, but losing a subrecord must not change the record's flags or
  // count.
  const int32_t size = m_RecordSize, flags = m_Flags, recordCount = m_Count;
  Destroy();
  m_RecordSize = size;
  m_Flags = flags;
  m_Count = recordCount;
  for (int32_t i = 0; i < count; ++i) {
    // Adds straight to the list, not through AddSubRecord, whose overrides may choose another
    // place; the order stays as it was.
    m_SubRecords.Add(ppKept[i]);
    OnAddSubRecord(ppKept[i]);
  }
  delete[] ppKept;
}

CEsmSubRecord* CEsmRecord::FindFirstSubRecord(EsmType type, int32_t& position) const {
  position = -1;
  return FindNextSubRecord(type, position);
}

// Searches after `position`, so -1 starts at index 0 and 3 starts at index 4. `position` moves
// only on a hit; after a null result it still names the last one found.
CEsmSubRecord* CEsmRecord::FindNextSubRecord(EsmType type, int32_t& position) const {
  for (int32_t i = position < -1 ? 0 : position + 1; i < m_SubRecords.GetSize(); ++i) {
    CEsmSubRecord* pSubRecord = m_SubRecords.GetAt(i);
    if (pSubRecord->IsType(type)) {
      position = i;
      return pSubRecord;
    }
  }
  return nullptr;
}

bool CEsmRecord::Find(const CEsmFindData& data) {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) {
    if (pSubRecord->Find(data)) return true;
  }
  return false;
}

int32_t CEsmRecord::GetClassType() const { return ESM_CLASSTYPE_RECORD; }

const char* CEsmRecord::GetItemType() const { return "?"; }

const char* CEsmRecord::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_COUNT: return s_RecordText.FormatLong(m_Count);
    case ESM_FIELD_PERSIST: return EsmYesNo(IsPersist());
    case ESM_FIELD_BLOCKED: return EsmYesNo(IsBlocked());
    case ESM_FIELD_CHANGED:
      if (IsActiveFile()) return IsDeleted() ? "*D" : "*";
      return IsDeleted() ? "D" : "";
    case ESM_FIELD_ITEMTYPE: return GetItemType();
    case ESM_FIELD_USERDATA: return s_RecordText.FormatLong(m_UserData);
    case ESM_FIELD_ID: return GetID();
    default: return "";
  }
}

const char* CEsmRecord::GetID() const { return m_pName != nullptr ? m_pName->GetName() : ""; }

void CEsmRecord::SetID(const char* pID) {
  if (m_pName != nullptr) m_pName->SetName(pID);
}

bool CEsmRecord::IsSame(CEsmRecord* pOther) {
  if (pOther == nullptr || m_Type != pOther->m_Type) return false;
  const char* pID = GetID();
  const char* pOtherID = pOther->GetID();
  // Records without an ID are never the same, not even two of one type that both lack it.
  if (*pID == '\0' || *pOtherID == '\0') return false;
  return strncasecmp(pID, pOtherID, 64) == 0;
}

bool CEsmRecord::IsID(const char* pID) { return CompareText(GetID(), pID) == 0; }

// The record that bears the ID does not count as a user of it, whatever its subrecords mention.
bool CEsmRecord::IsUsed(const char* pID) {
  if (IsID(pID)) return false;
  for (CEsmSubRecord* pSubRecord : m_SubRecords) {
    if (pSubRecord->IsUsed(pID)) return true;
  }
  return false;
}

void CEsmRecord::OnAddSubRecord(CEsmSubRecord* pSubRecord) {
  if (pSubRecord->IsType(DELE)) {
    RememberSubRecord(m_pDelete, pSubRecord);
  } else if (pSubRecord->IsType(NAME)) {
    RememberSubRecord(m_pName, pSubRecord);
  }
}

bool CEsmRecord::SetFieldValue(int32_t fieldID, const char* pText) {
  switch (fieldID) {
    case ESM_FIELD_COUNT: m_Count = ParseLong(pText); return true;
    case ESM_FIELD_PERSIST: SetPersist(ParseBoolean(pText)); return true;
    case ESM_FIELD_BLOCKED: SetBlocked(ParseBoolean(pText)); return true;
    case ESM_FIELD_USERDATA: m_UserData = ParseLong(pText); return true;
    case ESM_FIELD_DELETE: SetDelete(ParseBoolean(pText)); return true;
    case ESM_FIELD_ID:
      // An empty ID is refused without an error report, unlike an unknown field.
      if (pText == nullptr || *pText == '\0') return false;
      SetID(pText);
      return true;
    default: SystemErrorHandler.AddError(ERR_BADINPUT, 0, "Unknown field ID %d specified!", fieldID); return false;
  }
}

void CEsmRecord::SetDelete(bool deleted) {
  if (deleted) {
    // Toggling only when no mark exists keeps a repeated SetDelete(true) from taking the mark away
    // again.
    if (m_pDelete == nullptr) ToggleDelete();
  } else {
    DeleteSubRecords(DELE);
    m_pDelete = nullptr;
  }
}

void CEsmRecord::SetPersist(bool persist) {
  // Touches one bit only: clearing persist in 0x2400 leaves 0x2000, the blocked flag.
  m_Flags = persist ? (m_Flags | ESM_RECORD_FLAG_PERSIST) : (m_Flags & ~ESM_RECORD_FLAG_PERSIST);
}

void CEsmRecord::SetBlocked(bool blocked) {
  m_Flags = blocked ? (m_Flags | ESM_RECORD_FLAG_BLOCKED) : (m_Flags & ~ESM_RECORD_FLAG_BLOCKED);
}

// Leaves out the 16-byte record header, in line with Read, which measures the end from the first
// subrecord.
int32_t CEsmRecord::CalculateSize() const {
  int64_t size = 0;
  for (const CEsmSubRecord* pSubRecord : m_SubRecords) size += pSubRecord->GetWriteSize();
  return static_cast<int32_t>(size);
}

void CEsmRecord::SetOptionalName(CEsmSubName*& pSubRecord, EsmType type, const char* pText, bool keepEmpty) {
  if (pText == nullptr || (*pText == '\0' && !keepEmpty)) {
    DeleteSubRecord(pSubRecord);
    pSubRecord = nullptr;
    return;
  }
  if (pSubRecord == nullptr) AddNewSubRecord(type, 0);
  // Checked again because the addition can fail; on success OnAddSubRecord has filled the slot
  // through the member that pSubRecord refers to.
  if (pSubRecord != nullptr) pSubRecord->SetName(pText);
}

EsmFieldType CEsmRecord::GetFieldType(int32_t fieldID) const {
  if (fieldID == ESM_FIELD_PERSIST || fieldID == ESM_FIELD_BLOCKED) return EsmFieldType::YesNo;
  // Answered before the search, so a layout row whose FieldID is 0 never decides a type.
  if (fieldID == 0) return EsmFieldType::Text;
  // Only subrecords present now are searched and the first matching row decides, so a numeric
  // field counts as text while its data block is absent.
  for (const CEsmSubRecord* pSub : GetSubRecords()) {
    const CEsmDataLayout* pLayout = pSub->GetValueLayout();
    if (pLayout == nullptr) continue;
    for (int32_t i = 0; i < pLayout->NumFields; ++i) {
      const CEsmFieldDef& row = pLayout->pFields[i];
      if (row.FieldID != fieldID) continue;
      switch (row.Kind) {
        case EsmFieldKind::Int:
        case EsmFieldKind::UInt:
        case EsmFieldKind::Float: return EsmFieldType::Number;
        case EsmFieldKind::Bool:
        case EsmFieldKind::Flag:
        case EsmFieldKind::Bit: return EsmFieldType::YesNo;
        default: return EsmFieldType::Text;
      }
    }
  }
  return EsmFieldType::Text;
}
