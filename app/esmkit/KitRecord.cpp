/*
 * Turns records and subrecords into bytes, and gives the keys by which they can be matched: field
 * IDs, reference indices and record IDs. Bytes come from the objects' own WriteTo, with one buffer
 * reused for whole records, while subrecords get a string of their own.
 */
#include "app/esmkit/KitRecord.h"

#include "esm/core/EsmFields.h"
#include "esm/core/EsmOverrides.h"
#include "esm/world/EsmSubCellRef.h"

namespace {
// Past this many bytes the memory of a record is not kept for the next.
constexpr size_t KEEP_SIZE = 16 * 1024 * 1024;
constexpr size_t SUBRECORD_HEADER_SIZE = ESM_SUBRECORD_HEADER_SIZE;
}  // namespace

std::string CKitBytes::Of(CEsmSubRecord* pSubRecord) {
  std::string bytes;
  if (!pSubRecord->WriteTo(bytes)) return std::string();
  return bytes;
}

// The view points into m_Record, so it is valid only until the next call on the same object. On
// failure `bytes` is left as it was.
bool CKitBytes::OfRecord(CEsmRecord* pRecord, std::string_view& bytes) {
  // The memory of the largest record yet is kept, but for a very large one.
  if (m_Record.capacity() > KEEP_SIZE) std::string().swap(m_Record);
  m_Record.clear();
  if (!pRecord->WriteTo(m_Record)) return false;
  bytes = m_Record;
  return true;
}

std::string CKitBytes::DataOf(CEsmSubRecord* pSubRecord) {
  std::string bytes = Of(pSubRecord);
  // A failed write and a subrecord with no data both give an empty string.
  return bytes.size() > SUBRECORD_HEADER_SIZE ? bytes.substr(SUBRECORD_HEADER_SIZE) : std::string();
}

CEsmSubCellRef* AsKitGroup(CEsmSubRecord* pSubRecord) { return dynamic_cast<CEsmSubCellRef*>(pSubRecord); }

int64_t KitGroupIndex(const CEsmSubCellRef* pGroup) {
  const CEsmSubFRMR* pFRMR = pGroup->GetFRMR();
  return pFRMR != nullptr ? static_cast<int64_t>(pFRMR->GetIndex()) : -1;
}

const std::vector<int32_t>& KitFieldIDs() {
  static const std::vector<int32_t> s_IDs = [] {
    std::vector<int32_t> ids;
    for (const SValueName* pRow = g_EsmFieldNames; pRow->pName != nullptr; ++pRow) {
      const int32_t id = pRow->Value;
      if (id == ESM_FIELD_COUNT || id == ESM_FIELD_CHANGED || id == ESM_FIELD_USERDATA) continue;
      bool known = false;
      // Several names may share one ID; it is kept once, at its first place in the table.
      for (const int32_t other : ids) known = known || other == id;
      if (!known) ids.push_back(id);
    }
    return ids;
  }();
  return s_IDs;
}

std::string KitRecordID(CEsmRecord* pRecord) {
  if (*pRecord->GetID() != '\0' || !(pRecord->IsType(EsmTypes::CELL) || pRecord->IsType(EsmTypes::LAND))) {
    return pRecord->GetID();
  }
  return GetEsmRecordName(pRecord);
}
