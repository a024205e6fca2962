// CEsmLand: the landscape of one exterior cell (LAND), found by the cell's grid
// position (INTV). Its large blocks (normals, heights, the world map image, colours
// and textures) are kept as read; their values are named as arrays of numbers, and
// the heights and the texture grid are decoded on request.
//
// The grids run in rows from the south edge (the first row) to the north, and in each
// row from west to east. VHGT holds a float offset and 65 x 65 signed byte steps, not
// heights: a running value starts at the offset and takes the first step of each row
// (so column 0 accumulates northward); every other vertex is its western neighbour's
// height plus its own step. Heights are in the units stored; the game is taken to
// scale them by 8. VTEX stores its 16 x 16 texture patches as 4 x 4 blocks of 4 x 4
// patches, block by block (the island of the corpus's land has its texture on four
// neighbouring patches only when read so); an index is an LTEX index plus one (that
// land shows 1 where its file's one texture has index 0), 0 the default texture.
#pragma once
#include "esm/core/EsmSubTable.h"
#include "esm/entries/EsmSubRawValues.h"

extern const CEsmDataLayout g_EsmLandGridData;
extern const CEsmDataLayout g_EsmLandFlagsData;
extern const CEsmDataLayout g_EsmLandNormalsData;
extern const CEsmDataLayout g_EsmLandHeightsData;
extern const CEsmDataLayout g_EsmLandMapData;
extern const CEsmDataLayout g_EsmLandColoursData;
extern const CEsmDataLayout g_EsmLandTexturesData;
// A landscape texture's (LTEX, read as a plain record) INTV: the index VTEX refers to.
extern const CEsmDataLayout g_EsmLandTextureIndexData;
extern const CEsmSubCreate g_EsmLandTextureSubCreate[];

constexpr int32_t ESM_LAND_GRID = 65;          // vertices along a side
constexpr int32_t ESM_LAND_TEXTURE_GRID = 16;  // texture patches along a side

// The decoded heights of a VHGT block's 65 x 65 vertices, row by row from the
// south-west corner; false for a block too short for the grid.
bool DecodeEsmLandHeights(const CEsmSubRecord* pHeights, double (&heights)[ESM_LAND_GRID * ESM_LAND_GRID]);
// The texture index of a VTEX block for the patch `x` columns east and `y` rows north
// of the south-west one; -1 for a block too short for the grid.
int32_t GetEsmLandTexture(const CEsmSubRecord* pTextures, int32_t x, int32_t y);

class CEsmLand : public TEsmSubTable<CEsmRecord, CEsmLand> {
 public:
  const CEsmSubCreate* GetSubRecordCreateTable() const override;
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetItemType() const override { return "Land"; }
  const char* GetFieldString(int32_t fieldID) override;
  bool IsSame(CEsmRecord* pOther) override;

  // The grid position (0 without INTV); the file holds CellX first, then CellY, in
  // the order of the cell's DATA. INTV and DATA are read as the game reads numbers:
  // the bytes a short block has, zeros for the rest.
  int32_t GetCellX() const;
  int32_t GetCellY() const;
  // Needs an INTV; stores what its bytes hold.
  void SetCell(int32_t x, int32_t y);
  // The DATA value, 0 without DATA; setting needs a DATA.
  int32_t GetDataValue() const;
  void SetDataValue(int32_t value);
  // The decoded heights (DecodeEsmLandHeights); false without a whole VHGT.
  bool GetHeights(double (&heights)[ESM_LAND_GRID * ESM_LAND_GRID]) const {
    return DecodeEsmLandHeights(m_pHeights, heights);
  }
  // A patch's texture index (GetEsmLandTexture); -1 without a whole VTEX.
  int32_t GetTextureIndex(int32_t x, int32_t y) const { return GetEsmLandTexture(m_pTextures, x, y); }
  CEsmSubRecord* GetNormals() const { return m_pNormals; }
  CEsmSubRecord* GetHeights() const { return m_pHeights; }
  CEsmSubRecord* GetMapImage() const { return m_pMapImage; }
  CEsmSubRecord* GetColors() const { return m_pColors; }
  CEsmSubRecord* GetTextures() const { return m_pTextures; }

 private:
  CEsmSubRecord* m_pCell = nullptr;
  CEsmSubRecord* m_pDataValue = nullptr;
  CEsmSubRecord* m_pNormals = nullptr;
  CEsmSubRecord* m_pHeights = nullptr;
  CEsmSubRecord* m_pMapImage = nullptr;
  CEsmSubRecord* m_pColors = nullptr;
  CEsmSubRecord* m_pTextures = nullptr;

 public:
  // The large blocks are remembered whatever their kind: they are kept as read.
  // clang-format off
  static constexpr Row s_SubRows[] = {
      Row::Slot<&CEsmLand::m_pCell>     (MakeEsmType("INTV")),
      Row::Slot<&CEsmLand::m_pDataValue>(EsmTypes::DATA),
      Row::Slot<&CEsmLand::m_pNormals>  (MakeEsmType("VNML")),
      Row::Slot<&CEsmLand::m_pHeights>  (MakeEsmType("VHGT")),
      Row::Slot<&CEsmLand::m_pMapImage> (MakeEsmType("WNAM")),
      Row::Slot<&CEsmLand::m_pColors>   (MakeEsmType("VCLR")),
      Row::Slot<&CEsmLand::m_pTextures> (MakeEsmType("VTEX")),
  };
  // clang-format on
};
