#include "esm/world/EsmLand.h"

#include "esm/core/EsmBytes.h"
#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {
constexpr EsmType INTV = MakeEsmType("INTV");
constexpr EsmType VNML = MakeEsmType("VNML");
constexpr EsmType VHGT = MakeEsmType("VHGT");
constexpr EsmType WNAM = MakeEsmType("WNAM");

// clang-format off
const CEsmSubCreate s_LandSubCreate[] = {
    {"INTV", CreateEsmSub<CEsmSubLongPair>},
    {"DATA", CreateEsmSub<CEsmSubLong>},
    {"VNML", CreateEsmSub<CEsmSubRecord>},
    {"VHGT", CreateEsmSub<CEsmSubRecord>},
    {"WNAM", CreateEsmSub<CEsmSubRecord>},
    {"VCLR", CreateEsmSub<CEsmSubRecord>},
    {"VTEX", CreateEsmSub<CEsmSubRecord>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

// The blocks a new record gets: 65 x 65 normals, the height offset and 65 x 65
// height steps, and a 9 x 9 map image.
constexpr int32_t NEW_NORMALS_SIZE = 12675;
constexpr int32_t NEW_HEIGHTS_SIZE = 4232;
constexpr int32_t NEW_MAP_SIZE = 81;
constexpr float NEW_HEIGHT_OFFSET = -256.0f;
constexpr int32_t NEW_DATA_VALUE = 9;

thread_local CEsmTextBuffer s_LandText;
}  // namespace

// The subrecords of a landscape, in file order.
// clang-format off
constexpr CEsmSubShape s_LandShape[] = {
    {"INTV", ESM_SHAPE_REQUIRED, 8,     "grid X and Y: the identity of the record"},
    {"DATA", ESM_SHAPE_REQUIRED, 4,     "which blocks the game loads"},
    {"VNML", ESM_SHAPE_OPTIONAL, 12675, "vertex normals"},
    {"VHGT", ESM_SHAPE_OPTIONAL, 4232,  "heights"},
    {"WNAM", ESM_SHAPE_OPTIONAL, 81,    "heights for the world map"},
    {"VCLR", ESM_SHAPE_OPTIONAL, 12675, "vertex colours"},
    {"VTEX", ESM_SHAPE_OPTIONAL, 512,   "textures"},
};
// clang-format on
constexpr CEsmRecordShape g_EsmShapeLAND("landscape", s_LandShape);

const CEsmSubCreate* CEsmLand::GetSubRecordCreateTable() const { return s_LandSubCreate; }

void CEsmLand::CreateNew(CEsmFile* pFile) {
  CEsmRecord::CreateNew(pFile);
  for (EsmType type : {INTV, DATA}) {
    if (CEsmSubRecord* pSubRecord = AddNewSubRecord(type, 0)) pSubRecord->CreateNew();
  }
  const struct {
    EsmType Type;
    int32_t Size;
  } blocks[] = {{VNML, NEW_NORMALS_SIZE}, {VHGT, NEW_HEIGHTS_SIZE}, {WNAM, NEW_MAP_SIZE}};
  for (const auto& block : blocks) {
    if (CEsmSubRecord* pSubRecord = AddNewSubRecord(block.Type, 0)) pSubRecord->AllocateData(block.Size);
  }
  SetCell(0, 0);
  SetDataValue(NEW_DATA_VALUE);
  if (m_pHeights != nullptr && m_pHeights->GetDataSize() >= 4) StoreF32(m_pHeights->GetData(), NEW_HEIGHT_OFFSET);
}

void CEsmLand::SetCell(int32_t x, int32_t y) {
  if (m_pCell == nullptr) return;
  m_pCell->SetFirst(x);
  m_pCell->SetSecond(y);
}

const char* CEsmLand::GetFieldString(int32_t fieldID) {
  switch (fieldID) {
    case ESM_FIELD_GRID:
    case ESM_FIELD_CELL: return s_LandText.Format("%d, %d", GetCellX(), GetCellY());
    case ESM_FIELD_CELLX: return s_LandText.FormatLong(GetCellX());
    case ESM_FIELD_CELLY: return s_LandText.FormatLong(GetCellY());
    case ESM_FIELD_DATA: return s_LandText.FormatLong(GetDataValue());
    default: return TEsmSubTable::GetFieldString(fieldID);
  }
}

int32_t CEsmLand::CompareFields(int32_t fieldID, CEsmRecord* pOther) {
  auto* pLand = dynamic_cast<CEsmLand*>(pOther);
  if (pLand == nullptr || !pOther->IsType(GetType())) return TEsmSubTable::CompareFields(fieldID, pOther);
  switch (fieldID) {
    case ESM_FIELD_GRID:
    case ESM_FIELD_CELL:
      return CompareEsmLongs((static_cast<int64_t>(GetCellX()) - pLand->GetCellX()) * 100 +
                                 (static_cast<int64_t>(GetCellY()) - pLand->GetCellY()),
                             0);
    case ESM_FIELD_CELLX: return CompareEsmLongs(GetCellX(), pLand->GetCellX());
    case ESM_FIELD_CELLY: return CompareEsmLongs(GetCellY(), pLand->GetCellY());
    case ESM_FIELD_DATA: return CompareEsmLongs(GetDataValue(), pLand->GetDataValue());
    default: return TEsmSubTable::CompareFields(fieldID, pOther);
  }
}

bool CEsmLand::IsSame(CEsmRecord* pOther) {
  auto* pLand = dynamic_cast<CEsmLand*>(pOther);
  if (pLand == nullptr || !pOther->IsType(GetType())) return false;
  return GetCellX() == pLand->GetCellX() && GetCellY() == pLand->GetCellY();
}
