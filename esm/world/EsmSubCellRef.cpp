/*
 * Keeps the run of subrecords that makes up one cell reference as a single owned list, and answers
 * searches, size queries and writes by passing them to the members in list order. Copy and
 * CreateNew both fill the list through AddSubRecord, which takes ownership and secures the file
 * bytes behind each member. List order is therefore also the order on disk.
 */
#include "esm/world/EsmSubCellRef.h"

#include "esm/world/EsmCell.h"

using namespace EsmTypes;

namespace {
constexpr EsmType FRMR = MakeEsmType("FRMR");
constexpr EsmType CREF = MakeEsmType("CREF");
}  // namespace

// ---- CEsmSubFRMR ----

void CEsmSubFRMR::Copy(const CEsmSubRecord* pOther) {
  // Only another FRMR has a number to take; any other source gives its type and size, and the
  // number becomes 0.
  if (pOther->IsType(FRMR)) return TEsmSubNumber<int32_t>::Copy(pOther);
  Destroy();
  m_Type = pOther->GetType();
  m_RecordSize = pOther->GetRecordSize();
  m_Value = 0;
}

bool CEsmSubFRMR::Find(const CEsmFindData& /*data*/) { return false; }

// ---- CEsmSubCellRef ----

CEsmSubCellRef::CEsmSubCellRef() { m_Type = CREF; }

CEsmSubCellRef::~CEsmSubCellRef() {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) delete pSubRecord;
}

void CEsmSubCellRef::Destroy() {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) delete pSubRecord;
  // Without this the list would keep deleted pointers, and the destructor would delete them a
  // second time.
  m_SubRecords.Clear();
  m_IsActive = false;
  CEsmSubRecord::Destroy();
}

// A copy owns copies of the source's subrecords, each of the kind the cell gives
// its type and size.
void CEsmSubCellRef::Copy(const CEsmSubRecord* pOther) {
  const auto* pRef = dynamic_cast<const CEsmSubCellRef*>(pOther);
  if (pRef == nullptr) {
    // Not a reference: an empty one that writes nothing.
    Destroy();
    m_Type = CREF;
    return;
  }
  // Destroy would delete the very subrecords the loop below copies from.
  if (pRef == this) return;
  Destroy();
  m_Type = CREF;
  m_RecordSize = pRef->m_RecordSize;
  m_IsActive = pRef->m_IsActive;
  m_SubRecords.Reserve(pRef->m_SubRecords.GetSize());
  for (const CEsmSubRecord* pSource : pRef->m_SubRecords) {
    CEsmSubRecord* pSubRecord = CEsmCell::NewSubRecord(pSource->GetType(), pSource->GetRecordSize());
    pSubRecord->Copy(pSource);
    // A negative index means the list did not take the subrecord, so it still belongs to this
    // function.
    if (AddSubRecord(pSubRecord) < 0) delete pSubRecord;
  }
}

void CEsmSubCellRef::CreateNew() {
  Destroy();
  m_Type = CREF;
  m_RecordSize = 4;
  CEsmSubRecord* pFRMR = CreateEsmSub<CEsmSubFRMR>();
  pFRMR->SetType(FRMR);
  CEsmSubRecord* pName = CreateEsmSub<CEsmSubName>();
  pName->SetType(NAME);
  CEsmSubRecord* pPlace = CreateEsmSub<CEsmSubDODT>();
  pPlace->SetType(DATA);
  // The FRMR goes in first because it marks where a reference starts on disk.
  for (CEsmSubRecord* pSubRecord : {pFRMR, pName, pPlace}) {
    pSubRecord->CreateNew();
    if (AddSubRecord(pSubRecord) < 0) delete pSubRecord;
  }
}

bool CEsmSubCellRef::Find(const CEsmFindData& data) {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) {
    if (pSubRecord->Find(data)) return true;
  }
  return false;
}

bool CEsmSubCellRef::IsUsed(const char* pID) {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) {
    if (pSubRecord->IsUsed(pID)) return true;
  }
  return false;
}

// No header of its own: on disk a reference is exactly its subrecords.
bool CEsmSubCellRef::Write(CGenFile& file) {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) {
    // Stops at the first failure; subrecords written before it are not taken back.
    if (!pSubRecord->Write(file)) return false;
  }
  return true;
}

// Hands out the members in place of the reference itself; they stay owned by it, so the receiver
// must not delete them.
void CEsmSubCellRef::AppendFileSubRecords(std::vector<CEsmSubRecord*>& subs) {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) subs.push_back(pSubRecord);
}

int32_t CEsmSubCellRef::GetWriteSize() const {
  int64_t size = 0;
  for (const CEsmSubRecord* pSubRecord : m_SubRecords) size += pSubRecord->GetWriteSize();
  return static_cast<int32_t>(size);
}

int32_t CEsmSubCellRef::AddSubRecord(CEsmSubRecord* pSubRecord) {
  const int32_t index = m_SubRecords.Add(pSubRecord);
  pSubRecord->HoldBlock();  // it may come from a record of another file
  return index;
}

CEsmSubRecord* CEsmSubCellRef::FindSubRecord(EsmType type) const {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) {
    if (pSubRecord->IsType(type)) return pSubRecord;
  }
  return nullptr;
}

// The cast also gives null when the first subrecord of type FRMR is held as another class, and
// GetReferenceIndex then returns -1.
CEsmSubFRMR* CEsmSubCellRef::GetFRMR() const { return dynamic_cast<CEsmSubFRMR*>(FindSubRecord(FRMR)); }

const char* CEsmSubCellRef::GetObjectID() const { return EsmSubText(dynamic_cast<CEsmSubName*>(FindSubRecord(NAME))); }

void CEsmSubCellRef::HoldBlock() {
  for (CEsmSubRecord* pSubRecord : m_SubRecords) pSubRecord->HoldBlock();
}
