#include "esm/world/EsmLand.h"

#include "esm/core/EsmBytes.h"
#include "esm/core/EsmFieldRows.h"
#include "esm/core/EsmShape.h"

using namespace EsmTypes;

namespace {
constexpr EsmType INTV = MakeEsmType("INTV");
constexpr EsmType VNML = MakeEsmType("VNML");
constexpr EsmType VHGT = MakeEsmType("VHGT");
constexpr EsmType WNAM = MakeEsmType("WNAM");

constexpr int32_t VERTICES = ESM_LAND_GRID * ESM_LAND_GRID;
constexpr int32_t PATCHES = ESM_LAND_TEXTURE_GRID * ESM_LAND_TEXTURE_GRID;
constexpr uint16_t STEPS_OFFSET = 4;

// clang-format off
constexpr CEsmFieldDef s_GridFields[] = {
    {0, 0, 4, EsmFieldKind::Int, 0, 0, nullptr, "GridX"},
    {0, 4, 4, EsmFieldKind::Int, 0, 0, nullptr, "GridY"},
};
// Which blocks the game loads: Heights stands for the normals, the heights and the map
// heights together. 0x8 has no known meaning (a new land has it; the corpus's, too).
constexpr const char* s_LandFlags[] = {"Heights", "Colours", "Textures"};
constexpr auto s_FlagsFields = EsmJoinRows(
    EsmRow({0, 0, 4, EsmFieldKind::Flags, 0, 0, nullptr, "Flags"}),
    EsmBitRows(0, 4, s_LandFlags));
// A vertex's normal and colour: three bytes each.
constexpr CEsmFieldDef s_NormalFields[] = {
    {0, 0, 1, EsmFieldKind::Int, 0, 0, nullptr, "NormalX", -1, nullptr, VERTICES, 3},
    {0, 1, 1, EsmFieldKind::Int, 0, 0, nullptr, "NormalY", -1, nullptr, VERTICES, 3},
    {0, 2, 1, EsmFieldKind::Int, 0, 0, nullptr, "NormalZ", -1, nullptr, VERTICES, 3},
};
constexpr CEsmFieldDef s_ColourFields[] = {
    {0, 0, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Red",   -1, nullptr, VERTICES, 3},
    {0, 1, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Green", -1, nullptr, VERTICES, 3},
    {0, 2, 1, EsmFieldKind::UInt, 0, 0, nullptr, "Blue",  -1, nullptr, VERTICES, 3},
};
// The steps are not heights (see the class); three bytes after them, zero in the
// corpus, are kept.
constexpr CEsmFieldDef s_HeightFields[] = {
    {0, 0,                       4, EsmFieldKind::Float, 0, 0, nullptr, "HeightOffset"},
    {0, STEPS_OFFSET,            1, EsmFieldKind::Int,   0, 0, nullptr, "HeightDeltas", -1, nullptr, VERTICES},
    {0, STEPS_OFFSET + VERTICES, 1, EsmFieldKind::UInt,  0, 0, nullptr, "Unused",       -1, nullptr, 3},
};
// The world map's 9 x 9 heights: signed, as the corpus's land reads (-128 around its
// island, up to 2 on it, where its heights rise from -256 to 46).
constexpr CEsmFieldDef s_MapFields[] = {
    {0, 0, 1, EsmFieldKind::Int, 0, 0, nullptr, "MapHeights", -1, nullptr, 81},
};
constexpr CEsmFieldDef s_TextureFields[] = {
    {0, 0, 2, EsmFieldKind::UInt, 0, 0, nullptr, "Textures", -1, nullptr, PATCHES},
};
constexpr CEsmFieldDef s_TextureIndexFields[] = {
    {0, 0, 4, EsmFieldKind::UInt, 0, 0, nullptr, "Index"},
};
// clang-format on
}  // namespace

constexpr CEsmDataLayout g_EsmLandGridData(8, s_GridFields);
constexpr CEsmDataLayout g_EsmLandFlagsData(4, s_FlagsFields.Rows);
constexpr CEsmDataLayout g_EsmLandNormalsData(3 * VERTICES, s_NormalFields);
constexpr CEsmDataLayout g_EsmLandHeightsData(STEPS_OFFSET + VERTICES + 3, s_HeightFields);
constexpr CEsmDataLayout g_EsmLandMapData(81, s_MapFields);
constexpr CEsmDataLayout g_EsmLandColoursData(3 * VERTICES, s_ColourFields);
constexpr CEsmDataLayout g_EsmLandTexturesData(2 * PATCHES, s_TextureFields);
constexpr CEsmDataLayout g_EsmLandTextureIndexData(4, s_TextureIndexFields);

// The file name in DATA stays a plain block, which reads as a text.
// clang-format off
const CEsmSubCreate g_EsmLandTextureSubCreate[] = {
    {"INTV", CreateEsmSub<TEsmSubRawValues<g_EsmLandTextureIndexData>>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

namespace {
// INTV and DATA answer the number forms they had before they were named.
// clang-format off
const CEsmSubCreate s_LandSubCreate[] = {
    {"INTV", CreateEsmSub<TEsmSubRawValues<g_EsmLandGridData, EsmSubKind::Pair>>},
    {"DATA", CreateEsmSub<TEsmSubRawValues<g_EsmLandFlagsData, EsmSubKind::Long>>},
    {"VNML", CreateEsmSub<TEsmSubRawValues<g_EsmLandNormalsData>>},
    {"VHGT", CreateEsmSub<TEsmSubRawValues<g_EsmLandHeightsData>>},
    {"WNAM", CreateEsmSub<TEsmSubRawValues<g_EsmLandMapData>>},
    {"VCLR", CreateEsmSub<TEsmSubRawValues<g_EsmLandColoursData>>},
    {"VTEX", CreateEsmSub<TEsmSubRawValues<g_EsmLandTexturesData>>},
    {nullptr, CreateEsmSub<CEsmSubRecord>},
};
// clang-format on

// A number of INTV or DATA as the game reads one: the bytes a short block has, zeros
// for the rest.
int32_t LoadLong(const CEsmSubRecord* pSub, int32_t offset) {
  uint8_t bytes[4] = {};
  const int32_t size = pSub != nullptr ? pSub->GetDataSize() : 0;
  for (int32_t i = 0; i < 4 && offset + i < size; ++i) bytes[i] = pSub->GetData()[offset + i];
  return LoadI32(bytes);
}

// Stores what of the number the block has bytes for.
void StoreLong(CEsmSubRecord* pSub, int32_t offset, int32_t value) {
  uint8_t bytes[4];
  StoreU32(bytes, static_cast<uint32_t>(value));
  const int32_t size = pSub != nullptr ? pSub->GetDataSize() : 0;
  for (int32_t i = 0; i < 4 && offset + i < size; ++i) pSub->GetData()[offset + i] = bytes[i];
}

// A new record's heights lie at this offset (its normals, steps and map are zeros).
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
  // Zeros of each block's size: a raw block starts empty.
  for (EsmType type : {INTV, DATA, VNML, VHGT, WNAM}) {
    CEsmSubRecord* pSubRecord = AddNewSubRecord(type, 0);
    const CEsmDataLayout* pLayout = pSubRecord != nullptr ? pSubRecord->GetValueLayout() : nullptr;
    if (pLayout != nullptr) pSubRecord->AllocateData(pLayout->Size);
  }
  SetDataValue(NEW_DATA_VALUE);
  if (m_pHeights != nullptr && m_pHeights->GetDataSize() >= 4) StoreF32(m_pHeights->GetData(), NEW_HEIGHT_OFFSET);
}

int32_t CEsmLand::GetCellX() const { return LoadLong(m_pCell, 0); }
int32_t CEsmLand::GetCellY() const { return LoadLong(m_pCell, 4); }
int32_t CEsmLand::GetDataValue() const { return LoadLong(m_pDataValue, 0); }
void CEsmLand::SetDataValue(int32_t value) { StoreLong(m_pDataValue, 0, value); }

void CEsmLand::SetCell(int32_t x, int32_t y) {
  StoreLong(m_pCell, 0, x);
  StoreLong(m_pCell, 4, y);
}

bool DecodeEsmLandHeights(const CEsmSubRecord* pHeights, double (&heights)[ESM_LAND_GRID * ESM_LAND_GRID]) {
  if (pHeights == nullptr || pHeights->GetDataSize() < STEPS_OFFSET + VERTICES) return false;
  const uint8_t* pSteps = pHeights->GetData() + STEPS_OFFSET;
  double running = LoadF32(pHeights->GetData());
  for (int32_t row = 0; row < ESM_LAND_GRID; ++row) {
    const int32_t first = row * ESM_LAND_GRID;
    running += static_cast<int8_t>(pSteps[first]);
    heights[first] = running;
    for (int32_t column = 1; column < ESM_LAND_GRID; ++column) {
      heights[first + column] = heights[first + column - 1] + static_cast<int8_t>(pSteps[first + column]);
    }
  }
  return true;
}

int32_t GetEsmLandTexture(const CEsmSubRecord* pTextures, int32_t x, int32_t y) {
  if (pTextures == nullptr || pTextures->GetDataSize() < 2 * PATCHES || x < 0 || y < 0 || x >= ESM_LAND_TEXTURE_GRID ||
      y >= ESM_LAND_TEXTURE_GRID) {
    return -1;
  }
  // Block (x / 4, y / 4) of 16 patches, patch (x % 4, y % 4) in it.
  const int32_t index = ((y / 4) * 4 + x / 4) * 16 + (y % 4) * 4 + x % 4;
  return LoadU16(pTextures->GetData() + 2 * index);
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
