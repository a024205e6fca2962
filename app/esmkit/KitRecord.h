// What esmkit asks of records beyond their class interface: the bytes of a record or
// subrecord as a file holds them, the references a cell groups, and the fields a
// record's contents show.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "esm/core/EsmRecord.h"
#include "esm/core/EsmSubBase.h"
#include "esm/world/EsmSubCellRef.h"

// Subrecords and records as a file holds them, written into memory kept from call to
// call.
class CKitBytes {
 public:
  // The subrecord's header and data (a reference: all its subrecords), "" when it
  // cannot be written.
  std::string Of(CEsmSubRecord* pSubRecord);
  // The data alone, without the 8 bytes of the header.
  std::string DataOf(CEsmSubRecord* pSubRecord);
  // The whole record as it writes itself, its size brought up to date; false when it
  // cannot be written. The bytes hold until the next call.
  bool OfRecord(CEsmRecord* pRecord, std::string_view& bytes);

 private:
  std::string m_Record;
};

// The references of a cell are one subrecord each holding the run of subrecords that
// starts with its FRMR; null for any other subrecord.
CEsmSubCellRef* AsKitGroup(CEsmSubRecord* pSubRecord);
// The reference number in the FRMR that starts the reference, -1 without one.
int64_t KitGroupIndex(const CEsmSubCellRef* pGroup);

// The field ids a record's contents can answer, each once, in the order of the
// field-id table. Count, Changed and UserData are left out: they tell the state of
// the loaded record in memory, not what its file holds.
const std::vector<int32_t>& KitFieldIDs();

// The ID a record is shown by: its ID, or "(x, y)" for an exterior cell without a name
// and for a landscape, which go by their grid.
std::string KitRecordID(CEsmRecord* pRecord);
