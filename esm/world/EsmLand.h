// CEsmLand: the landscape of one exterior cell (LAND), found by the cell's grid
// position (INTV). Its large blocks (normals, heights, the world map image, colours
// and textures) are kept as read and never interpreted.
#pragma once
#include "esm/core/EsmSubTable.h"

class CEsmLand : public TEsmSubTable<CEsmRecord, CEsmLand> {
 public:
  const CEsmSubCreate* GetSubRecordCreateTable() const override;
  void CreateNew(CEsmFile* pFile) override;
  int32_t CompareFields(int32_t fieldID, CEsmRecord* pOther) override;
  const char* GetItemType() const override { return "Land"; }
  const char* GetFieldString(int32_t fieldID) override;
  bool IsSame(CEsmRecord* pOther) override;

  // The grid position (0 without INTV); the file holds CellX first, then CellY, in
  // the order of the cell's DATA.
  int32_t GetCellX() const { return m_pCell != nullptr ? m_pCell->GetFirst() : 0; }
  int32_t GetCellY() const { return m_pCell != nullptr ? m_pCell->GetSecond() : 0; }
  // Needs an INTV.
  void SetCell(int32_t x, int32_t y);
  // The DATA value, 0 without DATA; setting needs a DATA.
  int32_t GetDataValue() const { return m_pDataValue != nullptr ? m_pDataValue->GetValue() : 0; }
  void SetDataValue(int32_t value) {
    if (m_pDataValue != nullptr) m_pDataValue->SetValue(value);
  }
  CEsmSubRecord* GetNormals() const { return m_pNormals; }
  CEsmSubRecord* GetHeights() const { return m_pHeights; }
  CEsmSubRecord* GetMapImage() const { return m_pMapImage; }
  CEsmSubRecord* GetColors() const { return m_pColors; }
  CEsmSubRecord* GetTextures() const { return m_pTextures; }

 private:
  CEsmSubLongPair* m_pCell = nullptr;
  CEsmSubLong* m_pDataValue = nullptr;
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
