#include "esm/world/EsmCell.h"

#include <algorithm>
#include <typeinfo>

#include "esm/core/EsmBase.h"
#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmShape.h"
#include "esm/entries/EsmSubRawValues.h"

using namespace EsmTypes;

namespace {
constexpr EsmType CREF = MakeEsmType("CREF");
constexpr EsmType NAM0 = MakeEsmType("NAM0");
constexpr EsmType AMBI = MakeEsmType("AMBI");
// The types the factory lookups of a cell match ignoring letter case, folded once.
constexpr CEsmTableType s_AnyData("DATA");
constexpr CEsmTableType s_AnyCREF("CREF");
constexpr CEsmTableType s_AnyFRMR("FRMR");

// The cell's references, told apart by their in-memory type and their class: a
// cell holds many subrecords and a cast costs a walk of the class tree. A subrecord that
// a file calls CREF is kept raw and is no reference.
const CEsmSubCellRef* AsCellRef(const CEsmSubRecord* pSubRecord) {
  const bool isRef = pSubRecord->IsType(CREF) && typeid(*pSubRecord) == typeid(CEsmSubCellRef);
  return isRef ? static_cast<const CEsmSubCellRef*>(pSubRecord) : nullptr;
}
CEsmSubCellRef* AsCellRef(CEsmSubRecord* pSubRecord) {
  return const_cast<CEsmSubCellRef*>(AsCellRef(static_cast<const CEsmSubRecord*>(pSubRecord)));
}

// Interior cells ignore their grid; the flag word keeps any other bits it holds.
// clang-format off
constexpr CEsmFieldDef s_CellFields[] = {
    {0, 0, 4, EsmFieldKind::Bit, 0, ESM_CELL_FLAG_INTERIOR, nullptr, "Interior"},
    {0, 4, 4, EsmFieldKind::Int, 0, 0, nullptr, "GridX"},
    {0, 8, 4, EsmFieldKind::Int, 0, 0, nullptr, "GridY"},
    {0, 0, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"},
    {0, 0, 4, EsmFieldKind::Bit, 0, 0x2, nullptr, "HasWater"},
    {0, 0, 4, EsmFieldKind::Bit, 0, 0x4, nullptr, "NoSleep"},
    {0, 0, 4, EsmFieldKind::Bit, 0, 0x80, nullptr, "LikeExterior"},
};
// clang-format on
const CEsmFieldDef& s_Interior = s_CellFields[0];

// An interior's lighting: three colours of red, green, blue and a spare byte, then the
// fog's density.
constexpr auto s_AmbientFields =
    EsmJoinRows(EsmArrayRows<4>({0, 0, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Ambient", -1, g_EsmColorItems}, 1),
                EsmArrayRows<4>({0, 4, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Sunlight", -1, g_EsmColorItems}, 1),
                EsmArrayRows<4>({0, 8, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Fog", -1, g_EsmColorItems}, 1),
                EsmRow({0, 12, 4, EsmFieldKind::Float, 0, 0, nullptr, "FogDensity"}));
const CEsmFieldDef& s_GridX = s_CellFields[1];
const CEsmFieldDef& s_GridY = s_CellFields[2];

// A reference's faction rank required for ownership (INDX, with the owning faction
// in CNAM) and the charge left in an enchanted item (XCHG). Both stay raw blocks,
// as they always were: a number class would change their form in an export. The
// faction (CNAM) is a text, kept raw for the same reason.
// clang-format off
constexpr CEsmFieldDef s_RankFields[] = {{0, 0, 4, EsmFieldKind::Int, 0, 0, nullptr, "Rank"}};
constexpr CEsmFieldDef s_ChargeFields[] = {{0, 0, 4, EsmFieldKind::Float, 0, 0, nullptr, "Charge"}};
// clang-format on
constexpr CEsmDataLayout s_RankData(4, s_RankFields);
constexpr CEsmDataLayout s_ChargeData(4, s_ChargeFields);

// One table for the cell's own subrecords and those of its references.
// clang-format off
const CEsmSubCreate s_CellSubCreate[] = {
    ESM_NAME_ROW("NAME"),
    {"DATA", CreateEsmSub<CEsmSubCellDATA>},
    ESM_NAME_ROW("RGNN"),
    {"NAM0", CreateEsmSub<CEsmSubLong>},
    {"NAM5", CreateEsmSub<CEsmSubLong>},
    {"AMBI", CreateEsmSub<CEsmSubAMBI>},
    {"WHGT", CreateEsmSub<CEsmSubFloat>},
    {"FRMR", CreateEsmSub<CEsmSubFRMR>},
    {"DELE", CreateEsmSub<CEsmSubLong>},
    {"XSCL", CreateEsmSub<CEsmSubFloat>},
    {"DODT", CreateEsmSub<CEsmSubDODT>},
    ESM_NAME_ROW("DNAM"),
    {"FLTV", CreateEsmSub<CEsmSubFloat>},
    ESM_NAME_ROW("KNAM"),
    ESM_NAME_ROW("TNAM"),
    {"UNAM", CreateEsmSub<CEsmSubByte>},
    ESM_NAME_ROW("ANAM"),
    ESM_NAME_ROW("BNAM"),
    {"INTV", CreateEsmSub<CEsmSubLong>},
    {"NAM9", CreateEsmSub<CEsmSubLong>},
    ESM_NAME_ROW("XSOL"),
    {"CREF", CreateEsmSub<CEsmSubCellRef>},
    {"INDX", CreateEsmSub<TEsmSubRawValues<s_RankData>>},
    {"XCHG", CreateEsmSub<TEsmSubRawValues<s_ChargeData>>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

thread_local CEsmTextBuffer s_GridText;
thread_local CEsmTextBuffer s_RefCountText;
}  // namespace

// A placed reference, in the order of the real files: FRMR starts it, DATA ends it. The
// references of a cell stand in three runs of these groups (moved ones, each after its
// MVRF; persistent ones; temporary ones after NAM0), so the rows are written once here.
// clang-format off
#define ESM_REFERENCE_SHAPE(group) \
    {"FRMR", ESM_SHAPE_REQUIRED, 4,  "reference number: 24 bits, and the master that made it in the top 8", group}, \
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "ID of the object placed",                                             group}, \
    {"UNAM", ESM_SHAPE_OPTIONAL, 1,  "blocked against editing",                                             group}, \
    {"XSCL", ESM_SHAPE_OPTIONAL, 4,  "scale, when not 1",                                                   group}, \
    {"ANAM", ESM_SHAPE_OPTIONAL, 0,  "owner: NPC ID",                                                       group}, \
    {"BNAM", ESM_SHAPE_OPTIONAL, 0,  "global variable that controls ownership",                             group}, \
    {"CNAM", ESM_SHAPE_OPTIONAL, 0,  "owner: faction ID",                                                   group}, \
    {"INDX", ESM_SHAPE_OPTIONAL, 4,  "faction rank the ownership needs",                                    group}, \
    {"XSOL", ESM_SHAPE_OPTIONAL, 0,  "soul held: creature ID",                                              group}, \
    {"XCHG", ESM_SHAPE_OPTIONAL, 4,  "enchantment charge left",                                             group}, \
    {"INTV", ESM_SHAPE_OPTIONAL, 4,  "uses or condition left",                                              group}, \
    {"NAM9", ESM_SHAPE_OPTIONAL, 4,  "count",                                                               group}, \
    {"DODT", ESM_SHAPE_OPTIONAL, 24, "door destination: position and rotation",                             group}, \
    {"DNAM", ESM_SHAPE_OPTIONAL, 0,  "destination cell, for an interior",                                   group}, \
    {"FLTV", ESM_SHAPE_OPTIONAL, 4,  "lock level",                                                          group}, \
    {"KNAM", ESM_SHAPE_OPTIONAL, 0,  "key ID",                                                              group}, \
    {"TNAM", ESM_SHAPE_OPTIONAL, 0,  "trap: spell ID",                                                      group}, \
    {"ZNAM", ESM_SHAPE_OPTIONAL, 1,  "disabled (saved games)",                                              group}, \
    {"DATA", ESM_SHAPE_REQUIRED, 24, "position and rotation",                                               group}
// clang-format on

// The subrecords of a cell, in file order: the cell's own, then its references.
// clang-format off
constexpr CEsmSubShape s_CellShape[] = {
    {"NAME", ESM_SHAPE_REQUIRED, 0,  "cell name; empty for most exteriors"},
    {"DATA", ESM_SHAPE_REQUIRED, 12, "flags and grid"},
    {"RGNN", ESM_SHAPE_OPTIONAL, 0,  "region ID"},
    {"NAM5", ESM_SHAPE_OPTIONAL, 4,  "map colour"},
    {"WHGT", ESM_SHAPE_OPTIONAL, 4,  "water height"},
    {"AMBI", ESM_SHAPE_OPTIONAL, 16, "lighting: ambient, sunlight and fog colours, fog density"},
    {"MVRF", ESM_SHAPE_REQUIRED, 4,  "a reference moved here: its number, as its FRMR's", 1},
    {"CNAM", ESM_SHAPE_OPTIONAL, 0,  "cell it moved to, for an interior",                  1},
    {"CNDT", ESM_SHAPE_OPTIONAL, 8,  "grid it moved to, for an exterior",                  1},
    ESM_REFERENCE_SHAPE(1),
    ESM_REFERENCE_SHAPE(2),
    {"NAM0", ESM_SHAPE_OPTIONAL, 4,  "number of the temporary references that follow"},
    ESM_REFERENCE_SHAPE(3),
};
// clang-format on
#undef ESM_REFERENCE_SHAPE
constexpr CEsmRecordShape g_EsmShapeCELL("cell", s_CellShape);

constexpr CEsmDataLayout g_EsmCellData(12, s_CellFields);
constexpr CEsmDataLayout g_EsmAmbientData(16, s_AmbientFields.Rows);

const CEsmSubCreate* CEsmCell::GetSubRecordCreateTable() const { return s_CellSubCreate; }

CEsmSubRecord* CEsmCell::NewSubRecord(EsmType type, int32_t size) {
  CEsmCell factory;  // an empty cell lends its rules; it holds nothing
  factory.m_Reading = true;
  return factory.AllocNewSubRecord(type, size);
}

CEsmSubRecord* CEsmCell::AllocNewSubRecord(EsmType type, int32_t size) {
  if (s_AnyData.Matches(type) && (size == 12 || size == 24)) {
    CEsmSubRecord* pSubRecord = size == 12 ? CreateEsmSub<CEsmSubCellDATA>() : CreateEsmSub<CEsmSubDODT>();
    pSubRecord->SetType(type);
    pSubRecord->SetSize(size);
    return pSubRecord;
  }
  // References exist only in memory: a subrecord a file calls CREF is kept raw, and
  // so is an FRMR of another size than its number, to be written as it was read.
  if (m_Reading && (s_AnyCREF.Matches(type) || (s_AnyFRMR.Matches(type) && size != 4))) {
    CEsmSubRecord* pSubRecord = CreateEsmSub<CEsmSubRecord>();
    pSubRecord->SetType(type);
    pSubRecord->SetSize(size);
    return pSubRecord;
  }
  return CEsmRecord::AllocNewSubRecord(type, size);
}

// The base reading loop hands every subrecord to AddSubRecord before it reads its
// data; while reading, the cell passes those from an FRMR on to the reference the
// FRMR starts.
bool CEsmCell::Read(CGenFile& file) {
  m_Reading = true;
  const bool ok = CEsmRecord::Read(file);
  m_Reading = false;
  m_pCurrentRef = nullptr;
  return ok;
}

int32_t CEsmCell::AddSubRecord(CEsmSubRecord* pSubRecord) {
  if (AsCellRef(pSubRecord) != nullptr) return CEsmRecord::AddSubRecord(pSubRecord);
  if (!m_Reading) return AddOwnSubRecord(pSubRecord);
  if (s_AnyFRMR.Matches(pSubRecord->GetType())) {
    m_Reading = false;  // the reference itself joins the cell
    auto* pRef = dynamic_cast<CEsmSubCellRef*>(AddNewSubRecord(CREF, pSubRecord->GetSize()));
    m_Reading = true;
    if (pRef == nullptr) return -1;
    pRef->SetActive(IsActiveFile());
    m_pCurrentRef = pRef;
  }
  if (m_pCurrentRef == nullptr) return CEsmRecord::AddSubRecord(pSubRecord);
  return m_pCurrentRef->AddSubRecord(pSubRecord);
}

// In a file everything after the first FRMR belongs to a reference, so a subrecord
// of the cell itself (a deletion mark, a region added later) goes before the first
// reference: appended after one, it would become that reference's on the next read.
int32_t CEsmCell::AddOwnSubRecord(CEsmSubRecord* pSubRecord) {
  const int32_t index = CEsmRecord::AddSubRecord(pSubRecord);
  if (index < 0) return index;
  CEsmSubRecord** ppFirst = m_SubRecords.begin();
  CEsmSubRecord** ppAdded = ppFirst + index;
  CEsmSubRecord** ppRef = std::find_if(ppFirst, ppAdded, [](CEsmSubRecord* p) { return AsCellRef(p) != nullptr; });
  std::rotate(ppRef, ppAdded, ppAdded + 1);
  return static_cast<int32_t>(ppRef - ppFirst);
}

void CEsmCell::OnAddSubRecord(CEsmSubRecord* pSubRecord) {
  if (AsCellRef(pSubRecord) != nullptr) {
    ++m_RefCount;
  } else if (m_pCurrentRef == nullptr) {  // else one of the reference being read: none of the cell's own
    TEsmSubTable::OnAddSubRecord(pSubRecord);
  }
}

void CEsmCell::Destroy() {
  m_pCurrentRef = nullptr;
  m_RefCount = 0;
  TEsmSubTable::Destroy();
}

// Each subrecord is copied into one of its source's own kind: a reference into a
// reference, any other by its type and size as reading makes it (a stored CREF stays
// raw, a DATA keeps the kind its size gives).
void CEsmCell::Copy(const CEsmRecord* pOther) {
  if (pOther == this) return;
  Destroy();
  m_pFile = pOther->GetFile();
  m_Type = pOther->GetType();
  m_Header = pOther->GetHeader();
  m_Flags = pOther->GetFlags();
  m_RecordSize = pOther->GetSize();
  m_Count = pOther->GetCount();
  m_SubRecords.ReserveSize(pOther->GetNumSubRecords());
  for (const CEsmSubRecord* pSource : pOther->GetSubRecords()) {
    CEsmSubRecord* pSubRecord = AsCellRef(pSource) != nullptr
                                    ? CreateEsmSub<CEsmSubCellRef>()
                                    : NewSubRecord(pSource->GetType(), pSource->GetRecordSize());
    pSubRecord->Copy(pSource);
    if (CEsmRecord::AddSubRecord(pSubRecord) < 0) {
      delete pSubRecord;
      continue;
    }
    OnAddSubRecord(pSubRecord);
  }
}

void CEsmCell::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  for (EsmType type : {DATA, AMBI, NAM0}) {
    if (CEsmSubRecord* pSubRecord = AddNewSubRecord(type, 0)) pSubRecord->CreateNew();
  }
  SetInterior(true);
}

const char* CEsmCell::GetName() const {
  if (IsInterior() || *GetID() != '\0') return GetID();
  return GetRegion();
}

bool CEsmCell::IsInterior() const { return GetEsmFieldInt(m_pData, s_Interior) != 0; }
void CEsmCell::SetInterior(bool interior) { SetEsmFieldInt(m_pData, s_Interior, interior ? 1 : 0); }
int32_t CEsmCell::GetGridX() const { return GetEsmFieldInt(m_pData, s_GridX); }
int32_t CEsmCell::GetGridY() const { return GetEsmFieldInt(m_pData, s_GridY); }

void CEsmCell::SetGrid(int32_t x, int32_t y) {
  SetEsmFieldInt(m_pData, s_GridX, x);
  SetEsmFieldInt(m_pData, s_GridY, y);
}

const char* CEsmCell::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_NAME: return GetName();
    case ESM_FIELD_GRID:
      if (IsInterior()) return "Interior";
      return s_GridText.Format("%d, %d", GetGridX(), GetGridY());
    case ESM_FIELD_REFCOUNT: return s_RefCountText.FormatLong(m_RefCount);
    default: return TEsmSubTable::GetFieldString(fieldID);
  }
}

int32_t CEsmCell::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pCell = dynamic_cast<CEsmCell*>(pOther);
  if (pCell == nullptr || !pOther->IsType(GetType())) return CEsmRecord::CompareFields(fieldID, pOther);
  switch (fieldID) {
    case ESM_FIELD_NAME: return CompareText(GetName(), pCell->GetName());
    case ESM_FIELD_GRID:
      // X weighs 100, so a grid far enough away in Y can outweigh it.
      return CompareEsmLongs((static_cast<int64_t>(GetGridX()) - pCell->GetGridX()) * 100 +
                                 (static_cast<int64_t>(GetGridY()) - pCell->GetGridY()),
                             0);
    case ESM_FIELD_REFCOUNT: return CompareEsmLongs(m_RefCount, pCell->m_RefCount);
    default: return TEsmSubTable::CompareFields(fieldID, pOther);
  }
}

// Interior cells are found by name, exterior ones by their place on the grid; this
// cell's interior bit alone decides which.
bool CEsmCell::IsSame(CEsmRecord* pOther) {
  auto* pCell = dynamic_cast<CEsmCell*>(pOther);
  if (pCell == nullptr || !pOther->IsType(GetType())) return false;
  if (IsInterior()) return CompareText(GetID(), pCell->GetID()) == 0;
  return GetGridX() == pCell->GetGridX() && GetGridY() == pCell->GetGridY();
}
